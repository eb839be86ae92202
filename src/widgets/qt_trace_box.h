// SPDX-License-Identifier: MIT
#pragma once

#include <QPlainTextEdit>
#include <string>

// A trace box that nobody may ever show: laying out a trace costs more than the rest of an idle
// poll, so a hidden box keeps the newest trace and lays it out only when it is shown.
class QtTraceBox : public QPlainTextEdit {
  Q_OBJECT
  // What the box holds, laid out or not, for tools that look at a running station from outside.
  Q_PROPERTY(QString trace READ Trace)

 public:
  explicit QtTraceBox(QWidget* parent);

  // CR LF line breaks are shown as the box's own.
  void SetTrace(const std::string& trace);
  QString Trace() const;

 protected:
  void showEvent(QShowEvent* event) override;

 private:
  void Apply();

  std::string trace_;
  bool stale_ = false;
};
