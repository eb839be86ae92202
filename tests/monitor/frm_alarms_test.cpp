// SPDX-License-Identifier: MIT
#include "monitor/frm_alarms.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QMenu>
#include <QTest>
#include <QTimer>
#include <memory>

#include "alarms/alarm_outline.h"
#include "monitor/frm_channel_monitor.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "ui_layout/monitor_layout.h"

namespace {

Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

// Text is smoothed at its edges: a pixel counts when it is clearly red.
int RedPixelsIn(const QImage& image, QRect area) {
  int n = 0;
  for (int y = area.top(); y <= area.bottom(); ++y) {
    for (int x = area.left(); x <= area.right(); ++x) {
      const Rgb c = At(image, x, y);
      n += c.r > 150 && c.g < 100 && c.b < 100;
    }
  }
  return n;
}

class FrmAlarmsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.folder = folder.path;
    station.MODEL_NO = 1;
    port.SetCommPort(1);
    port.Open();
    form = std::make_unique<Frm_Channel_Monitor>(station, "KVX-1000");
    form->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    // Channels 2 and 3 present, both flowing with PV at 0.
    ReportedChannel stuck;
    stuck.flow = true;
    stuck.pv = 0;
    form->Timer1_Timer();
    port.Receive(AllChannelReportOf({std::nullopt, stuck, stuck}));
    form->Timer2_Timer();
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  std::unique_ptr<Frm_Channel_Monitor> form;
};

// An active alarm outlines its panel in red and names the rule below the SUM box; once it ended the
// panel is as before, and a panel whose channel has no rule on is never drawn on.
TEST_F(FrmAlarmsTest, ActiveAlarmOutlinesItsPanelAndEndedOneLeavesNothing) {
  const QImage before = form->Pic_CH[2]->Image().copy();
  const QImage other_before = form->Pic_CH[1]->Image().copy();
  station.Alarms.Rules[2][kNoFlowAlarm].On = true;
  station.Alarms.States[2][kNoFlowAlarm].Active = true;
  form->Data_Refresh();
  const QImage& panel = form->Pic_CH[2]->Image();
  const std::pair<int, int> on_outline[] = {{1, 0}, {2, 140}, {238, 279}, {120, 277}, {237, 2}};
  for (auto [x, y] : on_outline) {
    EXPECT_EQ(At(panel, x, y), kAlarmRed) << x << "," << y;
  }
  EXPECT_GT(RedPixelsIn(panel, QRect(20, 262, 200, 14)), 20) << "the name NO FLOW";
  EXPECT_EQ(form->Pic_CH[1]->Image(), other_before);

  station.Alarms.States[2][kNoFlowAlarm].Active = false;
  form->Data_Refresh();
  EXPECT_EQ(form->Pic_CH[2]->Image(), before);
}

// A click on the outline acknowledges the channel's alarms; a click inside the panel does not.
TEST_F(FrmAlarmsTest, AClickOnTheOutlineAcknowledges) {
  station.Alarms.Rules[2][kNoFlowAlarm].On = true;
  station.Alarms.States[2][kNoFlowAlarm].Active = true;
  form->Data_Refresh();
  QTest::mouseClick(form->Pic_CH[2], Qt::LeftButton, {}, QPoint(120, 140));
  EXPECT_FALSE(station.Alarms.States[2][kNoFlowAlarm].Acknowledged);
  QTest::mouseClick(form->Pic_CH[2], Qt::LeftButton, {}, QPoint(1, 200));
  EXPECT_TRUE(station.Alarms.States[2][kNoFlowAlarm].Acknowledged);
  EXPECT_TRUE(station.Alarms.States[2][kNoFlowAlarm].Active);
}

