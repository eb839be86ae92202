// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "storage/logging_journal.h"
#include "support/qt_station_on_sim.h"
#include "support/sim_frame_log.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The Single Channel View of channel 3 (full scale 500 at scale 1) against kvx-sim, with
// Ramps.Set in its folder: row 1 sets 10 for 2 s, row 2 ramps to 50 over 20 s in its 21.
class ChannelViewRampLinkTest : public ::testing::TestWithParam<int>, protected StationOnSim {
 protected:
  // The simulator must run before the monitor is shown, as the monitor polls it. The parameter
  // picks the family.
  void SetUp() override {
    ASSERT_TRUE(StartSim(GetParam())) << sim.failure;
    ASSERT_TRUE(ShowMonitor());
  }
};

TEST_P(ChannelViewRampLinkTest, ATwentySecondRampFromTenToFiftyAndTheCsvFollowsIt) {
  if (HasFatalFailure()) return;
  station->Programs[2][0] = SequenceStep{.SS = 2, .SV = 10, .FL = "ON"};
  // The ramp climbs 40 in 20 s, about 2 a second, and leaves the last second of the row at 50.
  station->Programs[2][1] = SequenceStep{.SS = 21, .SV = 50, .FL = "ON"};
  WriteBytes(sim.Folder() / "Ramps.Set", "CH3_STEP2=20\r\n");
  ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000));
  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());
  EXPECT_EQ(view->Lab_NUM[1]->text(), QString::fromUtf8("\u21972"));
  EXPECT_EQ(view->Lab_NUM[0]->text(), "1");

  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  // The two rows last 2 + 21 = 23 s, so the limit of 40 s leaves room for a slow run.
  ASSERT_TRUE(WaitFor([&] { return station->Logging.SampleCount >= 26; }, 40000));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  // The same button starts and stops logging; an interval of 0 shows that the receive timer has
  // stopped, so the simulator's log is read after the run has ended.
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));

  ExpectTenToFiftyInTwentySeconds(OfChannel(LoggedSetValues(sim.LogLinesWith(""), GetParam()), 3),
                                  700);

  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  std::ifstream in(file, std::ios::binary);
  std::vector<double> sv;
  std::string line;
  // Drops the heading line, which std::stod could not read.
  std::getline(in, line);
  while (std::getline(in, line)) {
    // Two cuts remove the first two fields and the third is the set value: "a,b,10,c" becomes
    // "b,10,c", then "10,c", and 10 is stored.
    std::string field = line.substr(line.find(',') + 1);
    field = field.substr(field.find(',') + 1);
    sv.push_back(std::stod(field.substr(0, field.find(','))));
  }
  ASSERT_GE(sv.size(), 26u);
  // The first comparison is sv[4] with sv[3], so a drop among the first four samples is tolerated;
  // after them the set value may not fall.
  for (size_t n = 4; n < sv.size(); ++n) EXPECT_GE(sv[n], sv[n - 1]) << n;
  EXPECT_EQ(sv.back(), 50);
  // A jump straight from 10 to 50 would pass the checks above but leave no value strictly between
  // the two, so this is what proves a gradual climb.
  EXPECT_GT(std::count_if(sv.begin(), sv.end(), [](double v) { return v > 10 && v < 50; }), 15);
}

// The cable pulled for four seconds in the middle of the ramp: the sequence and its ramp hold, and
// when the controller is back the ramp goes on from the SV in force without a jump to its end.
TEST_P(ChannelViewRampLinkTest, ARampHeldThroughACablePullGoesOnWithoutAJump) {
  if (HasFatalFailure()) return;
  station->Programs[2][0] = SequenceStep{.SS = 2, .SV = 10, .FL = "ON"};
  station->Programs[2][1] = SequenceStep{.SS = 21, .SV = 50, .FL = "ON"};
  station->PortWanted = true;
  WriteBytes(sim.Folder() / "Ramps.Set", "CH3_STEP2=20\r\n");
  ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000));
  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  // Waiting for five set value commands puts the pull inside the ramp, after it has begun to
  // climb.
  ASSERT_TRUE(WaitFor([&] { return sim.LogLinesWith("CTRL_SV_SET").size() >= 5; }, 15000));
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR1);
  // qWait keeps the event loop running, so the station's timers go on and notice the loss; a plain
  // sleep would freeze the station along with the link.
  QTest::qWait(4000);
  ::kill(static_cast<pid_t>(sim.Pid()), SIGUSR2);
  // Waits for the ramp itself to end, as the hold makes the run longer than the 23 s of its rows.
  ASSERT_TRUE(WaitFor([&] { return !view_state.Ramp.active; }, 40000));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));

  ExpectRampHeldThroughAGap(OfChannel(LoggedSetValues(sim.LogLinesWith(""), GetParam()), 3));

  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  const std::string events = ReadBytes(EventFilePath(file));
  // The leading comma ties the match to the start of a field in the event file that belongs to
  // this CSV.
  EXPECT_NE(events.find(",program held"), std::string::npos) << events;
  EXPECT_NE(events.find(",program resumed"), std::string::npos) << events;
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, ChannelViewRampLinkTest, ::testing::Values(0, 1));

}  // namespace
