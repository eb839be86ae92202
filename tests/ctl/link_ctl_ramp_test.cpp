// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/program_files.h"
#include "support/fake_serial_port.h"
#include "support/qt_sim_process.h"
#include "support/sim_frame_log.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

// kvx-ctl run with Ramps.Set beside its program, against kvx-sim's demo plant: channel 3 has a
// full scale of 500 at scale 1, channel 1 100.0 at scale 10 with SV 50.0.
class CtlRampLinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
#ifndef KVX_CTL_EXE
    GTEST_SKIP() << "kvx-ctl is not built";
#endif
    ASSERT_TRUE(sim.Start(GetParam(), 4)) << sim.failure;
  }

  // Channel 3 goes to 10 at 0:00:01 and ramps to 50 over 20 s from 0:00:03.
  void TenToFifty() {
    Program({{2, 0, 1, 10, 0, "ON"}, {2, 1, 3, 50, 20, "ON"}});
  }

  struct Step {
    int channel, step, ss;
    double sv;
    int ramp;
    const char* flow;
  };
  void Program(std::initializer_list<Step> steps) {
    TestPlatform platform;
    platform.folder = sim.Folder();
    FakeSerialPort port{&platform};
    Station station{port, platform};
    std::string ramps;
    for (const Step& s : steps) {
      station.Programs[s.channel][s.step] = {
          .HH = 0, .MM = 0, .SS = static_cast<int16_t>(s.ss), .SV = s.sv, .FL = s.flow};
      if (s.ramp > 0) {
        ramps += "CH" + std::to_string(s.channel + 1) + "_STEP" + std::to_string(s.step + 1) + "=" +
                 std::to_string(s.ramp) + "\r\n";
      }
    }
    SaveTimerSetFile(station);
    WriteBytes(sim.Folder() / "Ramps.Set", ramps);
  }

  void Run(const QStringList& args) {
#ifdef KVX_CTL_EXE
    ctl.setWorkingDirectory(sim.FolderText());
    ctl.start(KVX_CTL_EXE, QStringList{"--port", "4", "--model", QString::number(GetParam()), "run",
                                       "--program", "TimerSetting.Set", "--out", "run.csv"} +
                               args);
    ASSERT_TRUE(ctl.waitForStarted(5000));
#endif
  }

  std::vector<LoggedSetValue> Sent() const {
    return LoggedSetValues(sim.LogLinesWith(""), GetParam());
  }

  SimProcess sim;
  QProcess ctl;
};

// The ramp's first command is the SV in force with the step's flow state; then one value a poll,
// two at a time, and 50 exactly twenty polls (seconds) after the ramp began. The CSV's SV column
// climbs with it.
TEST_P(CtlRampLinkTest, ATwentySecondRampFromTenToFiftyEndsOnFiftyTwentySecondsLater) {
  TenToFifty();
  Run({"--channels", "3", "--seconds", "27"});
  ASSERT_TRUE(ctl.waitForFinished(45000));
  EXPECT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
  ExpectTenToFiftyInTwentySeconds(OfChannel(Sent(), 3), 600);
  for (const LoggedSetValue& v : Sent()) EXPECT_EQ(v.channel, 3);

  const std::string out = ctl.readAllStandardOutput().toStdString();
  EXPECT_NE(out.find("CH3 SV_FLOW_SET 10 ON ramp 20 s to 50\n"), std::string::npos) << out;
  EXPECT_NE(out.find("CH3 SV_SET 50 ramp\n"), std::string::npos) << out;
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 22) << out;
  const std::string events = ReadBytes(EventFilePath(sim.Folder() / "run.csv"));
  EXPECT_NE(events.find("CTRL_SV_SET CH3 50"), std::string::npos) << events;

  const std::vector<double> sv = CsvSetValues(ReadBytes(sim.Folder() / "run.csv"), 2);
  ASSERT_GE(sv.size(), 26u);
  for (size_t n = 5; n < sv.size(); ++n) EXPECT_GE(sv[n], sv[n - 1]) << n;
  EXPECT_EQ(sv.back(), 50);
  EXPECT_GT(std::count_if(sv.begin(), sv.end(), [](double v) { return v > 10 && v < 50; }), 15);
}

