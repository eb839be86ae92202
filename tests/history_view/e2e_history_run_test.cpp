// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QProcess>
#include <QTest>
#include <QThread>
#include <csignal>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "history_view/frm_history_view.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/program_files.h"
#include "support/qt_box_watch.h"
#include "support/qt_sim_process.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

SequenceStep Step(int16_t ss, double sv, const char* flow, bool loop = false) {
  return SequenceStep{.HH = 0, .MM = 0, .SS = ss, .SV = sv, .FL = flow, .LO = loop};
}

// The wall clock and real waits: the logging timers run as on an operator's screen.
class RealClockPlatform : public TestPlatform {
 public:
  LocalTime Now() override {
    const QDateTime now = QDateTime::currentDateTime();
    return {now.date().year(), now.date().month(),  now.date().day(),
            now.time().hour(), now.time().minute(), now.time().second()};
  }
  void Sleep(int ms) override {
    TestPlatform::Sleep(ms);
    QThread::msleep(ms);
  }
  void DoEvents() override { QCoreApplication::processEvents(); }
};

constexpr int kSeconds = 30;
// The KVX-1000's all-channel report, whole.
constexpr int kReportSize = 179;

// The set-value commands a simulator received, in their order.
std::vector<std::string> SetValueCommands(const SimProcess& sim) {
  std::vector<std::string> commands;
  for (const std::string& line : sim.LogLinesWith("CTRL_SV_FLOW_SET")) {
    const std::string meaning = line.substr(line.find("CTRL_SV_FLOW_SET"));
    commands.push_back(meaning.substr(0, meaning.find("  ")));
  }
  return commands;
}

std::vector<std::vector<std::string>> CsvRows(const std::string& text) {
  std::vector<std::vector<std::string>> rows;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    std::vector<std::string> fields;
    std::istringstream row(line);
    for (std::string field; std::getline(row, field, ',');) fields.push_back(field);
    rows.push_back(fields);
  }
  return rows;
}

// The SV a channel reported at each logged second, as the file holds it: an event sent in the
// receive tick of second T shows from the sample of second T + 1 on.
std::vector<std::string> SetValues(const std::vector<std::vector<std::string>>& rows, int channel) {
  std::vector<std::string> values;
  for (size_t n = 1; n < rows.size(); ++n) values.push_back(rows[n].at(2 + 2 * channel));
  return values;
}

std::vector<std::string> Seconds(std::initializer_list<std::pair<int, const char*>> runs) {
  std::vector<std::string> values;
  for (const auto& [count, value] : runs) values.insert(values.end(), count, value);
  return values;
}

// Three channels with programs and one loop mark, logged for 30 s by the History View against
// kvx-sim (KVX-1000), and the same program run by kvx-ctl against a second simulator meanwhile.
TEST(HistoryRunLink, ProgramsReachTheControllerInTheirSecondsAndEverySecondIsLogged) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
  RealClockPlatform platform;
  platform.folder = sim.Folder();
  QtSerialPort port(platform.folder);
  Station station(port, platform);
  station.MODEL_NO = 1;

  // Channel 1: 10 at 0:00:05, 20 at 0:00:10 with the loop mark, 30 at 0:00:12 (never reached);
  // channel 2 off at 0:00:08; channel 3: 60 at 0:00:03, off at 0:00:15.
  station.Programs[0][0] = Step(5, 10, "ON");
  station.Programs[0][1] = Step(10, 20, "ON", true);
  station.Programs[0][2] = Step(12, 30, "ON");
  station.Programs[1][0] = Step(8, 0, "OFF");
  station.Programs[2][0] = Step(3, 60, "ON");
  station.Programs[2][1] = Step(15, 0, "OFF");
  station.Programs[4][0] = Step(4, 50, "OFF");  // channel 5 is not selected
  SaveTimerSetFile(station);
  station.Programs = {};
  const std::filesystem::path program = platform.folder / "TimerSetting.Set";

  port.SetCommPort(1);
  port.SetSettings(" 9600,n,8,1");
  port.SetPortOpen(true);
  // The monitor's table: the channels present when the view opens take part.
  REQUEST_ALL_DATA(station);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() >= kReportSize; }, 3000));
  ParseAllChannelReport(station);

  HistoryViewState state;
  QWidget monitor;
  Frm_History_View view(station, state, monitor);
  view.show();
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.Timer_Flow.Interval() == 0; }, 5000));
  for (int i : {4, 5, 7}) view.BT_CH_Click(i);
  ASSERT_EQ(state.ChannelSelected,
            (std::array<bool, 8>{true, true, true, false, false, false, false, false}));

