// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QTest>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "alarms/alarm_follower.h"
#include "alarms/alarm_outline.h"
#include "app/qt_platform.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "support/qt_recording_platform.h"
#include "support/qt_sim_process.h"
#include "support/qt_station_on_sim.h"
#include "ui_layout/monitor_layout.h"

namespace {

namespace fs = std::filesystem;

// Three seconds: the monitor's two-second polls meet it at the second poll, whatever the phase.
constexpr int kHoldSeconds = 3;
constexpr int kChannel = 2;  // channel 3 of the demo plant: 500 sccm full scale, SV 200, flow off

Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

std::vector<std::string> Lines(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

QRect Rect(const ControlRect& r) {
  return {r.left, r.top, r.width, r.height};
}

// The station as main() wires it, against kvx-sim with channel 3's plant stuck: once its flow is
// on, PV stays at 0 while SV stays at 200. The no-flow rule of channel 3 is on with a 3 s hold.
class AlarmLinkTest : public ::testing::TestWithParam<int>, protected StationOnSim {
 protected:
  void SetUp() override {
    ASSERT_TRUE(StartSim(GetParam(), {"--stuck-channel", "3"})) << sim.failure;
    station->Alarms.Rules[kChannel][kNoFlowAlarm] = {true, 5, kHoldSeconds};
    clock.start();
    // Told first of each report: when the condition was first met.
    station->ReportFollowers.push_back([this](bool fresh) {
      const AlarmRule& rule = station->Alarms.Rules[kChannel][kNoFlowAlarm];
      if (fresh && condition_at < 0 &&
          AlarmCondition(rule, kNoFlowAlarm, station->Channels[kChannel])) {
        condition_at = clock.elapsed();
      }
    });
    FollowAlarms(*station, [this](const AlarmChange& change) {
      (change.started ? started_at : ended_at) = clock.elapsed();
    });
    ASSERT_TRUE(ShowMonitor());
    ASSERT_TRUE(WaitFor([&] { return monitor->Text_PV[kChannel]->text() == "0."; }, 5000));
  }

  // From the first report that met the condition to the start: the hold, at most 2 s more.
  void ExpectStartWithinHoldPlusTwo() {
    ASSERT_GE(condition_at, 0);
    const qint64 took = started_at - condition_at;
    // The clock counts whole seconds of the local time: a second boundary may fall either way.
    EXPECT_GE(took, (kHoldSeconds - 1) * 1000);
    EXPECT_LE(took, (kHoldSeconds + 2) * 1000);
  }

  QElapsedTimer clock;
  qint64 condition_at = -1;
  qint64 started_at = -1;
  qint64 ended_at = -1;
};

// The monitor alone: the stuck channel raises no flow within the hold + 2 s, its panel is outlined
// and named in red, the status line counts it, and every control of the window stays where the
// layout puts it (the screenshot is kept as monitor_alarm_model0.png and
// monitor_alarm_model1.png in the working folder).
TEST_P(AlarmLinkTest, MonitorShowsNoFlowWithinHoldPlusTwoSecondsWithoutMovingAControl) {
  if (HasFatalFailure()) return;
  QTest::mouseClick(monitor->Label_LED4[kChannel], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(WaitFor([&] { return started_at >= 0; }, (kHoldSeconds + 8) * 1000));
  ExpectStartWithinHoldPlusTwo();
  EXPECT_EQ(station->AlarmStatus, "1 alarm active");
  ASSERT_TRUE(
      WaitFor([&] { return At(monitor->Pic_CH[kChannel]->Image(), 1, 1) == kAlarmRed; }, 3000));

  const QImage shot = monitor->grab().toImage();
  const std::string name = "monitor_alarm_model" + std::to_string(GetParam()) + ".png";
  shot.save(QString::fromStdString((fs::current_path() / name).string()));
  const MonitorWindowLayout window = LayoutMonitorWindow(monitor->width(), kMonitorPanelWidth);
  const MonitorPanelLayout panel = LayoutMonitorPanel(kMonitorPanelWidth);
  const QRect outlined = Rect(window.Pic_CH[kChannel]);
  EXPECT_EQ(At(shot, outlined.left() + 1, outlined.top() + 1), kAlarmRed);
  EXPECT_EQ(At(shot, outlined.right() - 1, outlined.bottom() - 1), kAlarmRed);
  EXPECT_NE(At(shot, Rect(window.Pic_CH[1]).left() + 1, Rect(window.Pic_CH[1]).top() + 1),
            kAlarmRed);

  EXPECT_EQ(monitor->Image1->geometry(), Rect(window.Image1));
  EXPECT_EQ(monitor->Label1[0]->geometry(), Rect(window.Label1_Model));
  EXPECT_EQ(monitor->Label1[1]->geometry(), Rect(window.Label1_Title));
  EXPECT_EQ(monitor->BTBOX[1]->geometry(), Rect(window.BTBOX_History));
  const QRect name_strip(20, 262, 200, kAlarmNameHeight);
  for (int i = 0; i < kChannelCount; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(monitor->Pic_CH[i]->geometry(), Rect(window.Pic_CH[i]));
    EXPECT_EQ(monitor->Label_CH[i]->geometry(), Rect(window.Label_CH[i]));
    const std::pair<QWidget*, ControlRect> controls[] = {
        {monitor->Label_LED1[i], panel.Label_LED1},
        {monitor->Label_LED2[i], panel.Label_LED2},
        {monitor->Label_LED3[i], panel.Label_LED3},
        {monitor->Label_LED4[i], panel.Label_LED4},
        {monitor->Pic_PV[i], panel.Pic_PV},
        {monitor->Label_PV[i], panel.Label_PV},
        {monitor->Pic_SV[i], panel.Pic_SV},
        {monitor->Label_SV[i], panel.Label_SV},
        {monitor->Lab_Unit[i], panel.Lab_Unit},
        {monitor->Pic_FV[i], panel.Pic_FV},
        {monitor->Label_FV[i], panel.Label_FV},
        {monitor->Pic_SUM[i], panel.Pic_SUM},
        {monitor->Label_SUM[i], panel.Label_SUM},
        {monitor->Label_Sum_Time[i], panel.Label_Sum_Time},
        {monitor->IMG_BT_RESET[i], panel.IMG_BT_RESET},
        {monitor->IMG_BT_STOP[i], panel.IMG_BT_STOP},
        {monitor->IMG_BT_PLAY[i], panel.IMG_BT_PLAY},
    };
    for (const auto& [control, place] : controls) {
      EXPECT_EQ(control->geometry(), Rect(place)) << control->objectName().toStdString();
      // The alarm's name is drawn where no control of the panel is.
      EXPECT_FALSE(Rect(place).intersects(name_strip)) << place.left << "," << place.top;
    }
    EXPECT_EQ(monitor->Text_PV[i]->geometry(), Rect(ValueBoxInFrame(panel.Pic_PV)));
    EXPECT_EQ(monitor->Text_SUM[i]->geometry(), Rect(ValueBoxInFrame(panel.Pic_SUM)));
  }
}

// The Single Channel View logs the stuck channel: no flow starts within the hold + 2 s, outlined
// on its status panel and on the monitor it keeps mirrored; the flow switched off by the channel's
// program ends it after the hold, and the saved run's event file holds both lines.
TEST_P(AlarmLinkTest, ChannelViewLogsNoFlowStartAndEndIntoTheEventFile) {
  if (HasFatalFailure()) return;
  const auto step = [](int16_t seconds, double sv, const char* flow) {
    SequenceStep s;
    s.SS = seconds;
    s.SV = sv;
    s.FL = flow;
    return s;
  };
  station->Programs[kChannel][0] = step(12, 200, "ON");
  station->Programs[kChannel][1] = step(30, 0, "OFF");
  QTest::mouseClick(monitor->Text_PV[kChannel], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);

  ASSERT_TRUE(WaitFor([&] { return started_at >= 0; }, (kHoldSeconds + 10) * 1000));
  ExpectStartWithinHoldPlusTwo();
  EXPECT_EQ(At(view->Pic_Status->Image(), 1, 1), kAlarmRed);
  ASSERT_TRUE(
      WaitFor([&] { return At(monitor->Pic_CH[kChannel]->Image(), 1, 1) == kAlarmRed; }, 3000))
      << "the monitor mirrors it while the view logs";

  ASSERT_TRUE(WaitFor([&] { return ended_at >= 0; }, 25000));
  EXPECT_EQ(station->AlarmStatus, "");
  EXPECT_TRUE(WaitFor([&] { return At(view->Pic_Status->Image(), 1, 1) != kAlarmRed; }, 300));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(WaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));
  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  const fs::path file = sim.Folder() / "DATA" / std::to_string(platform->Now().year) /
                        ("[CH3]" + station->Logging.StartStamp + ".CSV");
  const std::vector<std::string> events = Lines(EventFilePath(file));
  int starts = 0, ends = 0;
  for (const std::string& e : events) {
    starts += e.find(",alarm start CH3 NO FLOW\r") != std::string::npos;
    ends += e.find(",alarm end CH3 NO FLOW\r") != std::string::npos;
  }
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, AlarmLinkTest, ::testing::Values(0, 1));

}  // namespace
