// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>
#include <QDialog>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <array>

#include "station/alarm_board.h"

struct Station;

// The "Alarms" dialog of one channel: its rules switched on and off with their levels and hold
// times, the repeating tone, and the acknowledgement of its active alarms. OK puts the rules into
// the station, a level the operator did not change as it was; the caller keeps them in Alarms.Set.
// Nothing here reaches the controller.
class Frm_Alarms : public QDialog {
  Q_OBJECT
 public:
  Frm_Alarms(Station& station, int channel, QWidget* parent = nullptr);

  void BT_Acknowledge_Click();
  void BT_OK_Click();
  // Shows where each rule's alarm stands: "active", "acknowledged" or nothing.
  void ShowStates();

  Station& station;
  int Channel;

  QLabel* Label_CH;
  std::array<QCheckBox*, kAlarmRuleCount> Check_Rule{};
  std::array<QDoubleSpinBox*, kAlarmRuleCount> Text_Level{};
  std::array<QSpinBox*, kAlarmRuleCount> Text_Hold{};
  std::array<QLabel*, kAlarmRuleCount> Lab_State{};
  QCheckBox* Check_Tone;
  QPushButton* BT_Acknowledge;
  QPushButton* BT_OK;
  QPushButton* BT_Cancel;

 private:
  std::array<double, kAlarmRuleCount> shown_levels_{};  // as the level boxes first showed them
};
