// SPDX-License-Identifier: MIT
#include "widgets/qt_ramps_dialog.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "common/number_text.h"
#include "storage/ramps_file.h"
#include "values/value_formats.h"
#include "widgets/qt_control_content.h"

namespace {

// Builds the dialog that edits one channel's ramp times, and labels sequence rows that carry a
// ramp. The constructor lays out one row per step and fills the entries from the ramps given to
// it. OK reads the entries back into a fresh table, which reaches the caller's callback only after
// the last row has passed. Cancel closes the dialog without calling it.
const QString kRampMark = QString::fromUtf8("\u2197");

QString StepText(const SequenceStep& step) {
  // Hours, minutes and seconds become one count: 1, 2 and 5 give 3725, shown as "1:02:05".
  const int32_t seconds = int32_t{step.HH} * 3600 + int32_t{step.MM} * 60 + int32_t{step.SS};
  return QString::fromStdString(FormatHMS(seconds) + "   SV " + NumberText(step.SV) +
                                (step.FL.empty() ? "" : " " + step.FL));
}

}  // namespace

void ShowRowNumber(QLabel* label, int row, int32_t ramp_seconds) {
  ShowText(label, (ramp_seconds > 0 ? kRampMark : QString()) + QString::number(row + 1));
  // Rows count from 0. Setting an empty tip clears the one an earlier ramp left on the label.
  label->setToolTip(ramp_seconds > 0 ? QString("Ramp of %1 s").arg(ramp_seconds) : QString());
}

QtRampsDialog::QtRampsDialog(QWidget* parent, const std::string& title,
                             const ChannelProgram& program, const ChannelRamps& ramps,
                             std::function<void(const ChannelRamps&)> taken)
    : QDialog(parent), taken_(std::move(taken)) {
  setWindowTitle(QString::fromStdString(title));
  setWindowModality(Qt::WindowModal);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(new QLabel(
      "Ramp time of each step in seconds (0 to 86400); empty or 0: the step jumps to its SV.",
      this));
  auto* grid = new QGridLayout;
  for (int s = 0; s < kStepCount; ++s) {
    grid->addWidget(new QLabel(QString("Step %1").arg(s + 1), this), s, 0);
    grid->addWidget(new QLabel(StepText(program[s]), this), s, 1);
    TXT_RAMP[s] = new QLineEdit(this);
    // Five characters are enough for the largest time, 86400.
    TXT_RAMP[s]->setMaxLength(5);
    TXT_RAMP[s]->setFixedWidth(60);
    // A zero ramp leaves its entry empty, which OK reads back as 0.
    if (ramps[s] > 0) TXT_RAMP[s]->setText(QString::number(ramps[s]));
    grid->addWidget(TXT_RAMP[s], s, 2);
    grid->addWidget(new QLabel("s", this), s, 3);
  }
  layout->addLayout(grid);
  Lab_Refusal = new QLabel(this);
  Lab_Refusal->setStyleSheet("color: rgb(200, 0, 0)");
  layout->addWidget(Lab_Refusal);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  BT_OK = new QPushButton("OK", this);
  BT_CANCEL = new QPushButton("Cancel", this);
  BT_OK->setDefault(true);
  buttons->addWidget(BT_OK);
  buttons->addWidget(BT_CANCEL);
  layout->addLayout(buttons);
  connect(BT_OK, &QPushButton::clicked, this, [this] { BT_OK_Click(); });
  connect(BT_CANCEL, &QPushButton::clicked, this, &QDialog::reject);
}

void QtRampsDialog::BT_OK_Click() {
  // Starts at all zeros, so a row skipped as empty means no ramp.
  ChannelRamps read{};
  for (int s = 0; s < kStepCount; ++s) {
    const std::string text = TXT_RAMP[s]->text().trimmed().toStdString();
    if (text.empty()) continue;
    const auto seconds = ReadRampSeconds(text);
    if (!seconds) {
      Lab_Refusal->setText(QString("Step %1: \"%2\" is no whole number of seconds from 0 to %3")
                               .arg(s + 1)
                               .arg(QString::fromStdString(text))
                               .arg(kMaxRampSeconds));
      TXT_RAMP[s]->setFocus();
      // Stops at the first bad entry, before the callback, so the caller never gets part of a
      // table.
      return;
    }
    read[s] = *seconds;
  }
  // The callback must be set; it runs while the dialog is still open.
  taken_(read);
  accept();
}
