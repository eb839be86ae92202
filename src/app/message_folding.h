// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <string>

// At most one message box is up at a time across the station. A box runs its own event loop, so
// timers go on underneath it and may fail again; such a message is folded instead of opening a box
// over the box: it goes to the trace with its count, and once the box is closed the next box shows
// the latest folded message and says how many were folded.
struct MessageFolding {
  bool box_up = false;
  int folded = 0;
  std::string latest;
};

// Shows `text` through `show_box`, which returns when the operator has closed the box, or folds it
// when a box is up already; `trace` takes one line per folded message.
void ShowFolded(MessageFolding& folding, const std::string& text,
                const std::function<void(const std::string&)>& show_box,
                const std::function<void(const std::string&)>& trace);
