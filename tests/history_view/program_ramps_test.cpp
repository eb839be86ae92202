// SPDX-License-Identifier: MIT
#include "history_view/program_ramps.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/set_value_frame.h"
#include "support/test_platform.h"

namespace {

struct ProgramRampsTest : ::testing::Test {
  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    for (ChannelState& ch : station.Channels) {
      ch.Present = true;
      ch.Scale = 1;
      ch.FullScale = 500;
      ch.SV = 10;
    }
  }

  void Step(int channel, int step, int16_t ss, double sv, int32_t ramp, std::string flow = "ON") {
    station.Programs[channel][step] = {.HH = 0, .MM = 0, .SS = ss, .SV = sv, .FL = flow};
    station.Ramps[channel][step] = ramp;
    selected[channel] = true;
  }

  // The commands of program seconds 1 to `seconds`, one entry a second ("" for none). The
  // controller takes each: the channel's SV follows what was sent.
  std::vector<std::string> Run(int seconds) {
    Build_Program_Schedule(schedule, station.Programs, selected, station.Ramps);
    std::vector<std::string> out;
    for (int t = 1; t <= seconds; ++t) {
      port.sent.clear();
      RunProgramSecond(station, schedule, t);
      EXPECT_LE(port.sent.size(), 1u);
      if (port.sent.empty()) {
        out.push_back("");
        continue;
      }
      const Bytes& frame = port.sent[0].frame;
      station.Channels[frame[1]].SV = frame[3] * 256 + frame[4];
      out.push_back(DescribeSetValueFrame(frame));
    }
    EXPECT_FALSE(ProgramsWaiting(schedule));
    return out;
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ProgramSchedule schedule;
  std::array<bool, kChannelCount> selected{};
};

using Sent = std::vector<std::string>;

TEST_F(ProgramRampsTest, AStepWithARampClimbsFromTheSvInForceAndEndsOnItsSvAfterR) {
  Step(2, 0, 1, 50, 4);
  EXPECT_EQ(Run(6), (Sent{"", "CH3 10 ON", "CH3 20", "CH3 30", "CH3 40", "CH3 50"}));
}

// The next step of the channel cuts the ramp and starts from the SV then in force.
TEST_F(ProgramRampsTest, TheNextStepCutsARampLongerThanItsStep) {
  Step(2, 0, 1, 50, 10);
  Step(2, 1, 4, 0, 0, "OFF");
  Step(2, 2, 6, 30, 2, "");
  EXPECT_EQ(Run(9), (Sent{"", "CH3 10 ON", "CH3 14", "CH3 18", "CH3 0 OFF", "", "CH3 0 -", "CH3 15",
                          "CH3 30"}));
}

// Two channels ramping at once take turns: each moves every other second and each still ends on
// its step's SV, one as soon as the other's turn is over.
TEST_F(ProgramRampsTest, TwoChannelsRampingAtOnceTakeTurnsAndBothEndOnTheirSv) {
  Step(0, 0, 1, 50, 4);
  Step(1, 0, 1, 90, 4);
  EXPECT_EQ(Run(8),
            (Sent{"", "CH1 10 ON", "CH2 10 ON", "CH1 30", "CH2 50", "CH1 50", "CH2 90", ""}));
}

// An event waits no longer than a ramp's next value that waited as long: the ramp gives way for
// one second and goes on.
TEST_F(ProgramRampsTest, AnotherChannelsStepGoesBeforeARampThatWaitedNoLonger) {
  Step(0, 0, 1, 50, 4);
  Step(1, 0, 2, 70, 0);
  EXPECT_EQ(Run(7), (Sent{"", "CH1 10 ON", "CH2 70 ON", "CH1 30", "CH1 40", "CH1 50", ""}));
}

// Without ramps, the seconds are the schedule's own.
TEST_F(ProgramRampsTest, WithoutRampsEachEventGoesInItsSecond) {
  Step(0, 0, 1, 50, 0);
  Step(1, 0, 1, 70, 0);
  Step(0, 1, 3, 0, 0, "OFF");
  EXPECT_EQ(Run(4), (Sent{"", "CH1 50 ON", "CH2 70 ON", "CH1 0 OFF"}));
}

// A ramp never sends past the full scale, even to a step's SV above it.
TEST_F(ProgramRampsTest, ARampStopsAtTheFullScale) {
  station.Channels[0].SV = 400;
  Step(0, 0, 1, 700, 2);
  EXPECT_EQ(Run(4), (Sent{"", "CH1 400 ON", "CH1 450", "CH1 500"}));
}

// Before the controller reported the channel's full scale the line could only be held at 0: the
// step goes out as a step without a ramp, to its SV.
TEST_F(ProgramRampsTest, AStepOfAChannelWithoutAFullScaleJumpsToItsSv) {
  station.Channels[0].FullScale = 0;
  Step(0, 0, 1, 50, 3);
  EXPECT_EQ(Run(5), (Sent{"", "CH1 50 ON", "", "", ""}));
}

}  // namespace
