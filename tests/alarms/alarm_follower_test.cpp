// SPDX-License-Identifier: MIT
#include "alarms/alarm_follower.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "station/followers.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// The follower notes each start and end in the open run and keeps the status line's count; the
// hold is timed on the platform's clock.
TEST(AlarmFollower, NotesStartAndEndAndCountsActive) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Record.name = "CH4";
  // Index 3 is CH4: with a full scale of 100, the 5 % threshold is a PV of 5, to be held for 10 s.
  station.Alarms.Rules[3][kNoFlowAlarm] = {true, 5, 10};
  std::vector<std::string> told;
  FollowAlarms(station, [&](const AlarmChange& c) { told.push_back(AlarmEventText(c)); });

  station.Channels[3] = {true, true, true, 0, false, 100, 50, 1, 0, 0};
  // Eleven reports one second apart, at seconds 0 to 10: the condition is first met at 0, so the
  // hold is full only at the last.
  for (int s = 0; s <= 10; ++s) {
    // Looked at before the report of second 10 goes out, when the hold has run nine seconds.
    if (s == 10) {
      EXPECT_TRUE(station.Record.events.empty()) << "started before the hold";
    }
    TellReport(station, true);
    platform.Sleep(1000);
  }
  EXPECT_EQ(station.AlarmStatus, "1 alarm active");
  // The last sleep left the clock at 11, so the recovery is first reported there and the end comes
  // at 11 + 10 = 21.
  station.Channels[3].PV = 50;
  for (int s = 0; s <= 10; ++s) {
    TellReport(station, true);
    platform.Sleep(1000);
  }
  EXPECT_EQ(station.AlarmStatus, "");
  ASSERT_EQ(station.Record.events.size(), 2u);
  EXPECT_EQ(station.Record.events[0].text, "alarm start CH4 NO FLOW");
  EXPECT_EQ(station.Record.events[0].time.second, 10);
  EXPECT_EQ(station.Record.events[1].text, "alarm end CH4 NO FLOW");
  EXPECT_EQ(station.Record.events[1].time.second, 21);
  EXPECT_EQ(told, (std::vector<std::string>{"alarm start CH4 NO FLOW", "alarm end CH4 NO FLOW"}));
}

}  // namespace
