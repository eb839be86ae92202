// SPDX-License-Identifier: MIT
#include "publish/watch_table.h"

#include <gtest/gtest.h>

namespace {

// Feeds one table the messages of two stations and checks which are taken and how the table
// prints. Station b arrives before a, so finding a first in the text shows that rows are sorted
// and not kept in order of arrival. Events, foreign topics and states with too few members must be
// turned away.
TEST(WatchTable, TakesStatesAndStatusOfEveryStationAndPrintsThemInOrder) {
  WatchTable table;
  struct Case {
    const char* topic;
    const char* payload;
    bool taken;
  };
  const Case cases[] = {
      {"kvx/b/ch2/state",
       R"({"time":"2026-01-02T03:04:05+01:00","sample":3,"channel":2,"sv":2.5,"pv":2.52,"fs":10,)"
       R"("unit":"slpm","flow":true,"sum":0,"safe":false,"fresh":true})",
       true},
      {"kvx/a/ch8/state",
       R"({"time":"2026-01-02T03:04:06+01:00","channel":8,"sv":1500,"pv":1502,"fs":2000,)"
       R"("unit":"sccm","flow":false,"sum":1.5E+20,"safe":true,"fresh":false})",
       true},
      {"kvx/b/status", R"({"state":"offline","session":"00c0ffee00c0ffee","connection":3})", true},
      {"kvx/a/events", R"({"time":"x","sample":1,"text":"port lost"})", false},
      {"kvx/a/ch9/state", R"({"sv":1})", false},
      {"kvx/a/ch1/state", R"({"sv":1})", false},
      {"other/a/ch1/state", "{}", false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TakeWatchedMessage(table, c.topic, c.payload), c.taken) << c.topic;
  const std::string text = WatchTableText(table);
  // The leading newline ties the match to the start of a row.
  const std::size_t a = text.find("\na  ");
  const std::size_t b = text.find("\nb  ");
  ASSERT_NE(a, std::string::npos) << text;
  ASSERT_NE(b, std::string::npos) << text;
  EXPECT_LT(a, b);
  EXPECT_NE(text.find("1.5E+20 repeated"), std::string::npos) << text;
  EXPECT_NE(text.find("offline"), std::string::npos) << text;
  // The time keeps its offset, and the columns after it stay under their headings.
  EXPECT_NE(text.find(" 2026-01-02T03:04:05+01:00 "), std::string::npos) << text;
  const std::size_t b_row = b + 1;
  // Both sides are the column just past the text: the heading's from the start of the first line,
  // the value's from the start of its row. Equal ends mean right alignment.
  EXPECT_EQ(text.find("PV") + 2, text.find("2.52", b_row) - b_row + 4) << text;
}

}  // namespace
