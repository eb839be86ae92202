// SPDX-License-Identifier: MIT
#include "protocol/port_watch.h"

#include <gtest/gtest.h>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

TEST(PortWatch, APortTheOperatorOpenedIsLostWhenItClosesAndBackWhenItOpens) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Record.name = "CH1";  // an open logging run notes the changes
  port.SetCommPort(1);

  // Closed by the operator: never lost.
  EXPECT_EQ(WatchPort(station), PortChange::None);
  EXPECT_EQ(PortLostText(station), "");

  port.Open();
  station.PortWanted = true;
  EXPECT_EQ(WatchPort(station), PortChange::None);
  platform.now_ms = 3'725'000;
  port.SetPortOpen(false);  // the device went away
  EXPECT_EQ(WatchPort(station), PortChange::Lost);
  EXPECT_EQ(WatchPort(station), PortChange::None) << "one change per loss";
  EXPECT_EQ(PortLostText(station), "Controller lost since 10:32:05");
  EXPECT_EQ(station.PortLosses, 1);
  port.Open();
  EXPECT_EQ(WatchPort(station), PortChange::Back);
  EXPECT_EQ(PortLostText(station), "");
  ASSERT_EQ(station.Record.events.size(), 2u);
  EXPECT_EQ(station.Record.events[0].text, "port lost");
  EXPECT_EQ(station.Record.events[1].text, "port back");

  // The operator closes a lost port: it is simply closed.
  port.SetPortOpen(false);
  EXPECT_EQ(WatchPort(station), PortChange::Lost);
  station.PortWanted = false;
  EXPECT_EQ(WatchPort(station), PortChange::None);
  EXPECT_FALSE(station.PortLost);
}

}  // namespace
