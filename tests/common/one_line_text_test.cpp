// SPDX-License-Identifier: MIT
#include "common/one_line_text.h"

#include <gtest/gtest.h>

namespace {

TEST(OneLineText, EscapesWhatWouldBreakTheLineOrReachTheTerminalRaw) {
  const struct Case {
    std::string text;
    std::string line;
  } cases[] = {
      {"plain text, 100.0 [sccm]", "plain text, 100.0 [sccm]"},
      {"two\nlines", "two\\nlines"},
      {"box\r\ntext", "box\\r\\ntext"},
      {"a\tb", "a\\tb"},
      {"\x1b[31mred", "\\x1b[31mred"},
      {std::string("nul\0byte", 8), "nul\\x00byte"},
      {"del\x7f", "del\\x7f"},
      {"back\\slash", "back\\slash"},
      // UTF-8 stays as it is: folder names and the dash of a title.
      {"KVX-1000 \u2014 bay2 \u00e9 \U0001F600", "KVX-1000 \u2014 bay2 \u00e9 \U0001F600"},
      // Bytes that are no UTF-8, and the C1 controls that are.
      {"\xff\xfe", "\\xff\\xfe"},
      {"\xc3", "\\xc3"},
      {"\xe2\x80", "\\xe2\\x80"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xc2\x9b"
       "31m",
       "\\xc2\\x9b31m"},
  };
  for (const Case& c : cases) EXPECT_EQ(OneLineText(c.text), c.line) << c.line;
}

}  // namespace
