// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/qt_platform.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/main_settings_file.h"
#include "support/qt_recording_platform.h"
#include "support/qt_sim_process.h"
#include "support/qt_station_on_sim.h"

namespace {

namespace fs = std::filesystem;

// Milliseconds of the day of a frame-log line ("HH:MM:SS.mmm  ...").
int TimeOfLine(const std::string& line) {
  return ((std::stoi(line.substr(0, 2)) * 60 + std::stoi(line.substr(3, 2))) * 60 +
          std::stoi(line.substr(6, 2))) *
             1000 +
         std::stoi(line.substr(9, 3));
}

SequenceStep Step(int16_t seconds, double sv, const char* flow) {
  return SequenceStep{.SS = seconds, .SV = sv, .FL = flow};
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The station against kvx-sim's demo plant: channel 3 (index 2) has a full scale of 500 sccm at
// scale 1, SV 200 and its flow off.
class ChannelViewLinkTest : public ::testing::TestWithParam<int>, protected StationOnSim {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartSim(GetParam())) << sim.failure;
    ASSERT_TRUE(ShowMonitor());
  }

  std::string PollWord() const {
    return GetParam() == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA CH1 ";
  }
};

TEST_P(ChannelViewLinkTest, LogsTheChannelOncePerSecondSetsItSavesItAndHandsThePortBack) {
  if (HasFatalFailure()) return;
  ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000))
      << "the monitor polled the controller";

  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  EXPECT_FALSE(station->MonitorActive);
  EXPECT_FALSE(monitor->Timer1.Running());
  EXPECT_EQ(view->Lab_Title->text(), "Channel 3");
  EXPECT_EQ(view->Text_Status[2]->text(), "500.");
  EXPECT_EQ(view->Text_Setting[0]->text(), "200.");

  const size_t polls_before = sim.LogLinesWith(PollWord()).size();
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount >= 3; }, 5000));

  // A set value typed and set while logging reaches the controller at the next receive tick.
  view->Text_Setting[0]->selectAll();
  QTest::keyClicks(view->Text_Setting[0], "123");
  QTest::mouseClick(view->BT_SET[0], Qt::LeftButton);
  const int32_t sample_of_set = station->Logging.SampleCount;
  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount > sample_of_set; }, 2000));
  const std::vector<std::string> set = sim.LogLinesWith("SV_FLOW_SET");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NE(set[0].find("value 123 flow ON  accepted"), std::string::npos) << set[0];
  EXPECT_TRUE(view->BT_SET[0]->isEnabled());

  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount >= 10; }, 10000));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  // A poll that went out just before the stop is still read: 10 samples, or 11.
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));
  const int32_t samples = station->Logging.SampleCount;
  EXPECT_GE(samples, 10);
  EXPECT_LE(samples, 11);

  // At most one poll per wall-clock second (a loaded machine may let a second pass), each read by
  // its receive tick; a start late in a second polls again early in the next, and that poll's
  // receive tick takes the place of the first one's. The set value went out at the receive tick
  // of a poll: 500 ms after it, and after the 400 ms of KVX-200 requests.
  std::vector<std::string> polls = sim.LogLinesWith(PollWord());
  polls.erase(polls.begin(), polls.begin() + static_cast<std::ptrdiff_t>(polls_before));
  ASSERT_GE(polls.size(), static_cast<size_t>(samples));
  ASSERT_LE(polls.size(), static_cast<size_t>(samples) + 1);
  const bool polled_again_early = polls.size() > static_cast<size_t>(samples);
  for (size_t k = 1; k < polls.size(); ++k) {
    const int seconds_apart =
        (TimeOfLine(polls[k]) / 1000 - TimeOfLine(polls[k - 1]) / 1000 + 86400) % 86400;
    EXPECT_GE(seconds_apart, 1) << polls[k];
    EXPECT_LE(seconds_apart, k == 1 && polled_again_early ? 1 : 2) << polls[k];
  }
  const int set_at = TimeOfLine(set[0]);
  int after_poll = 100000;
  for (const std::string& poll : polls) {
    if (TimeOfLine(poll) < set_at) after_poll = set_at - TimeOfLine(poll);
  }
  const int receive_delay = GetParam() == 1 ? 500 : 900;
  EXPECT_GE(after_poll, receive_delay - 50);
  EXPECT_LE(after_poll, receive_delay + 400);

  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  ASSERT_EQ(platform->messages, std::vector<std::string>{file.string() + "\r\n\r\nSave Complete"});
  const std::vector<std::string> csv = Lines(file);
  ASSERT_EQ(csv.size(), static_cast<size_t>(samples) + 1);
  EXPECT_EQ(csv[0], "NUM, Time, SV, PV\r");
  EXPECT_EQ(csv[1], "0,0:00:00,200,0\r");
  EXPECT_EQ(csv[10].substr(0, 14), "9,0:00:09,123,");
  const double last_pv = std::stod(csv.back().substr(csv.back().rfind(',') + 1));
  EXPECT_GT(last_pv, 100) << "PV follows the set value with the flow on";
  EXPECT_LE(last_pv, 130);

  QTest::mouseClick(view->BT[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return view.isNull(); }, 1000));
  EXPECT_TRUE(station->MonitorActive);
  EXPECT_TRUE(monitor->Timer1.Running());
  const size_t polls_at_close = sim.LogLinesWith(PollWord()).size();
  ASSERT_TRUE(
      WaitFor([&] { return sim.LogLinesWith(PollWord()).size() >= polls_at_close + 2; }, 4500));
  const std::vector<std::string> monitor_polls = sim.LogLinesWith(PollWord());
  ASSERT_EQ(monitor_polls.size() - polls_at_close, 2u) << "the monitor polls every 2 s again";
  const int apart = TimeOfLine(monitor_polls.back()) - TimeOfLine(monitor_polls[polls_at_close]);
  EXPECT_GE(apart, 1900);
  EXPECT_LE(apart, 2200);
  EXPECT_EQ(monitor->Text_SV[2]->text(), "123.");
  EXPECT_EQ(platform->messages.size(), 1u);
}

