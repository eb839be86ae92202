// SPDX-License-Identifier: MIT
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <string>

#include "station/program_table.h"

class QLabel;
class QLineEdit;
class QPushButton;

// "Ramps…" of both views: each of a channel's 20 steps with its ramp time in seconds, empty or 0
// for a step that jumps. OK takes the times only when every one reads as Ramps.Set reads it; a bad
// one is named and the dialog stays open. It is modal to its window, and opened without a loop of
// its own, so the window's timers run on under it as under any box.
class QtRampsDialog : public QDialog {
 public:
  // `program` gives each row its step's time and SV beside the entry; `taken` gets the times at OK.
  QtRampsDialog(QWidget* parent, const std::string& title, const ChannelProgram& program,
                const ChannelRamps& ramps, std::function<void(const ChannelRamps&)> taken);

  std::array<QLineEdit*, kStepCount> TXT_RAMP{};
  QLabel* Lab_Refusal = nullptr;  // why OK did not take the times
  QPushButton* BT_OK = nullptr;
  QPushButton* BT_CANCEL = nullptr;

  void BT_OK_Click();

 private:
  std::function<void(const ChannelRamps&)> taken_;
};

// A sequence row's number as its label shows it: "↗3" with the ramp time in the tip for a step with
// a ramp, "3" and no tip otherwise.
void ShowRowNumber(QLabel* label, int row, int32_t ramp_seconds);
