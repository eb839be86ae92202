// SPDX-License-Identifier: MIT
#include "widgets/qt_trace_box.h"

// Keeps the newest trace and marks it stale only when it differs; Apply then sets the text once,
// immediately if visible, otherwise before the show event is passed on.
QtTraceBox::QtTraceBox(QWidget* parent) : QPlainTextEdit(parent) {}

void QtTraceBox::SetTrace(const std::string& trace) {
  if (trace == trace_) return;
  trace_ = trace;
  stale_ = true;
  if (isVisible()) Apply();
}

QString QtTraceBox::Trace() const {
  return QString::fromStdString(trace_).replace("\r\n", "\n");
}

void QtTraceBox::showEvent(QShowEvent* event) {
  Apply();
  QPlainTextEdit::showEvent(event);
}

void QtTraceBox::Apply() {
  if (!stale_) return;
  stale_ = false;
  setPlainText(Trace());
}