#ifdef KVX_CTL_EXE
  SimProcess ctl_sim;
  ASSERT_TRUE(ctl_sim.Start(1, 2)) << ctl_sim.failure;
  QProcess ctl;
  ctl.setWorkingDirectory(ctl_sim.FolderText());
  ctl.start(KVX_CTL_EXE, {"--port", "2", "--model", "1", "run", "--program",
                          QString::fromStdString(program.string()), "--channels", "1,2,3",
                          "--seconds", QString::number(kSeconds), "--out", "run.csv"});
  ASSERT_TRUE(ctl.waitForStarted(5000));
#endif

  view.BT_Click(0);
  ASSERT_TRUE(QTest::qWaitFor([&] { return station.Logging.SampleCount >= kSeconds; },
                              (kSeconds + 10) * 1000));
  const std::string stamp = station.Logging.StartStamp;
  view.BT_Click(0);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_TRUE(platform.messages[0].ends_with("Save Complete")) << platform.messages[0];

  // Channel 1 loops 10 (at 5 s), 20 (at 10 s) every 10 s; its looped step at 15 s keeps its place
  // in the list, ahead of channel 3's, due at 15 s from the start too, which goes a second later;
  // channel 5, not selected, keeps its own set value.
  const std::vector<std::string> want = {
      "CTRL_SV_FLOW_SET CH3 value 60 flow ON",  "CTRL_SV_FLOW_SET CH1 value 100 flow ON",
      "CTRL_SV_FLOW_SET CH2 value 0 flow OFF",  "CTRL_SV_FLOW_SET CH1 value 200 flow ON",
      "CTRL_SV_FLOW_SET CH1 value 100 flow ON", "CTRL_SV_FLOW_SET CH3 value 0 flow OFF",
      "CTRL_SV_FLOW_SET CH1 value 200 flow ON", "CTRL_SV_FLOW_SET CH1 value 100 flow ON",
  };
  const std::vector<std::string> channel1 =
      Seconds({{6, "50"}, {5, "10"}, {5, "20"}, {5, "10"}, {5, "20"}, {4, "10"}});
  const std::vector<std::string> channel2 = Seconds({{9, "2.5"}, {21, "0"}});
  const std::vector<std::string> channel3 = Seconds({{4, "200"}, {13, "60"}, {13, "0"}});
  const std::vector<std::string> channel5 = Seconds({{30, "75.5"}});
  EXPECT_EQ(SetValueCommands(sim), want);

  const std::filesystem::path file =
      platform.folder / "DATA" / stamp.substr(0, 4) / ("[ALL]" + stamp + ".CSV");
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadBytes(file));
  ASSERT_EQ(rows.size(), 1u + kSeconds);
  for (int n = 1; n <= kSeconds; ++n) {
    ASSERT_EQ(rows[n].size(), 18u) << n;
    EXPECT_EQ(rows[n][0], std::to_string(n - 1));
  }
  EXPECT_EQ(SetValues(rows, 0), channel1);
  EXPECT_EQ(SetValues(rows, 1), channel2);
  EXPECT_EQ(SetValues(rows, 2), channel3);
  EXPECT_EQ(SetValues(rows, 4), channel5);

#ifdef KVX_CTL_EXE
  // The run may have ended while the view logged.
  if (ctl.state() != QProcess::NotRunning) {
    ASSERT_TRUE(ctl.waitForFinished((kSeconds + 10) * 1000));
  }
  EXPECT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
  EXPECT_EQ(SetValueCommands(ctl_sim), want);
  const std::vector<std::vector<std::string>> ctl_rows =
      CsvRows(ReadBytes(ctl_sim.Folder() / "run.csv"));
  ASSERT_EQ(ctl_rows.size(), 1u + kSeconds);
  EXPECT_EQ(SetValues(ctl_rows, 0), channel1);
  EXPECT_EQ(SetValues(ctl_rows, 1), channel2);
  EXPECT_EQ(SetValues(ctl_rows, 2), channel3);
  const std::string printed = ctl.readAllStandardOutput().toStdString();
  EXPECT_EQ(printed,
            "0:00:03 CH3 SV_FLOW_SET 60 ON\n0:00:05 CH1 SV_FLOW_SET 10 ON\n"
            "0:00:08 CH2 SV_FLOW_SET 0 OFF\n0:00:10 CH1 SV_FLOW_SET 20 ON\n"
            "0:00:15 CH1 SV_FLOW_SET 10 ON\n0:00:16 CH3 SV_FLOW_SET 0 OFF\n"
            "0:00:20 CH1 SV_FLOW_SET 20 ON\n0:00:25 CH1 SV_FLOW_SET 10 ON\n");
#endif
}

// For each set-value command the simulator received, how many polls it had received before it:
// the command of the tick of the n-th poll that reached it comes after n polls.
std::vector<int> PollsBeforeEachCommand(const SimProcess& sim) {
  std::vector<int> polls_before;
  int polls = 0;
  for (const std::string& line : sim.LogLinesWith("")) {
    if (line.find("REQUEST_ALL_DATA") != std::string::npos) ++polls;
    if (line.find("CTRL_SV_FLOW_SET") != std::string::npos) polls_before.push_back(polls);
  }
  return polls_before;
}

