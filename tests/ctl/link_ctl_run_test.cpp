// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/program_files.h"
#include "support/fake_serial_port.h"
#include "support/qt_sim_process.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// Runs the kvx-ctl executable's run command as a child process against a simulated controller,
// then judges it by its exit code, its output, the files it leaves and the simulator's log. The
// fixture starts the simulator first and launches the child in the simulator's folder, so relative
// file names and the port link meet there. A program file must be saved before the child starts,
// and the child must have ended before its exit code means anything. Progress of a live run is
// followed by counting CRLF endings in its CSV, so a half-written row does not count.
int Rows(const fs::path& csv) {
  // A missing file counts as zero rows, so a test may poll before the child has created its CSV.
  const std::string text = fs::exists(csv) ? ReadBytes(csv) : "";
  int n = 0;
  for (std::size_t at = text.find("\r\n"); at != std::string::npos;
       at = text.find("\r\n", at + 1)) {
    ++n;
  }
  return n;
}

// kvx-ctl run against kvx-sim's demo plant of either family, linked as COM4 in its folder.
class CtlRunLinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
#ifndef KVX_CTL_EXE
    GTEST_SKIP() << "kvx-ctl is not built";
#endif
    // The 4 must match the --port that Start passes. A fatal failure here keeps the test body from
    // running.
    ASSERT_TRUE(sim.Start(GetParam(), 4)) << sim.failure;
    // Channel 3 to 60 at 0:00:02; channel 4, absent, at 0:00:01.
    TestPlatform platform;
    platform.folder = sim.Folder();
    // This station only serves to write a program file; its port is a fake, so nothing reaches the
    // simulator.
    FakeSerialPort port{&platform};
    Station station{port, platform};
    // Indices count from 0: Programs[2][0] is channel 3's first step.
    station.Programs[2][0] = {.HH = 0, .MM = 0, .SS = 2, .SV = 60, .FL = "ON", .LO = false};
    station.Programs[3][0] = {.HH = 0, .MM = 0, .SS = 1, .SV = 5, .FL = "ON", .LO = false};
    SaveTimerSetFile(station);
    // The rename also frees the name TimerSetting.Set for tests that save a program of their own.
    fs::rename(sim.Folder() / "TimerSetting.Set", sim.Folder() / "recipe.set");
  }

  // A failed assertion here returns only from this helper; the calling test goes on to its own
  // waits.
  void Start(const QStringList& args) {
#ifdef KVX_CTL_EXE
    ctl.setWorkingDirectory(sim.FolderText());
    ctl.start(KVX_CTL_EXE,
              QStringList{"--port", "4", "--model", QString::number(GetParam()), "run"} + args);
    ASSERT_TRUE(ctl.waitForStarted(5000));
#endif
  }

  // Declared before ctl, so it is destroyed after it: QProcess kills a child still running while
  // the simulator's folder still exists.
  SimProcess sim;
  QProcess ctl;
};

TEST_P(CtlRunLinkTest, PresentChannelsRunTheirStepsAndCtrlCEndsWithTheFileComplete) {
  // 600 seconds far outlasts the 15 s deadline, so the run can only end well through SIGINT.
  Start({"--program", "recipe.set", "--seconds", "600", "--out", "run.csv"});
  const QDeadlineTimer deadline(15000);
  while (Rows(sim.Folder() / "run.csv") < 6 && !deadline.hasExpired()) QThread::msleep(50);
  ASSERT_GE(Rows(sim.Folder() / "run.csv"), 6);  // the header and seconds 0 to 4
  ::kill(static_cast<pid_t>(ctl.processId()), SIGINT);
  ASSERT_TRUE(ctl.waitForFinished(5000));
  // A process that SIGINT simply killed would report CrashExit.
  EXPECT_EQ(ctl.exitStatus(), QProcess::NormalExit);
  EXPECT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
  // The exact match also proves that channel 4's step, due a second earlier, printed nothing.
  EXPECT_EQ(ctl.readAllStandardOutput().toStdString(), "0:00:02 CH3 SV_FLOW_SET 60 ON\n");
  const std::vector<std::string> sent = sim.LogLinesWith("CTRL_SV_FLOW_SET");
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_NE(sent[0].find("CTRL_SV_FLOW_SET CH3 value 60 flow ON"), std::string::npos) << sent[0];
  const std::string csv = ReadBytes(sim.Folder() / "run.csv");
  EXPECT_TRUE(csv.ends_with("\r\n"));
  EXPECT_NE(csv.find("\r\n4,0:00:04,"), std::string::npos) << csv;
}

