// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QPointer>
#include <QTest>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "app/qt_platform.h"
#include "app/qt_publishing.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_broker_process.h"
#include "support/qt_recording_platform.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"

namespace {

namespace fs = std::filesystem;

// The sample numbers of channel 3's state messages, in the order heard; -1 for none.
std::vector<int> SamplesOfChannel3(SubscriberProcess& subscriber) {
  std::vector<int> samples;
  for (const std::string& line : subscriber.Lines()) {
    if (!line.starts_with("kvx/bay/ch3/state ")) continue;
    const std::size_t at = line.find("\"sample\":");
    samples.push_back(at == std::string::npos ? -1 : std::stoi(line.substr(at + 9)));
  }
  return samples;
}

// The texts of the events heard on the station's events topic, in order.
std::vector<std::string> EventTexts(SubscriberProcess& subscriber) {
  std::vector<std::string> texts;
  for (const std::string& line : subscriber.Lines()) {
    if (!line.starts_with("kvx/bay/events ")) continue;
    const std::size_t at = line.find("\"text\":\"");
    if (at != std::string::npos) texts.push_back(line.substr(at + 8, line.rfind('"') - at - 8));
  }
  return texts;
}

// The station's windows as main() wires them, publishing as Publish.Set asks: the monitor's polls
// go out without a sample number, the Single Channel View's logging seconds with theirs, in order.
TEST(StationPublish, TheWindowsReportsReachTheBroker) {
  BrokerProcess broker;
  ASSERT_TRUE(broker.Start()) << broker.failure;
  SubscriberProcess subscriber;
  ASSERT_TRUE(subscriber.Start(broker));
  SimProcess sim;
  ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
  std::ofstream(sim.Folder() / "Publish.Set")
      << "BROKER_URL=" << broker.Url() << "\r\nSTATION_ID=bay\r\n";

  RecordingPlatform platform(sim.Folder());
  QtSerialPort port(sim.Folder());
  Station station(port, platform);
  station.MODEL_NO = 1;
  port.SetCommPort(1);
  port.SetSettings(" 9600,n,8,1");
  port.SetPortOpen(true);
  QtPublishing publishing(station);
  Frm_Channel_Monitor monitor(station, "KVX-1000");
  ChannelViewState view_state;
  QPointer<Frm_Channel_View> view;
  monitor.OpenChannelView = [&](int) {
    view = new Frm_Channel_View(station, view_state, monitor);
    view->show();
  };
  monitor.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&monitor));

  ASSERT_TRUE(WaitFor([&] { return !SamplesOfChannel3(subscriber).empty(); }, 8000));
  EXPECT_EQ(SamplesOfChannel3(subscriber).front(), -1);

  QTest::mouseClick(monitor.Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return station.Logging.SampleCount >= 5; }, 10000));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));
  const int32_t samples = station.Logging.SampleCount;

  std::vector<int> logged;
  ASSERT_TRUE(WaitFor(
      [&] {
        logged.clear();
        for (int s : SamplesOfChannel3(subscriber)) {
          if (s >= 0) logged.push_back(s);
        }
        return logged.size() >= static_cast<std::size_t>(samples);
      },
      5000));
  std::vector<int> expected;
  for (int n = 0; n < samples; ++n) expected.push_back(n);
  EXPECT_EQ(logged, expected);
  // Every event the run notes reaches the broker, in order: the window's start and stop, the run's
  // description, and whatever else the seconds brought (the monitor mirrors each of the view's
  // reports and brings one more channel into SAFE each time, on either side of the stop; a
  // machine under load may leave a second without a report).
  const auto noted = [&] {
    std::vector<std::string> texts;
    for (const LogEvent& event : station.Record.events) texts.push_back(event.text);
    return texts;
  };
  ASSERT_TRUE(WaitFor([&] { return EventTexts(subscriber) == noted(); }, 5000))
      << ::testing::PrintToString(EventTexts(subscriber)) << "\n"
      << ::testing::PrintToString(noted());
  const std::vector<std::string> events = EventTexts(subscriber);
  EXPECT_EQ(events.front(), "logging start");
  EXPECT_EQ(std::count(events.begin(), events.end(), "logging start"), 1);
  EXPECT_EQ(std::count(events.begin(), events.end(), "logging stop"), 1);
  EXPECT_TRUE(std::any_of(events.begin(), events.end(), [](const std::string& event) {
    return event.starts_with("run model=KVX-1000 ");
  }));
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(station.PublishStatus, "Publishing to 127.0.0.1:" + std::to_string(broker.Port()));
  delete view.data();
  port.SetPortOpen(false);
}

}  // namespace
