// SPDX-License-Identifier: MIT
#pragma once

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "app/qt_platform.h"

// The Qt platform with its files in a test's folder: real message boxes, real waits, the wall
// clock.
class FolderQtPlatform : public QtPlatform {
 public:
  explicit FolderQtPlatform(std::filesystem::path folder) : folder_(std::move(folder)) {}
  std::filesystem::path ProgramFolder() override { return folder_; }

 private:
  std::filesystem::path folder_;
};

// An operator who looks at the screen every 10 ms: at the first sight of a message box `seen` runs,
// and the box is left up for `hold_ms` before OK is pressed (or `press`, where the box has it).
// `texts` keeps what each box closed said, `boxes` counts them.
class BoxWatch {
 public:
  BoxWatch(int hold_ms, std::function<void()> seen) : hold_ms_(hold_ms), seen_(std::move(seen)) {
    QObject::connect(&glance_, &QTimer::timeout, [this] { Glance(); });
    glance_.start(10);
  }

  int boxes = 0;
  std::vector<std::string> texts;
  QMessageBox::StandardButton press = QMessageBox::Ok;

 private:
  void Glance() {
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (box == nullptr) return;
    if (up_ms_ == 0 && seen_) seen_();
    up_ms_ += 10;
    if (up_ms_ < hold_ms_) return;
    up_ms_ = 0;
    ++boxes;
    texts.push_back(box->text().toStdString());
    // A question's answer is the button clicked, not the dialog's result.
    if (QAbstractButton* button = box->button(press); press != QMessageBox::Ok && button) {
      button->click();
    } else {
      box->done(QMessageBox::Ok);
    }
  }

  QTimer glance_;
  int hold_ms_;
  int up_ms_ = 0;
  std::function<void()> seen_;
};