TEST_P(CtlRunLinkTest, AProgramFileItCannotUseIsRefusedInOneLineBeforeAnythingIsSent) {
  WriteBytes(sim.Folder() / "bad.set", "[Channel-0]\r\nTimerCH0(0)HH=abc\r\n");
  for (const char* file : {"bad.set", "missing.set"}) {
    // The same QProcess is started again on the second pass, which works only because the first
    // child has finished.
    Start({"--program", file, "--seconds", "5", "--out", "run.csv"});
    ASSERT_TRUE(ctl.waitForFinished(10000));
    EXPECT_EQ(ctl.exitCode(), 2) << file;
    const std::string err = ctl.readAllStandardError().toStdString();
    // The first newline must be the last character. Empty text would pass too, as both sides
    // become npos, so the search for the file name is needed as well.
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(file), std::string::npos) << err;
  }
  EXPECT_TRUE(sim.LogLinesWith("accepted").empty());
  EXPECT_FALSE(fs::exists(sim.Folder() / "run.csv"));
}

// A step no frame can carry at its channel's scale refuses the whole program before anything goes
// out, in one line that names the channel and the step.
TEST_P(CtlRunLinkTest, AProgramWithAStepItCannotSendIsRefusedWholeBeforeAnythingIsSent) {
  TestPlatform platform;
  platform.folder = sim.Folder();
  FakeSerialPort port{&platform};
  Station station{port, platform};
  // This step could be sent on its own and is due first, so a refusal made only on reaching step 2
  // would leave its frame in the log.
  station.Programs[2][0] = {.HH = 0, .MM = 0, .SS = 1, .SV = 60, .FL = "ON", .LO = false};
  // Channel 3 has divisor 1, so 100000 travels as 100000, above the 65535 that two bytes hold.
  station.Programs[2][1] = {.HH = 0, .MM = 0, .SS = 2, .SV = 100000, .FL = "ON", .LO = false};
  SaveTimerSetFile(station);
  Start({"--program", "TimerSetting.Set", "--seconds", "5", "--out", "run.csv"});
  ASSERT_TRUE(ctl.waitForFinished(10000));
  EXPECT_EQ(ctl.exitCode(), 2);
  const std::string err = ctl.readAllStandardError().toStdString();
  EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
  EXPECT_NE(err.find("CH3 step 2 (0:00:02, SV 100000)"), std::string::npos) << err;
  EXPECT_TRUE(ctl.readAllStandardOutput().isEmpty());
  EXPECT_TRUE(sim.LogLinesWith("CTRL_SV_FLOW_SET").empty());
  EXPECT_FALSE(fs::exists(sim.Folder() / "run.csv"));
}

// A negative SV used to round to 0 and go out, and a channel absent at the controller got its
// steps built from a scale nobody reported.
TEST_P(CtlRunLinkTest, AStepOfAnAbsentChannelOrBelowZeroIsRefusedBeforeAnythingIsSent) {
  const struct Case {
    int channel;  // index; channel 4 (index 3) is absent at the simulator
    double sv;
    const char* told;
  } cases[] = {
      {2, -0.4, "CH3 step 1 (0:00:01, SV -0.4): below 0"},
      {3, 5, "CH4 step 1 (0:00:01, SV 5): the channel is absent at the controller"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.told);
    TestPlatform platform;
    platform.folder = sim.Folder();
    FakeSerialPort port{&platform};
    Station station{port, platform};
    station.Programs[c.channel][0] = {
        .HH = 0, .MM = 0, .SS = 1, .SV = c.sv, .FL = "ON", .LO = false};
    SaveTimerSetFile(station);
    Start({"--program", "TimerSetting.Set", "--channels", QString::number(c.channel + 1),
           "--seconds", "5", "--out", "run.csv"});
    ASSERT_TRUE(ctl.waitForFinished(10000));
    EXPECT_EQ(ctl.exitCode(), 2);
    const std::string err = ctl.readAllStandardError().toStdString();
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    EXPECT_TRUE(sim.LogLinesWith("CTRL_SV_FLOW_SET").empty());
    EXPECT_FALSE(fs::exists(sim.Folder() / "run.csv"));
  }
}

