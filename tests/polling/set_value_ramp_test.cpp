// SPDX-License-Identifier: MIT
#include "polling/set_value_ramp.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "protocol/frames.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

struct SetValueRampTest : ::testing::Test {
  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
  }

  void Channel(double sv, int16_t scale, double full_scale) {
    ChannelState& ch = station.Channels[2];
    ch.Present = true;
    ch.SV = sv;
    ch.Scale = scale;
    ch.FullScale = full_scale;
  }

  // The command of each second from the ramp's beginning to `seconds` after it, "" for none;
  // each command is taken as sent.
  std::vector<std::string> Run(SetValueRamp& ramp, int seconds) {
    std::vector<std::string> out;
    for (int t = 0; t <= seconds; ++t) {
      const auto command = DueRampCommand(station, ramp, 100 + t);
      if (!command) {
        out.push_back("");
        continue;
      }
      out.push_back((command->first ? command->flow + " " : "") + command->value);
      ramp.flow_sent = true;
      ramp.last_sent = command->value;
      if (command->last) ramp.active = false;
    }
    return out;
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

using Seconds = std::vector<std::string>;

// Each second's value lies on the line, taken towards the start in the channel's decimal steps;
// the step's SV comes exactly R seconds after the beginning, never past the full scale.
TEST_F(SetValueRampTest, TheLineInTheChannelsStepsEndsOnTheStepsSvAfterR) {
  const struct {
    double from;
    const char* to;
    int seconds;
    int16_t scale;
    double full_scale;
    Seconds sent;
  } cases[] = {
      {10, "50", 4, 1, 500, {"ON 10", "20", "30", "40", "50"}},
      {50, "10", 4, 1, 500, {"ON 50", "40", "30", "20", "10"}},
      // Steps of 0.25: each second's value cut to the tenth towards the start.
      {10, "11", 4, 10, 100, {"ON 10", "10.2", "10.5", "10.7", "11"}},
      // Steps smaller than the scale: seconds that would repeat a value send nothing, and the last
      // is still at R, not when rounding to the nearest would reach it.
      {10, "11", 4, 1, 500, {"ON 10", "", "", "", "11"}},
      // A target above the full scale stops at the full scale.
      {400, "700", 2, 1, 500, {"ON 400", "450", "500"}},
      {5, "5.5", 2, 100, 10, {"ON 5", "5.25", "5.5"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.to) + " from " + std::to_string(c.from));
    Channel(c.from, c.scale, c.full_scale);
    SetValueRamp ramp = BeginRamp(station, 2, c.to, "ON", c.seconds, 100);
    EXPECT_EQ(Run(ramp, c.seconds), c.sent);
    EXPECT_FALSE(ramp.active);
  }
}

TEST_F(SetValueRampTest, TwentySecondsFromTenToFiftyClimbTwoASecond) {
  Channel(10, 1, 500);
  SetValueRamp ramp = BeginRamp(station, 2, "50", "", 20, 100);
  Seconds expected{" 10"};
  for (int v = 12; v <= 50; v += 2) expected.push_back(std::to_string(v));
  EXPECT_EQ(Run(ramp, 20), expected);
}

// The controller is lost in the middle: the program clock stood still meanwhile, and the line goes
// on from the SV in force, here not the one last sent, without a jump back to the old line.
TEST_F(SetValueRampTest, AfterALossTheLineGoesOnFromTheSvInForce) {
  Channel(10, 1, 500);
  SetValueRamp ramp = BeginRamp(station, 2, "50", "ON", 4, 100);
  EXPECT_EQ(Run(ramp, 1), (Seconds{"ON 10", "20"}));
  ++station.PortLosses;
  station.Channels[2].SV = 26;
  const auto next = DueRampCommand(station, ramp, 102);
  ASSERT_TRUE(next);
  EXPECT_EQ(next->value, "34");  // from 26 at 101 towards 50 at 104
  EXPECT_FALSE(next->first);
  // Held by the caller (a logging stop), it also starts again where the controller stands.
  HoldRamp(ramp);
  station.Channels[2].SV = 34;
  EXPECT_EQ(DueRampCommand(station, ramp, 103)->value, "42");  // from 34 at 102
}

// The operator sets another full scale in the middle of a ramp from 10 to 400 over 4 s: from the
// next report on, the line runs from the SV in force within the new full scale and its decimals.
TEST_F(SetValueRampTest, AFullScaleSetUnderARampKeepsItWithinTheNewOne) {
  const struct {
    const char* why;
    double sv;
    int16_t scale;
    double full_scale;
    Seconds sent;
  } cases[] = {
      {"lower, same decimals", 107, 1, 200, {"138", "169", "200"}},
      // 100.0: the SV in force is the full scale already, and the old line's 205 would be 205.0.
      {"lower, one decimal", 100, 10, 100, {"", "", ""}},
      {"higher", 107, 1, 1000, {"204", "302", "400"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    Channel(10, 1, 500);
    SetValueRamp ramp = BeginRamp(station, 2, "400", "ON", 4, 100);
    EXPECT_EQ(Run(ramp, 1), (Seconds{"ON 10", "107"}));
    Channel(c.sv, c.scale, c.full_scale);
    Seconds sent;
    for (int t = 102; t <= 104; ++t) {
      const auto command = DueRampCommand(station, ramp, t);
      sent.push_back(command ? command->value : "");
      if (command) ramp.last_sent = command->value;
    }
    EXPECT_EQ(sent, c.sent);
  }
}

TEST_F(SetValueRampTest, CommandsGoOutAsSvFlowSetFirstAndSvSetAfter) {
  Channel(10, 1, 500);
  SetValueRamp ramp = BeginRamp(station, 2, "30", "ON", 2, 0);
  ASSERT_TRUE(SendRampCommand(station, ramp, 0));
  ASSERT_TRUE(SendRampCommand(station, ramp, 1));
  const auto last = SendRampCommand(station, ramp, 2);
  ASSERT_TRUE(last);
  EXPECT_TRUE(last->last);
  EXPECT_FALSE(ramp.active);
  ASSERT_EQ(port.sent.size(), 3u);
  CommandArgs first{.value = "10", .flow = "ON"};
  EXPECT_EQ(port.sent[0].frame, *BuildFrame(1, Command::SV_FLOW_SET, 2, first));
  EXPECT_EQ(port.sent[1].frame, *BuildFrame(1, Command::SV_SET, 2, {.value = "20", .flow = ""}));
  EXPECT_EQ(port.sent[2].frame, *BuildFrame(1, Command::SV_SET, 2, {.value = "30", .flow = ""}));
  EXPECT_EQ(RampCommandNote(ramp, *last), "ramp");
}

// The first line names the value the ramp ends on, as the frames carry it: the step's SV rounded
// at the channel's scale, within its full scale.
TEST_F(SetValueRampTest, TheFirstCommandsNoteNamesTheValueTheRampEndsOn) {
  const struct {
    int16_t scale;
    double full_scale;
    const char* target;
    const char* note;
  } cases[] = {
      {1, 500, "50", "ramp 3 s to 50"},
      {10, 100, "50.05", "ramp 3 s to 50"},
      {100, 10, "7.777", "ramp 3 s to 7.78"},
      {1, 500, "700", "ramp 3 s to 500"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    Channel(10, c.scale, c.full_scale);
    SetValueRamp ramp = BeginRamp(station, 2, c.target, "ON", 3, 0);
    const auto first = DueRampCommand(station, ramp, 0);
    ASSERT_TRUE(first);
    EXPECT_EQ(RampCommandNote(ramp, *first), c.note);
  }
}

// A port that fails leaves the command due: it goes at the next second with that second's value.
TEST_F(SetValueRampTest, ACommandThePortDidNotTakeIsDueAgain) {
  Channel(10, 1, 500);
  SetValueRamp ramp = BeginRamp(station, 2, "30", "ON", 2, 0);
  port.SetPortOpen(false);
  EXPECT_FALSE(SendRampCommand(station, ramp, 0));
  EXPECT_FALSE(ramp.flow_sent);
  port.Open();
  const auto first = SendRampCommand(station, ramp, 1);
  ASSERT_TRUE(first);
  EXPECT_TRUE(first->first);
  EXPECT_EQ(first->value, "20");
}

}  // namespace