// The panel's context menu opens the channel's "Alarms" dialog, and nothing goes to the
// controller on the way.
TEST_F(FrmAlarmsTest, ContextMenuOfAPanelOpensTheChannelsDialog) {
  int opened = -1;
  form->OpenAlarms = [&](int channel) { opened = channel; };
  const size_t sent = port.sent.size();
  QTimer::singleShot(100, [] {
    QWidget* menu = QApplication::activePopupWidget();
    ASSERT_NE(menu, nullptr);
    QTest::keyClick(menu, Qt::Key_Down);
    QTest::keyClick(menu, Qt::Key_Return);
  });
  const QPoint at(120, 270);
  QContextMenuEvent event(QContextMenuEvent::Mouse, at, form->Pic_CH[5]->mapToGlobal(at));
  QApplication::sendEvent(form->Pic_CH[5], &event);
  EXPECT_EQ(opened, 5);
  EXPECT_EQ(port.sent.size(), sent);
}

// OK takes the rules as ticked and typed, Cancel leaves them; Acknowledge takes effect at once.
TEST_F(FrmAlarmsTest, DialogEditsTheChannelsRulesAndAcknowledges) {
  station.Alarms.States[3][kDeviationAlarm].Active = true;
  {
    Frm_Alarms dialog(station, 3);
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "Alarms");
    EXPECT_EQ(dialog.Label_CH->text(), "Channel - 4");
    EXPECT_EQ(dialog.Lab_State[kDeviationAlarm]->text(), "active");
    EXPECT_EQ(dialog.Lab_State[kNoFlowAlarm]->text(), "");
    QTest::mouseClick(dialog.BT_Acknowledge, Qt::LeftButton);
    EXPECT_TRUE(station.Alarms.States[3][kDeviationAlarm].Acknowledged);
    EXPECT_EQ(dialog.Lab_State[kDeviationAlarm]->text(), "acknowledged");

    QTest::mouseClick(dialog.Check_Rule[kNoFlowAlarm], Qt::LeftButton, {}, QPoint(5, 5));
    dialog.Text_Hold[kNoFlowAlarm]->selectAll();
    QTest::keyClicks(dialog.Text_Hold[kNoFlowAlarm], "30");
    dialog.Text_Level[kTotalAlarm]->selectAll();
    QTest::keyClicks(dialog.Text_Level[kTotalAlarm], "125000");
    QTest::mouseClick(dialog.Check_Tone, Qt::LeftButton, {}, QPoint(5, 5));
    QTest::mouseClick(dialog.BT_Cancel, Qt::LeftButton);
    EXPECT_EQ(dialog.result(), QDialog::Rejected);
  }
  EXPECT_FALSE(station.Alarms.Rules[3][kNoFlowAlarm].On);
  EXPECT_FALSE(station.Alarms.Tone);

  Frm_Alarms dialog(station, 3);
  dialog.show();
  EXPECT_FALSE(dialog.Check_Rule[kNoFlowAlarm]->isChecked());
  EXPECT_EQ(dialog.Text_Level[kNoFlowAlarm]->value(), 5);
  EXPECT_EQ(dialog.Text_Hold[kNoFlowAlarm]->value(), 10);
  QTest::mouseClick(dialog.Check_Rule[kNoFlowAlarm], Qt::LeftButton, {}, QPoint(5, 5));
  dialog.Text_Hold[kNoFlowAlarm]->selectAll();
  QTest::keyClicks(dialog.Text_Hold[kNoFlowAlarm], "30");
  QTest::mouseClick(dialog.Check_Tone, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(dialog.BT_OK, Qt::LeftButton);
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  const AlarmRule& rule = station.Alarms.Rules[3][kNoFlowAlarm];
  EXPECT_TRUE(rule.On);
  EXPECT_EQ(rule.Level, 5);
  EXPECT_EQ(rule.HoldSeconds, 30);
  EXPECT_TRUE(station.Alarms.Tone);
  EXPECT_FALSE(station.Alarms.Rules[2][kNoFlowAlarm].On) << "other channels keep theirs";
}

}  // namespace
