// SPDX-License-Identifier: MIT
#include "app/message_folding.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

const char* const kNote1 =
    "\r\n\r\n(1 message came while the last box was up; this is the latest.)";
const char* const kNote2 =
    "\r\n\r\n(2 messages came while the last box was up; this is the latest.)";

// A box runs its own event loop, so messages arrive while it is up: `during[k]` are shown while
// box k is up, as a timer underneath would show them.
TEST(MessageFolding, OneBoxAtATimeAndTheNextSaysHowManyWereFolded) {
  const struct Case {
    const char* what;
    std::vector<std::vector<std::string>> during;
    std::vector<std::string> boxes;
    std::vector<std::string> trace;
  } cases[] = {
      {"nothing underneath", {{}}, {"A"}, {}},
      {"two under the first box",
       {{"B", "C"}, {}},
       {"A", std::string("C") + kNote2},
       {"(folded 1) B", "(folded 2) C"}},
      {"one under each box",
       {{"B"}, {"C"}, {}},
       {"A", std::string("B") + kNote1, std::string("C") + kNote1},
       {"(folded 1) B", "(folded 1) C"}},
      {"a message of two lines",
       {{"Timer1_Timer [ERR:9] \r\nSubscript out of range"}, {}},
       {"A", std::string("Timer1_Timer [ERR:9] \r\nSubscript out of range") + kNote1},
       {"(folded 1) Timer1_Timer [ERR:9]  / Subscript out of range"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MessageFolding folding;
    std::vector<std::string> boxes;
    std::vector<std::string> trace;
    int up = 0;
    int most_up = 0;
    bool quiet = false;
    const auto record = [&](const std::string& line) { trace.push_back(line); };
    std::function<void(const std::string&)> box = [&](const std::string& text) {
      const std::size_t k = boxes.size();
      boxes.push_back(text);
      most_up = std::max(most_up, ++up);
      if (!quiet && k < c.during.size()) {
        for (const std::string& m : c.during[k]) ShowFolded(folding, m, box, record);
      }
      --up;
    };
    ShowFolded(folding, "A", box, record);
    EXPECT_EQ(boxes, c.boxes);
    EXPECT_EQ(trace, c.trace);
    EXPECT_EQ(most_up, 1);

    // Once every box is closed the next message gets its own box again, with nothing added.
    boxes.clear();
    quiet = true;
    ShowFolded(folding, "Z", box, record);
    EXPECT_EQ(boxes, std::vector<std::string>{"Z"});
  }
}

}  // namespace
