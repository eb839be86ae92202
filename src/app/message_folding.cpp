// SPDX-License-Identifier: MIT
#include "app/message_folding.h"

#include "common/messages.h"

namespace {

// A message's line breaks, for a one-line trace entry.
std::string OneLine(const std::string& text) {
  std::string line;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Both characters of a CR LF pair are consumed here, the second by the extra step of i; a lone
    // CR or LF is copied unchanged.
    if (text.compare(i, kCrLf.size(), kCrLf) == 0) {
      line += " / ";
      ++i;
    } else {
      line += text[i];
    }
  }
  return line;
}

std::string FoldedNote(int folded) {
  return std::to_string(folded) + (folded == 1 ? " message" : " messages") +
         " came while the last box was up; this is the latest.";
}

}  // namespace

void ShowFolded(MessageFolding& folding, const std::string& text,
                const std::function<void(const std::string&)>& show_box,
                const std::function<void(const std::string&)>& trace) {
  // Reached from inside show_box below, whose event loop lets timers call in again; the text and
  // count left here are picked up by the outer call's loop.
  if (folding.box_up) {
    ++folding.folded;
    folding.latest = text;
    trace("(folded " + std::to_string(folding.folded) + ") " + OneLine(text));
    return;
  }
  std::string shown = text;
  for (;;) {
    folding.box_up = true;
    try {
      show_box(shown);
    } catch (...) {
      // Without this reset a box that throws would leave every later message folded and unseen.
      folding.box_up = false;
      throw;
    }
    folding.box_up = false;
    if (folding.folded == 0) return;
    shown = folding.latest;
    shown.append(kCrLf).append(kCrLf).append("(" + FoldedNote(folding.folded) + ")");
    // Cleared before the next box opens, so messages arriving under that one count from 1 again.
    folding.folded = 0;
    folding.latest.clear();
  }
}