// Channel 1 ramps down from 50.0 to 30.0 over 6 s while channel 3 ramps from 200 towards 100 over
// 10 s, cut at 0:00:06 by its next step to 20. One command a second in all; the two take turns and
// channel 1 still ends on 30.0.
TEST_P(CtlRampLinkTest, TwoChannelsRampAtOnceAndTheNextStepCutsARamp) {
  Program({{0, 0, 1, 30, 6, "ON"}, {2, 0, 1, 100, 10, "ON"}, {2, 1, 6, 20, 0, "ON"}});
  Run({"--channels", "1,3", "--seconds", "16"});
  ASSERT_TRUE(ctl.waitForFinished(30000));
  EXPECT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
  const std::vector<LoggedSetValue> sent = Sent();
  for (size_t k = 1; k < sent.size(); ++k) EXPECT_GT(sent[k].polls, sent[k - 1].polls) << k;
  int turns = 0;
  for (size_t k = 1; k < sent.size(); ++k) turns += sent[k].channel != sent[k - 1].channel;
  EXPECT_GE(turns, 4);

  const std::vector<LoggedSetValue> one = OfChannel(sent, 1);
  ASSERT_GE(one.size(), 3u);
  EXPECT_TRUE(one[0].with_flow && one[0].value == 500);
  for (size_t k = 1; k < one.size(); ++k) EXPECT_LT(one[k].value, one[k - 1].value) << k;
  EXPECT_EQ(one.back().value, 300);

  const std::vector<LoggedSetValue> three = OfChannel(sent, 3);
  ASSERT_GE(three.size(), 3u);
  EXPECT_TRUE(three[0].with_flow && three[0].value == 200);
  EXPECT_TRUE(three.back().with_flow && three.back().value == 20) << "the cut, and nothing after";
  for (size_t k = 1; k + 1 < three.size(); ++k) {
    EXPECT_LT(three[k].value, three[k - 1].value) << k;
    EXPECT_GT(three[k].value, 100) << "cut before its end";
  }
}

// The cable pulled for four seconds in the middle of the ramp: it holds with the program, goes on
// from the SV in force when the controller is back, never jumps, and still ends on 50.
TEST_P(CtlRampLinkTest, ARampHeldThroughACablePullGoesOnWithoutAJump) {
  TenToFifty();
  Run({"--channels", "3", "--seconds", "34"});
  const QDeadlineTimer deadline(15000);
  while (sim.LogLinesWith("CTRL_SV_SET").size() < 5 && !deadline.hasExpired()) {
    QThread::msleep(50);
  }
  ASSERT_EQ(sim.LogLinesWith("CTRL_SV_SET").size(), 5u);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  QThread::msleep(4000);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  ASSERT_TRUE(ctl.waitForFinished(45000));
  EXPECT_EQ(ctl.exitCode(), 0) << ctl.readAllStandardError().toStdString();
  ExpectRampHeldThroughAGap(OfChannel(Sent(), 3));
  const std::string events = ReadBytes(EventFilePath(sim.Folder() / "run.csv"));
  EXPECT_NE(events.find(",program held"), std::string::npos) << events;
  EXPECT_NE(events.find(",program resumed"), std::string::npos) << events;
}

// A ramp that would pass its channel's full scale, or a ramp file that does not read, refuses the
// run in one line before anything goes out.
TEST_P(CtlRampLinkTest, ARampPastTheFullScaleOrAnUnreadableRampFileIsRefusedBeforeAnythingIsSent) {
  const struct {
    const char* ramps;  // nullptr: --ramps names a missing file
    double sv;
    const char* told;
  } cases[] = {
      {"CH3_STEP1=5\r\n", 600, "CH3 step 1 (0:00:01, SV 600): above the channel's full scale 500"},
      {"CH3_STEP1=5\r\nCH3_STEP1=6\r\n", 60, "Ramps.Set line 2"},
      {nullptr, 60, "missing.set"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.told);
    Program({{2, 0, 1, c.sv, 0, "ON"}});
    QStringList args{"--channels", "3", "--seconds", "5"};
    if (c.ramps) {
      WriteBytes(sim.Folder() / "Ramps.Set", c.ramps);
    } else {
      args << "--ramps"
           << "missing.set";
    }
    Run(args);
    ASSERT_TRUE(ctl.waitForFinished(10000));
    EXPECT_EQ(ctl.exitCode(), 2);
    const std::string err = ctl.readAllStandardError().toStdString();
    EXPECT_EQ(err.find('\n'), err.size() - 1) << err;
    EXPECT_NE(err.find(c.told), std::string::npos) << err;
    EXPECT_TRUE(sim.LogLinesWith("CTRL_SV").empty());
    EXPECT_FALSE(fs::exists(sim.Folder() / "run.csv"));
  }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, CtlRampLinkTest, ::testing::Values(0, 1));

}  // namespace
