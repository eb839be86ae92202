// SPDX-License-Identifier: MIT
#include "history_view/program_schedule.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

SequenceStep At(int16_t hh, int16_t mm, int16_t ss, double sv, const char* flow = "ON",
                bool loop = false) {
  return {.HH = hh, .MM = mm, .SS = ss, .SV = sv, .FL = flow, .LO = loop};
}

class ProgramScheduleTest : public ::testing::Test {
 protected:
  ProgramScheduleTest() {
    station.MODEL_NO = 1;
    port.SetCommPort(1);
    port.Open();
    for (ChannelState& c : station.Channels) c.Scale = 1;
  }

  void Build() { Build_Program_Schedule(schedule, station.Programs, selected); }

  // The receive ticks of samples first..last: "second:channel:SV:flow" for each event sent.
  std::vector<std::string> Run(int first, int last) {
    std::vector<std::string> sent;
    for (int n = first; n <= last; ++n) {
      const size_t frames = port.sent.size();
      if (auto event = Run_Program_Step(station, schedule, n + 1)) {
        EXPECT_EQ(port.sent.size(), frames + 1);
        sent.push_back(std::to_string(n) + ":" + std::to_string(event->EventChannel) + ":" +
                       event->EventSV + ":" + event->EventFlow);
      } else {
        EXPECT_EQ(port.sent.size(), frames);
      }
    }
    return sent;
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ProgramSchedule schedule;
  std::array<bool, 8> selected{};
};

TEST_F(ProgramScheduleTest, StepsAtZeroAndUnselectedChannelsGiveNoEvents) {
  selected = {true, false, true, false, false, false, false, false};
  station.Programs[0][0] = At(0, 0, 0, 50);  // 0:00:00 is never sent
  station.Programs[0][1] = At(0, 0, 0, 20, "OFF", true);
  station.Programs[1][0] = At(0, 0, 3, 7);  // not selected at the start
  station.Programs[2][4] = At(0, 0, 2, 1.5, "");
  Build();
  ASSERT_EQ(schedule.EventList.size(), 1u);
  EXPECT_EQ(schedule.EventList[0], (ProgramEvent{2, 2, "1.5", "", false, false}));
  EXPECT_EQ(schedule.LoopPeriod[0], 0);

  // Selecting channel 2 during the run changes nothing for the programs.
  selected[1] = true;
  EXPECT_EQ(Run(0, 20), std::vector<std::string>{"2:2:1.5:"});
}

TEST_F(ProgramScheduleTest, EqualTimesGoByStepThenChannelOneSecondApart) {
  selected.fill(true);
  station.Programs[5][1] = At(0, 0, 10, 3);
  station.Programs[2][1] = At(0, 0, 10, 2);
  station.Programs[7][0] = At(0, 0, 10, 1);
  station.Programs[0][3] = At(0, 0, 9, 4, "OFF");
  Build();
  EXPECT_EQ(Run(0, 15),
            (std::vector<std::string>{"9:0:4:OFF", "10:7:1:ON", "11:2:2:ON", "12:5:3:ON"}));
}

TEST_F(ProgramScheduleTest, ALoopMarkRepeatsItsChannelAndStepsAfterItNeverRun) {
  selected[3] = true;
  selected[4] = true;
  station.Programs[3][0] = At(0, 0, 10, 1);              // A
  station.Programs[3][1] = At(0, 0, 20, 2, "ON", true);  // B, loop mark
  station.Programs[3][2] = At(0, 0, 30, 3);              // C
  station.Programs[4][0] = At(0, 0, 45, 9, "OFF");       // another channel, not shifted
  Build();
  EXPECT_EQ(schedule.LoopPeriod[3], 20);
  EXPECT_EQ(Run(0, 80), (std::vector<std::string>{"10:3:1:ON", "20:3:2:ON", "30:3:1:ON",
                                                  "40:3:2:ON", "45:4:9:OFF", "50:3:1:ON",
                                                  "60:3:2:ON", "70:3:1:ON", "80:3:2:ON"}));

  // The last loop mark in step order wins; the period is kept for the next run.
  station.Programs[3][2].LO = true;
  Build();
  EXPECT_EQ(schedule.LoopPeriod[3], 30);
  selected[3] = false;
  Build();
  EXPECT_EQ(schedule.LoopPeriod[3], 30);
}

TEST_F(ProgramScheduleTest, StepsBeyondNineHoursAreScheduled) {
  selected[0] = true;
  station.Programs[0][0] = At(10, 0, 0, 5);
  station.Programs[0][1] = At(9, 6, 8, 6);
  station.Programs[0][2] = At(999, 59, 59, 7);
  station.Programs[0][3] = At(1, 0, 0, 8);
  Build();
  ASSERT_EQ(schedule.EventList.size(), 4u);
  EXPECT_EQ(schedule.EventList[0].EventTime, 3600);
  EXPECT_EQ(schedule.EventList[1].EventTime, 32768);
  EXPECT_EQ(schedule.EventList[2].EventTime, 36000);
  EXPECT_EQ(schedule.EventList[3].EventTime, 3599999);
  EXPECT_EQ(Run(0, 40000),
            (std::vector<std::string>{"3600:0:8:ON", "32768:0:6:ON", "36000:0:5:ON"}));
}

// Events due together go in the list's order, shifted loop events included, as long as that keeps
// no event waiting for good: a loop-marked step every second on one channel must not starve the
// others, so a shifted event never stays ahead of another channel's event already waiting.
TEST_F(ProgramScheduleTest, ALoopKeepsTheListOrderAndStarvesNoEvent) {
  struct Step {
    int channel;
    int step;
    SequenceStep at;
  };
  const struct {
    const char* name;
    std::vector<Step> steps;
    int last;
    std::vector<std::string> sent;
  } cases[] = {
      {"a shifted step due with another channel's goes first, as listed",
       {{0, 0, At(0, 0, 10, 1)}, {0, 1, At(0, 0, 20, 2, "ON", true)}, {1, 0, At(0, 0, 30, 3)}},
       32,
       {"10:0:1:ON", "20:0:2:ON", "30:0:1:ON", "31:1:3:ON"}},
      {"a step between the loop's steps in the list",
       {{0, 0, At(0, 0, 5, 1)},
        {1, 0, At(0, 0, 7, 2)},
        {0, 1, At(0, 0, 10, 3, "ON", true)},
        {1, 1, At(0, 0, 15, 4)}},
       17,
       {"5:0:1:ON", "7:1:2:ON", "10:0:3:ON", "15:0:1:ON", "16:1:4:ON"}},
      {"a loop every second lets a waiting step through",
       {{0, 0, At(0, 0, 1, 5, "ON", true)}, {1, 0, At(0, 0, 3, 0, "OFF")}},
       6,
       {"1:0:5:ON", "2:0:5:ON", "3:0:5:ON", "4:1:0:OFF", "5:0:5:ON", "6:0:5:ON"}},
  };
  for (const auto& c : cases) {
    station.Programs = {};
    selected = {true, true, false, false, false, false, false, false};
    for (const Step& step : c.steps) station.Programs[step.channel][step.step] = step.at;
    Build();
    EXPECT_EQ(Run(0, c.last), c.sent) << c.name;
  }
}

// An event is done only when its frame went out. One the port did not take is sent at the next
// tick; one whose value no frame can carry uses up its tick, is never reported as sent and does
// not hold up the events after it.
TEST_F(ProgramScheduleTest, AnEventIsDoneOnlyWhenItsFrameWentOut) {
  selected[0] = true;
  selected[1] = true;
  station.Programs[0][0] = At(0, 0, 2, 30);
  station.Programs[1][0] = At(0, 0, 2, 100000);  // beyond the two bytes of the frame
  station.Programs[1][1] = At(0, 0, 3, -5);
  station.Programs[0][1] = At(0, 0, 4, 40, "OFF");
  Build();
  port.SetPortOpen(false);
  EXPECT_EQ(Run(0, 2), std::vector<std::string>{});
  EXPECT_EQ(platform.messages, std::vector<std::string>{"[CTRL_SV_FLOW_SET] Port Closed"});
  EXPECT_FALSE(schedule.EventList[0].EventDone);
  port.Open();
  platform.messages.clear();
  EXPECT_EQ(Run(3, 8), (std::vector<std::string>{"3:0:30:ON", "6:0:40:OFF"}));
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_NE(platform.messages[0].find("Overflow"), std::string::npos);
  EXPECT_NE(platform.messages[1].find("Overflow"), std::string::npos);
  EXPECT_EQ(port.sent.size(), 2u);
}

}  // namespace
