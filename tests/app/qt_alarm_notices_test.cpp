// SPDX-License-Identifier: MIT
#include "app/qt_alarm_notices.h"

#include <gtest/gtest.h>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// The tone repeats only while the operator asked for it and an active alarm is not acknowledged.
TEST(QtAlarmNotices, ToneRepeatsUntilAcknowledgedOrSilenced) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  QtAlarmNotices notices(station);
  const auto tick = [&] {
    platform.tones.clear();
    notices.ToneTick();
    return platform.tones.size();
  };
  EXPECT_EQ(tick(), 0u) << "no alarm";
  station.Alarms.States[0][kNoFlowAlarm].Active = true;
  EXPECT_EQ(tick(), 0u) << "tone off";
  station.Alarms.Tone = true;
  ASSERT_EQ(tick(), 1u);
  EXPECT_EQ(platform.tones[0].hz, QtAlarmNotices::kToneHz);
  EXPECT_EQ(tick(), 1u) << "again at the next tick";
  AcknowledgeAlarms(station.Alarms, 0);
  EXPECT_EQ(tick(), 0u);
  // A new alarm after the acknowledgement calls again.
  station.Alarms.States[0][kDeviationAlarm].Active = true;
  EXPECT_EQ(tick(), 1u);
  EXPECT_TRUE(notices.ToneTimer.isActive());
}

}  // namespace