// A step looped every second on one channel does not starve another: channel 3's step at 0:00:03,
// due together with channel 1's looped step and listed after it, goes out the second after, and
// channel 1 goes on looping around it.
TEST_P(CtlRunLinkTest, AFastLoopLeavesTheOtherChannelsStepsTheirSeconds) {
  TestPlatform platform;
  platform.folder = sim.Folder();
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Programs[0][0] = {.HH = 0, .MM = 0, .SS = 1, .SV = 5, .FL = "ON", .LO = true};
  station.Programs[2][0] = {.HH = 0, .MM = 0, .SS = 3, .SV = 0, .FL = "OFF", .LO = false};
  SaveTimerSetFile(station);
  Start(
      {"--program", "TimerSetting.Set", "--channels", "1,3", "--seconds", "6", "--out", "run.csv"});
  ASSERT_TRUE(ctl.waitForFinished(15000));
  EXPECT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
  EXPECT_EQ(ctl.readAllStandardOutput().toStdString(),
            "0:00:01 CH1 SV_FLOW_SET 5 ON\n0:00:02 CH1 SV_FLOW_SET 5 ON\n"
            "0:00:03 CH1 SV_FLOW_SET 5 ON\n0:00:04 CH3 SV_FLOW_SET 0 OFF\n"
            "0:00:05 CH1 SV_FLOW_SET 5 ON\n");
  EXPECT_EQ(sim.LogLinesWith("CTRL_SV_FLOW_SET").size(), 5u);
}

// The controller vanishes for 5 s between two steps: the program holds while it is gone, the step
// after the pull goes out once, as many of the controller's own polls after the first as
// programmed, and only what went out is printed.
TEST_P(CtlRunLinkTest, AControllerGoneForFiveSecondsGetsTheNextStepInItsOwnSecond) {
  if (GetParam() != 1) GTEST_SKIP() << "one family is enough for the pull";
  TestPlatform platform;
  platform.folder = sim.Folder();
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Programs[2][0] = {.HH = 0, .MM = 0, .SS = 1, .SV = 60, .FL = "ON", .LO = false};
  station.Programs[2][1] = {.HH = 0, .MM = 0, .SS = 4, .SV = 0, .FL = "OFF", .LO = false};
  SaveTimerSetFile(station);
  // About 1 s to the first step, 5 s of absence and 3 s to the second step fit within 13.
  Start(
      {"--program", "TimerSetting.Set", "--channels", "3", "--seconds", "13", "--out", "run.csv"});
  // The pull must wait until the first step is in the log, or it could fall before that step.
  ASSERT_EQ(sim.WaitForLogLines("CTRL_SV_FLOW_SET", 1).size(), 1u);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  QThread::msleep(5000);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  ASSERT_TRUE(ctl.waitForFinished(20000));
  const std::string err = ctl.readAllStandardError().toStdString();
  EXPECT_EQ(ctl.exitCode(), 0) << err;
  EXPECT_EQ(err.find("Port Closed"), std::string::npos) << err;

  std::vector<std::string> sent;
  int polls = 0;
  std::vector<int> polls_before;
  // The log is read in order, so each set command is stored with the number of polls that came
  // before it.
  for (const std::string& line : sim.LogLinesWith("")) {
    if (line.find("REQUEST_ALL_DATA") != std::string::npos) ++polls;
    if (line.find("CTRL_SV_FLOW_SET") == std::string::npos) continue;
    sent.push_back(line.substr(line.find("value")));
    polls_before.push_back(polls);
  }
  // Fatal on mismatch, because polls_before is indexed up to 1 below.
  ASSERT_EQ(sent,
            (std::vector<std::string>{"value 60 flow ON  accepted", "value 0 flow OFF  accepted"}));
  // The steps are programmed at seconds 1 and 4, hence 4 - 1 = 3 polls; the seconds spent away add
  // none.
  EXPECT_EQ(polls_before[1] - polls_before[0], 3);
  const std::string out = ctl.readAllStandardOutput().toStdString();
  // One line per step: an attempt made during the absence must not be printed.
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 2) << out;
  EXPECT_NE(out.find("CH3 SV_FLOW_SET 0 OFF"), std::string::npos) << out;
  const std::string events = ReadBytes(EventFilePath(sim.Folder() / "run.csv"));
  EXPECT_NE(events.find(",program held"), std::string::npos) << events;
  EXPECT_NE(events.find(",program resumed"), std::string::npos) << events;
}

// The value goes to both the simulator and --model, so the two ends speak the same family.
INSTANTIATE_TEST_SUITE_P(BothFamilies, CtlRunLinkTest, ::testing::Values(0, 1));

}  // namespace