// 0:00:03 at 10 with the flow on, 0:00:02 at 20 on, 0:00:02 at 0 off: the commands go out in the
// receive ticks of the first, fourth and sixth polls, and the log shows PV following.
TEST_P(ChannelViewLinkTest, AThreeStepProgramRunsWhileLoggingAndPvFollowsIt) {
  if (HasFatalFailure()) return;
  station->Programs[2][0] = Step(3, 10, "ON");
  station->Programs[2][1] = Step(2, 20, "ON");
  station->Programs[2][2] = Step(2, 0, "OFF");
  ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000));
  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());

  const size_t polls_before = sim.LogLinesWith(PollWord()).size();
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount >= 10; }, 15000));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));

  std::vector<std::string> polls = sim.LogLinesWith(PollWord());
  polls.erase(polls.begin(), polls.begin() + static_cast<std::ptrdiff_t>(polls_before));
  const std::vector<std::string> sets = sim.LogLinesWith("SV_FLOW_SET");
  ASSERT_EQ(sets.size(), 3u);
  EXPECT_NE(sets[0].find("value 10 flow ON  accepted"), std::string::npos) << sets[0];
  EXPECT_NE(sets[1].find("value 20 flow ON  accepted"), std::string::npos) << sets[1];
  EXPECT_NE(sets[2].find("value 0 flow OFF  accepted"), std::string::npos) << sets[2];
  // Tick n is the receive tick of poll n, 500 ms after it (900 ms after the start of the KVX-200
  // requests); a start late in a second may poll twice at first, and the second poll's tick is
  // then the first. A first KVX-200 tick due just after the next poll has begun runs inside that
  // poll's requests, a little later.
  const size_t first = polls.size() > static_cast<size_t>(station->Logging.SampleCount) ? 1 : 0;
  const int receive_delay = GetParam() == 1 ? 500 : 900;
  const int first_tick = TimeOfLine(sets[0]) - TimeOfLine(polls[first]);
  EXPECT_GE(first_tick, receive_delay - 50) << sets[0];
  EXPECT_LE(first_tick, 1500) << sets[0];
  const size_t ticks[] = {4, 6};
  for (size_t k = 1; k < 3; ++k) {
    const int after_poll = TimeOfLine(sets[k]) - TimeOfLine(polls[first + ticks[k - 1] - 1]);
    EXPECT_GE(after_poll, receive_delay - 50) << sets[k];
    EXPECT_LE(after_poll, receive_delay + 300) << sets[k];
  }

  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  const std::vector<std::string> csv = Lines(file);
  ASSERT_GE(csv.size(), 11u);
  const auto column = [&](size_t n, int field) {
    std::string line = csv[n + 1];
    for (int k = 0; k < field; ++k) line = line.substr(line.find(',') + 1);
    return std::stod(line.substr(0, line.find(',')));
  };
  // Sample n holds the report read in tick n + 1, after the command of tick n; the KVX-200 reply
  // of a first tick that ran inside the next poll may show a command a second late.
  const double sv[] = {200, 10, 10, 10, 20, 20, 0, 0, 0};
  for (size_t n = 0; n < 9; ++n) {
    const double logged = column(n, 2);
    EXPECT_TRUE(logged == sv[n] || (n > 0 && logged == sv[n - 1])) << n << ": " << csv[n + 1];
  }
  EXPECT_EQ(column(0, 3), 0);
  EXPECT_GE(column(3, 3), 8) << "PV rises towards 10";
  EXPECT_LE(column(3, 3), 11);
  EXPECT_GE(column(5, 3), 15) << "and towards 20";
  EXPECT_LE(column(5, 3), 21);
  EXPECT_LE(column(9, 3), 3) << "and falls with the flow off";
  EXPECT_TRUE(platform->messages.size() == 1 && platform->messages[0].ends_with("Save Complete"));
}

