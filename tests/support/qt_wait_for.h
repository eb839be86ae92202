// SPDX-License-Identifier: MIT
#pragma once

#include <QDeadlineTimer>
#include <QThread>
#include <functional>

// Waits up to `ms` for `done`, polling: for what another process does, with no event loop to run.
inline bool WaitFor(int ms, const std::function<bool()>& done) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QThread::msleep(20);
  }
  return true;
}
