// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "history_view/frm_history_view.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/program_files.h"
#include "support/qt_recording_platform.h"
#include "support/qt_sim_process.h"
#include "support/sim_frame_log.h"
#include "support/temp_folder.h"

namespace {

// The ramps start at second 2 and take 8 s, so 18 s leaves several samples at the final set values
// even though the channels take turns.
constexpr int kSeconds = 18;
// Bytes of a complete all-channel report; parsing waits until this many have arrived.
constexpr int kReportSize = 179;

// The History View against kvx-sim (KVX-1000) with Ramps.Set in its folder: at 0:00:02 channel 1
// ramps from 50.0 down to 20.0 and channel 3 from 200 down to 100, both over 8 s. They share the
// one command a second: each moves every other second, and both end on their SV.
TEST(HistoryRampLink, TwoChannelsRampAtOnceTakingTurnsAndTheCsvFollows) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
  RecordingPlatform platform(sim.Folder());
  QtSerialPort port(sim.Folder());
  Station station(port, platform);
  station.MODEL_NO = 1;
  station.Programs[0][0] = {.HH = 0, .MM = 0, .SS = 2, .SV = 20, .FL = "ON"};
  station.Programs[2][0] = {.HH = 0, .MM = 0, .SS = 2, .SV = 100, .FL = "ON"};
  // The program goes to disk and is then emptied in memory, so the run below depends on the view
  // loading both TimerSetting.Set and Ramps.Set.
  SaveTimerSetFile(station);
  WriteBytes(sim.Folder() / "Ramps.Set", "CH1_STEP1=8\r\nCH3_STEP1=8\r\n");
  station.Programs = {};

  port.SetCommPort(1);
  port.SetSettings(" 9600,n,8,1");
  port.SetPortOpen(true);
  REQUEST_ALL_DATA(station);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() >= kReportSize; }, 3000));
  ParseAllChannelReport(station);

  HistoryViewState state;
  QWidget monitor;
  Frm_History_View view(station, state, monitor);
  view.show();
  // The view's own first report sequence must be over before its buttons are used.
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.Timer_Flow.Interval() == 0; }, 5000));
  ASSERT_EQ(station.Ramps[0][0], 8);
  // Each click toggles a channel; these indices count from 0 and take channels 2, 5, 6 and 8 out
  // of the run.
  for (int i : {1, 4, 5, 7}) view.BT_CH_Click(i);
  view.BT_Click(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return station.Logging.SampleCount >= kSeconds; },
                              (kSeconds + 10) * 1000));
  // Taken before the second click, because the stop resets the logging buffer.
  const std::string stamp = station.Logging.StartStamp;
  view.BT_Click(0);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_TRUE(platform.messages[0].ends_with("Save Complete")) << platform.messages[0];

  const std::vector<LoggedSetValue> sent = LoggedSetValues(sim.LogLinesWith(""), 1);
  std::vector<int> one, three;
  for (size_t k = 0; k < sent.size(); ++k) {
    if (k > 0) {
      // The poll count must grow between two commands, which proves that no two went out in the
      // same second.
      EXPECT_GT(sent[k].polls, sent[k - 1].polls) << "one command a second";
    }
    (sent[k].channel == 1 ? one : three).push_back(sent[k].value);
    EXPECT_EQ(sent[k].with_flow, k < 2) << "the flow state with each ramp's first command";
  }
  ASSERT_GE(one.size(), 3u);
  ASSERT_GE(three.size(), 3u);
  // Channel 1's commands carry tenths, so 50.0 is sent as 500 and 20.0 as 200; channel 3's carry
  // whole units.
  EXPECT_EQ(one.front(), 500);
  EXPECT_EQ(one.back(), 200);
  EXPECT_EQ(three.front(), 200);
  EXPECT_EQ(three.back(), 100);
  for (size_t k = 1; k < one.size(); ++k) EXPECT_LT(one[k], one[k - 1]) << k;
  for (size_t k = 1; k < three.size(); ++k) EXPECT_LT(three[k], three[k - 1]) << k;
  // Taking turns, each moves in coarser steps than a ramp alone would.
  EXPECT_LE(one.size(), 6u);
  // Eight seconds shared by two channels give about four steps each; the limit leaves some room
  // for timing.
  EXPECT_LE(three.size(), 6u);

  const std::filesystem::path file =
      platform.ProgramFolder() / "DATA" / stamp.substr(0, 4) / ("[ALL]" + stamp + ".CSV");
  const std::string csv = ReadBytes(file);
  for (const auto& [channel, from, to] : {std::tuple{0, 50.0, 20.0}, std::tuple{2, 200.0, 100.0}}) {
    SCOPED_TRACE(channel);
    const std::vector<double> sv = CsvSetValues(csv, channel);
    ASSERT_EQ(sv.size(), static_cast<size_t>(kSeconds));
    EXPECT_EQ(sv.front(), from);
    EXPECT_EQ(sv.back(), to);
    // Neighbouring samples may be equal here, since a channel holds its value while the other one
    // moves.
    for (size_t n = 1; n < sv.size(); ++n) EXPECT_LE(sv[n], sv[n - 1]) << n;
    // At least three samples strictly between the ends tell a ramp from a single jump.
    EXPECT_GE(std::count_if(sv.begin(), sv.end(), [&](double v) { return v < from && v > to; }), 3);
  }
}

}  // namespace
