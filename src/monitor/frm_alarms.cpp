// SPDX-License-Identifier: MIT
#include "monitor/frm_alarms.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "alarms/alarm_evaluation.h"
#include "station/station.h"
#include "widgets/qt_window_title.h"

namespace {

// Indexed by the same rule number as Alarms.Rules and Alarms.States, so the order must match
// theirs; with fewer texts than kAlarmRuleCount the array still compiles, and the last captions
// are null.
constexpr const char* kRuleTexts[kAlarmRuleCount] = {
    "Deviation: |PV - SV| above", "No flow: PV below (SV above it)",
    "Unasked flow: PV above (flow off or SV 0)", "Totalizer above"};

// Enough decimals to show `level` as the file holds it (2.55 is no 2.5), and at least `fewest`.
int DecimalsFor(double level, int fewest) {
  // Tries each count until the printed text reads back as the same double. From 1, the level 2.55
  // fails with one decimal and matches with two, so the result is 2. At 6 the search stops, match
  // or not.
  int decimals = fewest;
  while (decimals < 6 && QString::number(level, 'f', decimals).toDouble() != level) ++decimals;
  return decimals;
}

}  // namespace

Frm_Alarms::Frm_Alarms(Station& station, int channel, QWidget* parent)
    : QDialog(parent), station(station), Channel(channel) {
  SetStationTitle(this, station, "Alarms");
  auto* grid = new QGridLayout;
  Label_CH = new QLabel(QString("Channel - %1").arg(channel + 1));
  grid->addWidget(Label_CH, 0, 0);
  grid->addWidget(new QLabel("Level"), 0, 1);
  grid->addWidget(new QLabel("Hold"), 0, 2);
  for (int r = 0; r < kAlarmRuleCount; ++r) {
    const AlarmRule& rule = station.Alarms.Rules[channel][r];
    Check_Rule[r] = new QCheckBox(kRuleTexts[r]);
    Check_Rule[r]->setChecked(rule.On);
    Text_Level[r] = new QDoubleSpinBox;
    if (r == kTotalAlarm) {
      // Decimals and range must be set before setValue further down: the spin box rounds a value
      // to its decimals and clamps it to its range at the moment it is set.
      Text_Level[r]->setDecimals(DecimalsFor(rule.Level, 0));
      Text_Level[r]->setRange(0, 1e12);
    } else {
      Text_Level[r]->setDecimals(DecimalsFor(rule.Level, 1));
      Text_Level[r]->setRange(0, 100);
      Text_Level[r]->setSuffix(" % FS");
    }
    Text_Level[r]->setValue(rule.Level);
    // Read back from the box, not copied from the rule, because the box may have rounded or
    // clamped it. BT_OK_Click compares with this to tell an edited level from an untouched one.
    shown_levels_[r] = Text_Level[r]->value();
    Text_Hold[r] = new QSpinBox;
    Text_Hold[r]->setRange(0, kMaxAlarmHoldSeconds);
    Text_Hold[r]->setSuffix(" s");
    Text_Hold[r]->setValue(rule.HoldSeconds);
    Lab_State[r] = new QLabel;
    grid->addWidget(Check_Rule[r], r + 1, 0);
    grid->addWidget(Text_Level[r], r + 1, 1);
    grid->addWidget(Text_Hold[r], r + 1, 2);
    grid->addWidget(Lab_State[r], r + 1, 3);
  }
  Check_Tone = new QCheckBox("Repeat a tone until an alarm is acknowledged");
  Check_Tone->setChecked(station.Alarms.Tone);

  BT_Acknowledge = new QPushButton("Acknowledge");
  BT_OK = new QPushButton("OK");
  BT_Cancel = new QPushButton("Cancel");
  BT_OK->setDefault(true);
  // Acknowledging acts on the station at once and leaves the dialog open, so Cancel afterwards
  // does not undo it.
  connect(BT_Acknowledge, &QPushButton::clicked, this, [this] { BT_Acknowledge_Click(); });
  connect(BT_OK, &QPushButton::clicked, this, [this] { BT_OK_Click(); });
  connect(BT_Cancel, &QPushButton::clicked, this, &QDialog::reject);
  auto* buttons = new QHBoxLayout;
  buttons->addWidget(BT_Acknowledge);
  buttons->addStretch();
  buttons->addWidget(BT_OK);
  buttons->addWidget(BT_Cancel);

  auto* column = new QVBoxLayout(this);
  column->addLayout(grid);
  column->addWidget(Check_Tone);
  column->addLayout(buttons);
  ShowStates();
}

void Frm_Alarms::ShowStates() {
  for (int r = 0; r < kAlarmRuleCount; ++r) {
    const AlarmState& state = station.Alarms.States[Channel][r];
    // Active is tested first, so an Acknowledged flag on an alarm that is not active shows
    // nothing.
    Lab_State[r]->setText(!state.Active ? "" : state.Acknowledged ? "acknowledged" : "active");
    Lab_State[r]->setStyleSheet(state.Active ? "color: rgb(230, 0, 0)" : "");
  }
  // kAlarmRuleCount, one past the last rule index, stands for no alarm to show, and then the
  // button is greyed.
  BT_Acknowledge->setEnabled(ShownAlarm(station.Alarms.States[Channel]) != kAlarmRuleCount);
}

void Frm_Alarms::BT_Acknowledge_Click() {
  AcknowledgeAlarms(station.Alarms, Channel);
  ShowStates();
}

void Frm_Alarms::BT_OK_Click() {
  for (int r = 0; r < kAlarmRuleCount; ++r) {
    AlarmRule& rule = station.Alarms.Rules[Channel][r];
    rule.On = Check_Rule[r]->isChecked();
    // The box rounds what it shows: a level left as it was keeps the file's value exactly.
    if (Text_Level[r]->value() != shown_levels_[r]) rule.Level = Text_Level[r]->value();
    rule.HoldSeconds = Text_Hold[r]->value();
  }
  // All settings are in the station before accept() closes the dialog, so a caller that sees it
  // accepted can store them.
  station.Alarms.Tone = Check_Tone->isChecked();
  accept();
}
