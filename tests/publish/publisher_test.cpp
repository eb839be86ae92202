// SPDX-License-Identifier: MIT
#include "publish/publisher.h"

#include <gtest/gtest.h>

#include "alarms/alarm_evaluation.h"
#include "alarms/alarm_follower.h"
#include "publish/message_queue.h"
#include "publish/publish_messages.h"
#include "station/followers.h"
#include "station/log_events.h"
#include "station/station.h"
#include "support/channel_state_builder.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"
#include "support/time_zone.h"

namespace {

std::vector<OutMessage> Drain(MessageQueue& queue) {
  std::vector<OutMessage> out;
  while (auto m = queue.TakeFront()) out.push_back(*m);
  return out;
}

TEST(MessageQueue, KeepsTheOrderAndDropsTheOldestPastItsBound) {
  MessageQueue queue(3);
  for (int i = 0; i < 5; ++i) queue.Push({"t", std::to_string(i), false});
  EXPECT_EQ(queue.TakeDropped(), 2u);
  EXPECT_EQ(queue.TakeDropped(), 0u);
  std::vector<std::string> payloads;
  for (const OutMessage& m : Drain(queue)) payloads.push_back(m.payload);
  EXPECT_EQ(payloads, (std::vector<std::string>{"2", "3", "4"}));
  EXPECT_FALSE(queue.TakeFront());
}

class PublisherTest : public ::testing::Test {
 protected:
  PublisherTest() {
    station.Channels[0].Present = true;
    station.Channels[2].Present = true;
    FollowWithPublisher(station, "lab", queue);
    // The empty alarm set every start sends.
    Drain(queue);
  }
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  MessageQueue queue{4};
};

TEST_F(PublisherTest, OneStatePerPresentChannelAndEveryEvent) {
  TellReport(station, true);
  station.Record.name = "ALL";
  station.Logging.SampleCount = 3;
  NoteLogEvent(station, "port lost");
  const auto out = Drain(queue);
  ASSERT_EQ(out.size(), 3u);
  EXPECT_EQ(out[0].topic, "kvx/lab/ch1/state");
  EXPECT_EQ(out[1].topic, "kvx/lab/ch3/state");
  EXPECT_EQ(out[0].payload.find("\"sample\""), std::string::npos);
  EXPECT_EQ(out[2].topic, "kvx/lab/events");
  EXPECT_NE(out[2].payload.find(R"("sample":2,"text":"port lost")"), std::string::npos);
  EXPECT_FALSE(out[0].retain || out[2].retain);
}

// Drops made while the broker was away are told with the next report: in the event file when a
// run is open, else straight to the subscribers.
TEST_F(PublisherTest, DropsAreToldAsAnEvent) {
  for (int i = 0; i < 3; ++i) TellReport(station, true);  // 6 messages into 4 places
  TellReport(station, false);
  auto out = Drain(queue);
  ASSERT_EQ(out.size(), 4u);
  EXPECT_EQ(out[1].topic, "kvx/lab/events");
  EXPECT_NE(out[1].payload.find(DroppedMessagesEvent(2)), std::string::npos) << out[1].payload;
  EXPECT_NE(out[3].payload.find("\"fresh\":false"), std::string::npos);

  // The event itself and the fourth report pushed three more out.
  EXPECT_EQ(queue.TakeDropped(), 3u);

  station.Record.name = "ALL";
  station.Logging.SampleCount = 10;
  for (int i = 0; i < 3; ++i) TellReport(station, true);
  Drain(queue);
  TellReport(station, true);
  ASSERT_EQ(station.Record.events.size(), 1u);
  EXPECT_EQ(station.Record.events[0].text, DroppedMessagesEvent(2));
}

}  // namespace

namespace {

// The retained alarm set through the real evaluation: sent at once (clearing what a dead station
// left), then only when it changes: the start, an acknowledgement, the end. Without a run open the
// set still goes out, seen with the report after the alarms moved (no event to carry it).
TEST(PublisherAlarms, TheRetainedSetFollowsStartAcknowledgeAndEnd) {
  const ScopedTimeZone zone("UTC0");
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  MessageQueue queue{100};
  ChannelState& ch = station.Channels[2];
  ch = ChannelStateBuilder().FullScale(10).SV(5).Flow().PV(0);
  station.Alarms.Rules[2][kNoFlowAlarm] = {.On = true, .Level = 5, .HoldSeconds = 2};
  station.Record.name = "ALL";
  platform.start = {2026, 12, 31, 23, 59, 58};
  FollowAlarms(station);
  FollowWithPublisher(station, "lab", queue);

  auto alarm_sets = [&] {
    std::vector<std::string> sets;
    for (const OutMessage& m : Drain(queue)) {
      if (m.topic != "kvx/lab/alarms") continue;
      EXPECT_TRUE(m.retain);
      sets.push_back(m.payload);
    }
    return sets;
  };
  auto second = [&](int s) {
    platform.now_ms = s * 1000;
    TellReport(station, true);
  };
  const std::string none = R"({"alarms":[]})";
  const std::string active =
      R"({"alarms":[{"channel":3,"rule":"NO FLOW","since":"2027-01-01T00:00:00+00:00","acknowledged":false}]})";
  const std::string acknowledged =
      R"({"alarms":[{"channel":3,"rule":"NO FLOW","since":"2027-01-01T00:00:00+00:00","acknowledged":true}]})";

  EXPECT_EQ(alarm_sets(), std::vector<std::string>{none});
  second(0);
  second(1);
  EXPECT_TRUE(alarm_sets().empty());
  second(2);
  EXPECT_EQ(alarm_sets(), std::vector<std::string>{active});
  AcknowledgeAlarms(station.Alarms, 2);
  second(3);
  EXPECT_EQ(alarm_sets(), std::vector<std::string>{acknowledged});
  ch.PV = 5;
  station.Record.name.clear();
  for (int s = 4; s <= 6; ++s) second(s);
  EXPECT_EQ(alarm_sets(), std::vector<std::string>{none});
}

}  // namespace
