// SPDX-License-Identifier: MIT
#include "polling/logged_second.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "protocol/report_parser.h"
#include "station/log_events.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// What the sample number is seen as at each effect of one logged second: the window's look at the
// new sample, the run's events and the followers (the publisher names the sample by the count). A
// change of the description is told once two reports in a row agree on it, so a garbled reply
// describes nothing; the sample itself takes every report.
TEST(LoggedSecond, EachSecondIsOneSampleNumberedAlikeInEveryEffect) {
  struct Second {
    bool replied;
    uint32_t full_scale;  // channel 1's in device units (divisor 10), told by its channel line
    std::vector<std::string> seen;
    bool absent_shown = false;  // the reply also shows channel 2, which is absent
  };
  const std::vector<Second> seconds = {
      {true,
       1000,
       {"taken 0 count=0", "event 0 channel CH1 unit=sccm full_scale=100 decimal_scale=10",
        "report fresh count=1 pv=0"}},
      {true, 1000, {"taken 1 count=1", "report fresh count=2 pv=1"}},
      // The port lost: the last values repeated, each second noted as such.
      {false,
       1000,
       {"taken 2 count=2", "event 2 no report: values repeated", "report repeated count=3 pv=1"}},
      {false,
       1000,
       {"taken 3 count=3", "event 3 no report: values repeated", "report repeated count=4 pv=1"}},
      // Back with another controller: its full scale is noted at its second report.
      {true, 2000, {"taken 4 count=4", "report fresh count=5 pv=4"}},
      {true,
       2000,
       {"taken 5 count=5", "event 5 channel CH1 unit=sccm full_scale=200 decimal_scale=10",
        "report fresh count=6 pv=5"}},
      // A garbled reply, which also shows an absent channel, and the good one after it: nothing
      // to tell.
      {true, 65432, {"taken 6 count=6", "report fresh count=7 pv=6"}, true},
      {true, 2000, {"taken 7 count=7", "report fresh count=8 pv=7"}},
  };

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  port.Open();
  auto report = [&](uint32_t full_scale, uint32_t pv, bool absent_shown = false) {
    const ReportedChannel first{.unit = 0, .full_scale = full_scale, .pv = pv};
    std::vector<std::optional<ReportedChannel>> channels{first};
    if (absent_shown) channels.push_back(ReportedChannel{.full_scale = 0});
    port.Receive(AllChannelReportOf(channels));
    ASSERT_TRUE(ParseAllChannelReport(station));
  };
  // The monitor's last poll before the run.
  report(1000, 0);
  station.Record.name = "ALL";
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
    // A lost port leaves the last report in the table.
    if (seconds[n].replied) {
      report(seconds[n].full_scale, static_cast<uint32_t>(n * 10), seconds[n].absent_shown);
    }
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
