// SPDX-License-Identifier: MIT
#include "channel_view/totalizer_check.h"

#include <gtest/gtest.h>

#include "protocol/frames.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// Puts a station viewing channel 4 on an open fake port. That channel's data sits at index 3,
// which is why the tests write to `Channels[3]` and `TOTALFLOW_CHECK[3]`.
struct TotalizerCheckTest : ::testing::Test {
  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    station.ViewChannel = 4;
  }

  // Keeps the send order, so comparing with a full list also proves that nothing else went out.
  std::vector<Bytes> Sent() const {
    std::vector<Bytes> frames;
    for (const auto& s : port.sent) frames.push_back(s.frame);
    return frames;
  }

  Bytes Frame(Command command) const { return *BuildFrame(1, command, 3); }

  // The order of declaration matters: the port takes the platform's address and the station is
  // built from both, so each must be constructed before its user.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
};

// The return value tells whether the running state changed, not whether the port took the command:
// a second play returns false, yet a play on the closed port returns true.
TEST_F(TotalizerCheckTest, PlayAndStopEachSendOnceAndResetKeepsRunning) {
  EXPECT_FALSE(SumStop(station, state));
  EXPECT_TRUE(SumPlay(station, state));
  EXPECT_FALSE(SumPlay(station, state));
  EXPECT_TRUE(state.SumRunning);
  state.SumSeconds = 7;
  SumReset(station, state);
  EXPECT_EQ(state.SumSeconds, 0);
  EXPECT_TRUE(state.SumRunning);
  EXPECT_TRUE(SumStop(station, state));
  EXPECT_FALSE(SumStop(station, state));
  // Exactly three frames for six calls: the stop before the first play, the second play and the
  // second stop sent nothing.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Frame(Command::SUM_PLAY), Frame(Command::SUM_RESET),
                                        Frame(Command::SUM_STOP)}));

  // A closed port refuses the command; the totalizer's state changes all the same.
  port.SetPortOpen(false);
  EXPECT_TRUE(SumPlay(station, state));
  EXPECT_TRUE(state.SumRunning);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"[CTRL_SUM_PLAY] Port Closed"});
}

TEST_F(TotalizerCheckTest, AutoStopOnlyAboveTheCheckValueAndOnlyOnce) {
  station.TOTALFLOW_CHECK[3] = 1000;
  SumPlay(station, state);
  // Drops the play frame, so the final comparison sees the stop alone.
  port.sent.clear();
  station.Channels[3].Sum = 1000;
  // The comparison is strict: a total of 1000 against a check value of 1000 runs on, 1001 stops.
  EXPECT_FALSE(TotalizerTick(station, state, true, 1).auto_stopped);
  station.Channels[3].Sum = 1001;
  EXPECT_FALSE(TotalizerTick(station, state, false, 1).auto_stopped) << "Auto Stop unticked";
  const SumTick tick = TotalizerTick(station, state, true, 1);
  // `running` tells the state the tick found, so the stopping tick still reports true although
  // `state.SumRunning` is already false; the next tick reports false.
  EXPECT_TRUE(tick.running);
  EXPECT_TRUE(tick.auto_stopped);
  EXPECT_FALSE(state.SumRunning);
  EXPECT_FALSE(TotalizerTick(station, state, true, 2).running);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Frame(Command::SUM_STOP)});

  // A check value of 0 (a text that is no number) stops at the first positive total.
  station.TOTALFLOW_CHECK[3] = 0;
  station.Channels[3].Sum = 0;
  SumPlay(station, state);
  EXPECT_FALSE(TotalizerTick(station, state, true, 3).auto_stopped);
  station.Channels[3].Sum = 0.5;
  EXPECT_TRUE(TotalizerTick(station, state, true, 4).auto_stopped);
}

// The stop that "Auto Stop" makes by itself waits while the port is lost or closed: sent then it
// would be refused and lost, and the controller's totalizer would run on.
TEST_F(TotalizerCheckTest, AutoStopWaitsForAPortThatTakesIt) {
  station.TOTALFLOW_CHECK[3] = 1000;
  SumPlay(station, state);
  port.sent.clear();
  station.Channels[3].Sum = 1001;
  station.PortWanted = true;
  port.SetPortOpen(false);
  // First closed but not lost, then lost as well. The second passed moves from 1 to 2 so that both
  // ticks have a change to count.
  for (bool lost : {false, true}) {
    station.PortLost = lost;
    const SumTick tick = TotalizerTick(station, state, true, lost ? 2 : 1);
    EXPECT_FALSE(tick.auto_stopped) << lost;
    EXPECT_TRUE(tick.counted) << "the run time counts on";
    EXPECT_TRUE(state.SumRunning);
  }
  // The message after `<<` is evaluated only when the check fails, so `front()` is not called on
  // an empty list.
  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
  port.Open();
  station.PortLost = false;
  // The total is still 1001, so the first tick with the port back makes the stop that was held.
  EXPECT_TRUE(TotalizerTick(station, state, true, 3).auto_stopped);
  EXPECT_EQ(Sent(), std::vector<Bytes>{Frame(Command::SUM_STOP)});
}

TEST_F(TotalizerCheckTest, TheRunTimeCountsChangesOfTheWallClockSecondWhileRunning) {
  EXPECT_FALSE(TotalizerTick(station, state, false, 5).counted);
  EXPECT_EQ(state.SumSeconds, 0);
  SumPlay(station, state);
  int counted = 0;
  // Twenty ticks a second for five seconds, from second 58 over the minute.
  for (int ms = 0; ms < 5000; ms += 50) {
    // The seconds run 58, 59, 0, 1, 2 with twenty ticks in each; only the first tick of each
    // counts, so 100 ticks add 5.
    counted += TotalizerTick(station, state, false, (58 + ms / 1000) % 60).counted;
  }
  EXPECT_EQ(counted, 5);
  EXPECT_EQ(state.SumSeconds, 5);
  EXPECT_EQ(state.LastTotalSecond, 2);
  SumStop(station, state);
  // Second 3 differs from the last counted second 2, so it is the stopped state that keeps this
  // tick from counting.
  EXPECT_FALSE(TotalizerTick(station, state, false, 3).counted);
  EXPECT_EQ(state.SumSeconds, 5);
}

// The two buttons mirror each other: the one that cannot be pressed has look 1, the other look 0.
TEST_F(TotalizerCheckTest, LooksOfARunningAndAStoppedTotalizer) {
  const SumLook running = SumLookOf(true);
  EXPECT_EQ(running.run_time_fore, (Rgb{0, 180, 50}));
  EXPECT_FALSE(running.play_enabled);
  EXPECT_EQ(running.play_look, 1);
  EXPECT_TRUE(running.stop_enabled);
  EXPECT_EQ(running.stop_look, 0);
  const SumLook stopped = SumLookOf(false);
  EXPECT_EQ(stopped.run_time_fore, (Rgb{80, 80, 80}));
  EXPECT_TRUE(stopped.play_enabled);
  EXPECT_EQ(stopped.play_look, 0);
  EXPECT_FALSE(stopped.stop_enabled);
  EXPECT_EQ(stopped.stop_look, 1);
  station.TOTALFLOW_CHECK[3] = 2500;
  EXPECT_EQ(CheckValue(station), 2500);
}

}  // namespace