// Channel 1 of the demo plant has SV 50.0 and a full scale of 100.0. The setting entries copy the
// status boxes once, at the view's load: a view opened after the monitor's first report starts
// from the controller's values; one opened before it starts from the empty table's "0." and keeps
// it while the status boxes follow the reports. No text set only when it differs is skipped.
TEST_P(ChannelViewLinkTest, TheSettingEntriesStartFromTheChannelTableAsItStandsAtTheLoad) {
  if (HasFatalFailure()) return;
  struct Case {
    const char* name;
    bool after_first_report;
    const char* set_value;
    const char* full_scale;
  };
  const Case cases[] = {{"before the first report", false, "0.", "0."},
                        {"after the first report", true, "50.0", "100.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.after_first_report) {
      ASSERT_TRUE(WaitFor([&] { return station->Channels[0].Present; }, 5000));
    } else {
      ASSERT_FALSE(station->Channels[0].Present);
    }
    monitor->Text_PV_Click(0);
    ASSERT_FALSE(view.isNull());
    EXPECT_EQ(view->Text_Setting[0]->text(), c.set_value);
    EXPECT_EQ(view->Text_Setting[1]->text(), c.full_scale);
    QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
    EXPECT_TRUE(WaitFor([&] { return view->Text_Status[2]->text() == "100.0"; }, 5000));
    EXPECT_EQ(view->Text_Status[1]->text(), "50.0");
    EXPECT_EQ(view->Text_Setting[0]->text(), c.set_value);
    EXPECT_EQ(view->Text_Setting[1]->text(), c.full_scale);
    QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));
    QTest::mouseClick(view->BT[0], Qt::LeftButton);
    ASSERT_TRUE(WaitFor([&] { return view.isNull(); }, 3000));
  }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, ChannelViewLinkTest, ::testing::Values(0, 1));

