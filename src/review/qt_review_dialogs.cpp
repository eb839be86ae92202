// SPDX-License-Identifier: MIT
#include "review/qt_review_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>

namespace {

// Puts the review window's questions to the operator through Qt's modal dialogs. Each call blocks
// until its dialog closes, and cancelling comes back as an empty list, an empty name, false or no
// number. The object holds no state, so QtReviewDialogs can share one instance.
struct QtDialogs : ReviewDialogs {
  QStringList OpenFiles(QWidget* parent, const QString& title, const QString& folder,
                        const QString& filter) override {
    return QFileDialog::getOpenFileNames(parent, title, folder, filter);
  }

  QString SaveFile(QWidget* parent, const QString& title, const QString& suggested,
                   const QString& filter) override {
    // The window asks once for every file it would replace, the event file beside a CSV too.
    return QFileDialog::getSaveFileName(parent, title, suggested, filter, nullptr,
                                        QFileDialog::DontConfirmOverwrite);
  }

  bool Ask(QWidget* parent, const QString& text) override {
    // No is the default button, so a stray Enter declines.
    return QMessageBox::question(parent, kReviewTitle, text, QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::No) == QMessageBox::Yes;
  }

  bool Print(QWidget* parent, QPrinter& printer) override {
    // Accepting only sets up the caller's printer; the caller does the printing.
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
  }

  std::optional<double> Number(QWidget* parent, const QString& label, double value) override {
    bool ok = false;
    const double typed =
        QInputDialog::getDouble(parent, kReviewTitle, label, value, -1e9, 1e9, 0, &ok);
    // `ok` tells a typed 0 from a cancelled box.
    return ok ? std::optional<double>(typed) : std::nullopt;
  }
};

}  // namespace

ReviewDialogs& QtReviewDialogs() {
  static QtDialogs dialogs;
  return dialogs;
}
