// SPDX-License-Identifier: MIT
#include "review/run_reading.h"

#include <gtest/gtest.h>

#include "review/saved_run.h"

namespace {

// Each constant ends its last line, so a case adds rows or events by plain concatenation; kEvents
// alone is an event file whose start is not yet written.
const std::string kRows = "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n";
const std::string kEvents = "NUM, Time, Local Time, Event\r\n";
const std::string kStart = "0,0:00:00,2026-12-15 09:30:00,logging start\r\n";

// What a followed file became between two readings, as kvx-ctl log writes a file named without
// its stamp: a row, then the events of its second.
TEST(RunReading, AFollowedFileIsAnotherRunOnlyWhenItsStartChanges) {
  // A start that was missing before and is 09:30:00 after still counts as growth, while 09:30:00
  // turning into 10:00:00 is the next run although the rows are equal. The same start is not
  // enough for growth: two rows falling to one give Replaced.
  const struct {
    const char* what;
    std::string rows_before, events_before, rows_after, events_after;
    FollowChange expected;
  } cases[] = {
      {"the start written after the first row", kRows, kEvents, kRows + "1,0:00:01,1,2\r\n",
       kEvents + kStart, FollowChange::Grew},
      {"grown", kRows, kEvents + kStart, kRows + "1,0:00:01,1,2\r\n", kEvents + kStart,
       FollowChange::Grew},
      {"another start", kRows, kEvents + kStart, kRows,
       kEvents + "0,0:00:00,2026-12-15 10:00:00,logging start\r\n", FollowChange::NextRun},
      {"cut short", kRows + "1,0:00:01,1,2\r\n", kEvents + kStart, kRows, kEvents + kStart,
       FollowChange::Replaced},
  };
  for (const auto& c : cases) {
    TempFolder folder;
    const std::filesystem::path csv = folder.path / "run.csv";
    // Both readings go through the same path, as for a followed file. The run is returned by
    // value, so it outlives the temporary result it is moved from.
    auto read = [&](const std::string& rows, const std::string& events) {
      WriteBytes(csv, rows);
      WriteBytes(EventFilePath(csv), events);
      return std::move(OpenRun(csv)->run);
    };
    // This reading must finish before the next call writes the later state to the same two files.
    const RunData before = read(c.rows_before, c.events_before);
    const RunData after = read(c.rows_after, c.events_after);
    EXPECT_EQ(ChangeBetween(before, after), c.expected) << c.what;
  }
}

}  // namespace