// The cable is pulled for 10 s of a 60 s run: no crash and no box, the view says the controller is
// lost and clears it when the adapter has the device again, polling is back within one poll, and
// the saved file holds one row per second of the run.
TEST_P(ChannelViewLinkTest, APulledCableIsShownSurvivedAndEverySecondStillLogged) {
  if (HasFatalFailure()) return;
  if (GetParam() != 1) GTEST_SKIP() << "one family is enough for the minute it takes";
  station->PortWanted = true;
  ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000));
  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  QElapsedTimer run;
  run.start();
  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount >= 20; }, 25000));

  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  ASSERT_TRUE(WaitFor([&] { return !view->Lab_PortStatus->text().isEmpty(); }, 3000));
  EXPECT_TRUE(view->Lab_PortStatus->text().startsWith("Controller lost since "));
  QTest::qWait(10000);
  const size_t polls_before_return = sim.LogLinesWith(PollWord()).size();
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  ASSERT_TRUE(
      WaitFor([&] { return sim.LogLinesWith(PollWord()).size() > polls_before_return; }, 2500))
      << "polling is back within one poll";
  ASSERT_TRUE(WaitFor([&] { return view->Lab_PortStatus->text().isEmpty(); }, 2500));

  ASSERT_TRUE(WaitFor([&] { return run.elapsed() >= 60000; }, 70000));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  const qint64 seconds = run.elapsed() / 1000;
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));
  const int32_t samples = station->Logging.SampleCount;
  EXPECT_GE(samples, seconds - 1);
  EXPECT_LE(samples, seconds + 1);

  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  EXPECT_EQ(platform->messages, std::vector<std::string>{file.string() + "\r\n\r\nSave Complete"});
  EXPECT_EQ(Lines(file).size(), static_cast<size_t>(samples) + 1);
  const std::vector<std::string> events = Lines(EventFilePath(file));
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.find(",port lost") != e.npos; }),
            1);
  EXPECT_EQ(std::count_if(events.begin(), events.end(),
                          [](const std::string& e) { return e.find(",port back") != e.npos; }),
            1);
}

// The controller vanishes for 10 s in the middle of a sequence: the sequence holds while it is
// gone, the controller gets every step once and in order, each as many of its own polls after the
// one before as the step before lasts, and every second of the run is logged.
TEST_P(ChannelViewLinkTest, AControllerGoneForTenSecondsGetsEveryStepOnceAndInItsOwnSeconds) {
  if (HasFatalFailure()) return;
  if (GetParam() != 1) GTEST_SKIP() << "one family is enough for the half minute it takes";
  station->Programs[2][0] = Step(2, 10, "ON");
  station->Programs[2][1] = Step(3, 20, "ON");
  station->Programs[2][2] = Step(2, 0, "OFF");
  station->Programs[2][3] = Step(2, 30, "ON");
  station->PortWanted = true;
  ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000));
  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());

  const size_t polls_before_run = sim.LogLinesWith(PollWord()).size();
  QElapsedTimer run;
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  run.start();
  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount >= 4; }, 8000));
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  QTest::qWait(10000);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  ASSERT_TRUE(WaitFor([&] { return !SequenceWaiting(view->Sequence); }, 15000));
  QTest::qWait(1000);
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  const qint64 seconds = run.elapsed() / 1000;
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));

  std::vector<int> polls_before;
  int polls = 0;
  std::vector<std::string> sets;
  for (const std::string& line : sim.LogLinesWith("")) {
    if (line.find(PollWord()) != std::string::npos) ++polls;
    if (line.find("SV_FLOW_SET") == std::string::npos) continue;
    polls_before.push_back(polls - static_cast<int>(polls_before_run));
    sets.push_back(line.substr(line.find("value")));
  }
  EXPECT_EQ(sets,
            (std::vector<std::string>{"value 10 flow ON  accepted", "value 20 flow ON  accepted",
                                      "value 0 flow OFF  accepted", "value 30 flow ON  accepted"}));
  // A start late in a second may poll twice before its first tick, so the steps are measured
  // from one to the next.
  ASSERT_EQ(polls_before.size(), 4u);
  EXPECT_LE(polls_before[0], 2);
  EXPECT_EQ(polls_before[1] - polls_before[0], 2);
  EXPECT_EQ(polls_before[2] - polls_before[1], 3);
  EXPECT_EQ(polls_before[3] - polls_before[2], 2);

  const int32_t samples = station->Logging.SampleCount;
  EXPECT_GE(samples, seconds - 1);
  EXPECT_LE(samples, seconds + 1);
  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  EXPECT_EQ(platform->messages, std::vector<std::string>{file.string() + "\r\n\r\nSave Complete"});
  EXPECT_EQ(Lines(file).size(), static_cast<size_t>(samples) + 1);
  const std::vector<std::string> events = Lines(EventFilePath(file));
  for (const char* text : {",program held", ",program resumed"}) {
    EXPECT_EQ(std::count_if(events.begin(), events.end(),
                            [&](const std::string& e) { return e.find(text) != e.npos; }),
              1)
        << text;
  }
}

}  // namespace
