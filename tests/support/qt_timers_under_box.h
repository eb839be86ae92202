// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "support/test_platform.h"
#include "widgets/qt_window_timer.h"

// The fake message box runs no event loop, so a timer left running under a real box would go
// unseen: every box shown from now on checks that none of `timers` can tick under it, and counts
// itself in `boxes`.
inline void ExpectTimersStoppedAtEveryBox(TestPlatform& platform,
                                          std::initializer_list<const WindowTimer*> timers,
                                          int& boxes) {
  platform.on_message = [watched = std::vector<const WindowTimer*>(timers), &boxes] {
    ++boxes;
    for (std::size_t k = 0; k < watched.size(); ++k) {
      EXPECT_FALSE(watched[k]->Running()) << "timer " << k << " runs under the box";
    }
  };
}