// The controller vanishes for 10 s in the middle of a run with a loop mark: the program holds
// while it is gone, the controller gets every programmed command once and in order, each as many
// of its own polls after the one before as programmed, and every second of the run is logged.
TEST(HistoryRunLink, AControllerGoneForTenSecondsGetsEveryStepOnceAndInItsOwnSeconds) {
  SimProcess sim;
  ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
  // Real boxes: a "Port Closed" box raised by a tick during the loss would be seen here.
  FolderQtPlatform platform(sim.Folder());
  BoxWatch watch(200, nullptr);
  QtSerialPort port(platform.ProgramFolder());
  Station station(port, platform);
  station.MODEL_NO = 1;
  // Channel 1: 10 at 0:00:02, 20 at 0:00:04 with the loop mark; channel 2 off at 0:00:03;
  // channel 3: 60 at 0:00:01, off at 0:00:09.
  station.Programs[0][0] = Step(2, 10, "ON");
  station.Programs[0][1] = Step(4, 20, "ON", true);
  station.Programs[1][0] = Step(3, 0, "OFF");
  station.Programs[2][0] = Step(1, 60, "ON");
  station.Programs[2][1] = Step(9, 0, "OFF");

  port.SetCommPort(1);
  port.SetSettings(" 9600,n,8,1");
  port.SetPortOpen(true);
  station.PortWanted = true;
  REQUEST_ALL_DATA(station);
  ASSERT_TRUE(QTest::qWaitFor([&] { return port.InBufferCount() >= kReportSize; }, 3000));
  ParseAllChannelReport(station);

  HistoryViewState state;
  QWidget monitor;
  Frm_History_View view(station, state, monitor);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.Timer_Flow.Interval() == 0; }, 5000));
  for (int i : {3, 4, 5, 6, 7}) {
    if (state.ChannelSelected[i]) view.BT_CH_Click(i);
  }
  QElapsedTimer run;
  QTest::mouseClick(view.BT[0], Qt::LeftButton);
  run.start();
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.Schedule.ProgramClock >= 5; }, 10000));
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  QTest::qWait(10000);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  ASSERT_TRUE(QTest::qWaitFor([&] { return state.Schedule.ProgramClock >= 12; }, 15000));
  const std::string stamp = station.Logging.StartStamp;
  QTest::mouseClick(view.BT[0], Qt::LeftButton);
  const qint64 seconds = run.elapsed() / 1000;
  ASSERT_EQ(watch.texts.size(), 1u);
  EXPECT_TRUE(watch.texts[0].ends_with("Save Complete")) << watch.texts[0];

  EXPECT_EQ(SetValueCommands(sim), (std::vector<std::string>{
                                       "CTRL_SV_FLOW_SET CH3 value 60 flow ON",
                                       "CTRL_SV_FLOW_SET CH1 value 100 flow ON",
                                       "CTRL_SV_FLOW_SET CH2 value 0 flow OFF",
                                       "CTRL_SV_FLOW_SET CH1 value 200 flow ON",
                                       "CTRL_SV_FLOW_SET CH1 value 100 flow ON",
                                       "CTRL_SV_FLOW_SET CH1 value 200 flow ON",
                                       "CTRL_SV_FLOW_SET CH3 value 0 flow OFF",
                                       "CTRL_SV_FLOW_SET CH1 value 100 flow ON",
                                   }));
  // A start late in a second may poll twice before its first tick, so the steps are measured
  // from one to the next.
  const std::vector<int> polls = PollsBeforeEachCommand(sim);
  std::vector<int> gaps;
  for (size_t k = 1; k < polls.size(); ++k) gaps.push_back(polls[k] - polls[k - 1]);
  std::string log;
  for (const std::string& line : sim.LogLinesWith("")) log += line + "\n";
  EXPECT_EQ(gaps, (std::vector<int>{1, 1, 1, 2, 2, 1, 1})) << log;

  const std::filesystem::path file =
      platform.ProgramFolder() / "DATA" / stamp.substr(0, 4) / ("[ALL]" + stamp + ".CSV");
  const std::vector<std::vector<std::string>> rows = CsvRows(ReadBytes(file));
  const qint64 samples = static_cast<qint64>(rows.size()) - 1;
  EXPECT_GE(samples, seconds - 1);
  EXPECT_LE(samples, seconds + 1);
  for (size_t n = 1; n < rows.size(); ++n) EXPECT_EQ(rows[n].at(0), std::to_string(n - 1));
  const std::string events = ReadBytes(EventFilePath(file));
  for (const char* line : {",program held", ",program resumed", ",port lost", ",port back"}) {
    size_t count = 0;
    for (size_t at = events.find(line); at != std::string::npos; at = events.find(line, at + 1)) {
      ++count;
    }
    EXPECT_EQ(count, 1u) << line << "\n" << events;
  }
}

}  // namespace
