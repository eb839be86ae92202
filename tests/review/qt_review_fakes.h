// SPDX-License-Identifier: MIT
#pragma once

#include <QPrinter>
#include <QSettings>
#include <functional>
#include <optional>
#include <vector>

#include "review/qt_review_dialogs.h"
#include "support/temp_folder.h"

// The review window's settings in a folder of the test's own, never the user's.
struct ReviewSettings {
  TempFolder folder;
  ReviewSettings() {
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope,
                       QString::fromStdString(folder.path.string()));
  }
};

// Answers the window's dialogs as the test says and keeps what they were shown.
struct FakeReviewDialogs : ReviewDialogs {
  QStringList open;
  QString save;
  bool answer = true;
  std::optional<double> number;
  // Where a print goes; false cancels the print dialog.
  std::function<bool(QPrinter&)> print = [](QPrinter&) { return false; };

  std::vector<QString> folders;    // where each file dialog started
  std::vector<QString> suggested;  // the names the save dialogs suggested
  std::vector<QString> questions;

  QStringList OpenFiles(QWidget*, const QString&, const QString& folder, const QString&) override {
    folders.push_back(folder);
    return open;
  }
  QString SaveFile(QWidget*, const QString&, const QString& name, const QString&) override {
    suggested.push_back(name);
    return save;
  }
  bool Ask(QWidget*, const QString& text) override {
    questions.push_back(text);
    return answer;
  }
  bool Print(QWidget*, QPrinter& printer) override { return print(printer); }
  std::optional<double> Number(QWidget*, const QString&, double) override { return number; }
};
