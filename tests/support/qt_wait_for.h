// SPDX-License-Identifier: MIT
#pragma once

#include <QDeadlineTimer>
#include <QTest>

// Runs the event loop until `done` holds or `ms` have passed; true when it holds. `done` is asked
// first, so a condition that holds already lets no event run.
template <typename Done>
bool WaitFor(Done done, int ms) {
  const QDeadlineTimer deadline(ms);
  while (!done()) {
    if (deadline.hasExpired()) return false;
    QTest::qWait(20);
  }
  return true;
}
