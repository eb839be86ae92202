// SPDX-License-Identifier: MIT
#include "ctl/sample_log.h"

#include <gtest/gtest.h>

#include <atomic>
#include <sstream>
#include <string>
#include <vector>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "values/value_formats.h"

namespace {

// A controller that stops answering must not pass for one reporting zeros: each sample without a
// reply is told with its number and time, and the run ends with how many they were.
TEST(SampleLog, SamplesWithoutAReplyAreToldOneByOneAndSummed) {
  const struct Case {
    std::vector<bool> replies;
    std::vector<std::string> told;
    std::string summary;
  } cases[] = {
      {{true, true, true}, {}, ""},
      {{true, false, true, false},
       {"sample 1 (0:00:01)", "sample 3 (0:00:03)"},
       "2 of 4 samples had no reply"},
      {{false, false}, {"sample 0 (0:00:00)", "sample 1 (0:00:01)"}, "2 of 2 samples had no reply"},
  };
  for (const Case& c : cases) {
    TempFolder folder;
    TestPlatform platform;
    FakeSerialPort port{&platform};
    Station station{port, platform};
    RunFiles files;
    OpenRunFiles(files, folder.path / "run.csv");
    std::ostringstream err;
    std::atomic<bool> stop{false};
    std::size_t n = 0;
    const auto poll = [&] {
      // A reply sets channel 1's SV to the sample's number; without one the table stays.
      if (c.replies[n]) station.Channels[0].SV = static_cast<double>(n);
      return bool(c.replies[n++]);
    };
    const MissedReplies missed =
        LogSamples(station, static_cast<int32_t>(c.replies.size()), files, stop, poll, err);
    ReportMissedReplies(missed, err);

    const std::string text = err.str();
    std::size_t lines = 0;
    for (char ch : text) lines += ch == '\n';
    EXPECT_EQ(lines, c.told.size() + (c.summary.empty() ? 0 : 1)) << text;
    for (const std::string& t : c.told)
      EXPECT_NE(text.find(t + ": no reply"), std::string::npos) << text;
    EXPECT_NE(text.find(c.summary), std::string::npos) << text;
    EXPECT_EQ(missed.samples, static_cast<int32_t>(c.replies.size()));
    EXPECT_EQ(missed.missed, static_cast<int32_t>(c.told.size()));

    // Every second still has its row; a row without a reply repeats the last values.
    std::istringstream csv(ReadBytes(folder.path / "run.csv"));
    std::string line;
    std::getline(csv, line);
    double last = 0;
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      ASSERT_TRUE(std::getline(csv, line));
      if (c.replies[i]) last = static_cast<double>(i);
      const std::string sv = line.substr(line.find(',', line.find(',') + 1) + 1);
      EXPECT_EQ(std::stod(sv), last) << line;
    }

    // The event file beside it names exactly those seconds, between the run's start and its stop
    // and save.
    std::string events =
        "NUM, Time, Local Time, Event\r\n0,0:00:00,2026-12-15 09:30:00,logging start\r\n"
        "0,0:00:00,2026-12-15 09:30:00,run model=KVX-200 version=" +
        StationVersion() + " port=COM0\r\n";
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      if (c.replies[i]) continue;
      events += std::to_string(i) + "," + FormatHMS(static_cast<int32_t>(i)) +
                ",2026-12-15 09:30:0" + std::to_string(i + 1) + ",no report: values repeated\r\n";
    }
    const std::size_t stopped = c.replies.size() - 1;
    const std::string at = std::to_string(stopped) + "," +
                           FormatHMS(static_cast<int32_t>(stopped)) + ",2026-12-15 09:30:0" +
                           std::to_string(stopped + 1) + ",";
    events += at + "logging stop\r\n" + at + "saved run.csv\r\n";
    EXPECT_EQ(ReadBytes(folder.path / "run.LOG"), events);
  }
}

}  // namespace
