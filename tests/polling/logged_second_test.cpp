// SPDX-License-Identifier: MIT
#include "polling/logged_second.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/log_events.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// What the sample number is seen as at each effect of one logged second: the window's look at the
// new sample, the run's events and the followers (the publisher names the sample by the count).
TEST(LoggedSecond, EachSecondIsOneSampleNumberedAlikeInEveryEffect) {
  struct Second {
    bool replied;
    double full_scale;  // channel 1's, told as a channel line when it changes
    std::vector<std::string> seen;
  };
  const std::vector<Second> seconds = {
      {true,
       100,
       {"taken 0 count=0", "event 0 channel CH1 unit=sccm full_scale=100 decimal_scale=1",
        "report fresh count=1 pv=0"}},
      {true, 100, {"taken 1 count=1", "report fresh count=2 pv=1"}},
      // The port lost: the last values repeated, each second noted as such.
      {false,
       100,
       {"taken 2 count=2", "event 2 no report: values repeated", "report repeated count=3 pv=1"}},
      {false,
       100,
       {"taken 3 count=3", "event 3 no report: values repeated", "report repeated count=4 pv=1"}},
      // Back with another controller: its full scale is noted at the first sample holding it.
      {true,
       200,
       {"taken 4 count=4", "event 4 channel CH1 unit=sccm full_scale=200 decimal_scale=1",
        "report fresh count=5 pv=4"}},
  };

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Record.name = "ALL";
  station.Channels[0].Present = true;
  station.Channels[0].Scale = 1;
  std::vector<std::string> seen;
  station.EventFollowers.push_back([&](const LogEvent& event) {
    seen.push_back("event " + std::to_string(event.sample) + " " + event.text);
  });
  station.ReportFollowers.push_back([&](bool fresh) {
    const LoggingBuffer& log = station.Logging;
    seen.push_back(std::string("report ") + (fresh ? "fresh" : "repeated") +
                   " count=" + std::to_string(log.SampleCount) +
                   " pv=" + std::to_string(static_cast<int>(log.PvSamples.back()[0])));
  });

  for (std::size_t n = 0; n < seconds.size(); ++n) {
    SCOPED_TRACE(n);
    seen.clear();
    station.Channels[0].FullScale = seconds[n].full_scale;
    // A lost port leaves the last report in the table.
    if (seconds[n].replied) station.Channels[0].PV = static_cast<double>(n);
    const int32_t sample = TakeLoggedSecond(station, seconds[n].replied, [&](int32_t taken) {
      seen.push_back("taken " + std::to_string(taken) +
                     " count=" + std::to_string(station.Logging.SampleCount));
    });
    EXPECT_EQ(sample, static_cast<int32_t>(n));
    EXPECT_EQ(seen, seconds[n].seen);
    EXPECT_EQ(station.Logging.PvSamples.size(), n + 1);
    EXPECT_EQ(station.Logging.SvSamples.size(), n + 1);
  }
}

}  // namespace
