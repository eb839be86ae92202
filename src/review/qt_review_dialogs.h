// SPDX-License-Identifier: MIT
#pragma once

#include <QString>
#include <QStringList>
#include <optional>

class QPrinter;
class QWidget;

// The review window's name, in its title and on its boxes.
inline constexpr const char* kReviewTitle = "KVX Run Review";

// The review window's blocking dialogs, behind one interface so a test can answer them.
struct ReviewDialogs {
  virtual ~ReviewDialogs() = default;
  // Files chosen to open, none when cancelled.
  virtual QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                                const QString& filter) = 0;
  // The name to write, empty when cancelled. Replacing a file is asked by the caller.
  virtual QString SaveFile(QWidget* parent, const QString& title, const QString& suggested,
                           const QString& filter) = 0;
  // A question answered Yes (true) or No.
  virtual bool Ask(QWidget* parent, const QString& text) = 0;
  virtual bool Print(QWidget* parent, QPrinter& printer) = 0;
  // A number typed by the operator, none when cancelled.
  virtual std::optional<double> Number(QWidget* parent, const QString& label, double value) = 0;
};

// Qt's file, message, input and print dialogs.
ReviewDialogs& QtReviewDialogs();
