// SPDX-License-Identifier: MIT
#include "channel_view/logging_table.h"

#include <gtest/gtest.h>

#include "common/run_time_error.h"

namespace {

// n samples of channel index 2: SV of sample k is k + 0.5, PV is 2k.
LoggingBuffer Samples(int n) {
  // Both sample arrays and SampleCount get the same length n, so sample n - 1 is the last one a
  // table may read.
  LoggingBuffer log;
  log.SvSamples.resize(n);
  log.PvSamples.resize(n);
  for (int k = 0; k < n; ++k) {
    log.SvSamples[k][2] = k + 0.5;
    log.PvSamples[k][2] = 2.0 * k;
  }
  log.SampleCount = n;
  return log;
}

// 3725 seconds split into 1 hour, 2 minutes and 5 seconds; minutes and seconds are padded to two
// digits, hours are not. The reset text has two blanks after "Time" where LoggingTimeText(0) has
// one, so the two calls can't stand in for each other.
TEST(LoggingTable, LabelTexts) {
  EXPECT_EQ(StartTimeText("2018-03-28 13_01_23"), "Start Date Time [ 2018-03-28 13_01_23 ]");
  EXPECT_EQ(LoggingTimeText(0), "Logging Time [ 0:00:00 ]");
  EXPECT_EQ(LoggingTimeText(3725), "Logging Time [ 1:02:05 ]");
  EXPECT_EQ(ResetLoggingTimeText(), "Logging Time  [ 0:00:00 ]");
}

TEST(LoggingTable, RowsShowTheSamplesBelowNNewestAtTheBottom) {
  const LoggingBuffer log = Samples(100);
  // n is an exclusive end: the rows show samples n - 30 to n - 1, but start no lower than sample
  // 1. For n = 45 that is 15 to 44; for n = 30 it is 1 to 29, one row short of a full table.
  // Sample 0 gets no row in these cases.
  const struct {
    int32_t n;
    int rows;
    int64_t first;
  } cases[] = {{0, 0, 0},   {1, 0, 0},    {3, 2, 1},    {30, 29, 1},
               {31, 30, 1}, {45, 30, 15}, {100, 30, 70}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.n);
    const std::vector<TableRow> rows = TableRows(log, 2, 1, c.n);
    ASSERT_EQ(rows.size(), static_cast<size_t>(c.rows));
    for (int i = 0; i < c.rows; ++i) {
      const int64_t k = c.first + i;
      EXPECT_EQ(rows[i].row, i + 1);
      EXPECT_EQ(rows[i].no, std::to_string(k) + " ");
      EXPECT_EQ(rows[i].sv, std::to_string(k) + ".5 ");
      EXPECT_EQ(rows[i].pv, std::to_string(2 * k) + " ");
    }
  }
  EXPECT_EQ(TableRows(log, 2, 1, 45).back().time, "0:00:44 ");

  try {
    // Thirty rows below 102 would run from sample 72 to 101, while the buffer ends at 99. The call
    // must raise the subscript error, not return a shorter table.
    TableRows(log, 2, 1, 102);
    ADD_FAILURE() << "a sample beyond the buffer";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kErrSubscript);
  }
}

// The table's pictures: a plain number at scale 1, fixed decimals at 10, 100 and 1000, nothing for
// any other scale (the labels keep their texts).
TEST(LoggingTable, ValuesInTheTablesPictures) {
  // 0.125 is exact in binary, so "0.13" pins rounding of a half away from zero; rounding to even
  // would give "0.12".
  const struct {
    double value;
    int16_t scale;
    std::optional<std::string> want;
  } cases[] = {
      {5, 100, "5.00 "},     {12.5, 1, "12.5 "},          {12.5, 10, "12.5 "},
      {0.125, 100, "0.13 "}, {1234.5, 1000, "1234.500 "}, {-0.5, 10, "-0.5 "},
      {7, 1, "7 "},          {12.5, 5, std::nullopt},     {12.5, 0, std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(TableValue(c.value, c.scale), c.want) << c.value << " " << c.scale;
}

// Previous and next move by 20 samples, and the result is then clamped: 50 - 20 = 30 becomes 31,
// and 90 + 20 = 110 becomes 100.
TEST(LoggingTable, PagingKeepsPageEndBetween31AndTheSampleCount) {
  const struct {
    PagingButton button;
    int32_t page_end;
    int32_t want;
  } cases[] = {
      {kPreviousPage, 100, 80}, {kFirstPage, 80, 31},   {kLastPage, 31, 100},
      {kNextPage, 90, 100},     {kNextPage, 31, 51},    {kPreviousPage, 50, 31},
      {kPreviousPage, 51, 31},  {kFirstPage, 700, 100},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(PageEndAfter(c.button, c.page_end, 100), c.want) << c.button << " " << c.page_end;
  }
  // The first page button is a long step back of 600, not a jump to the start: 1000 - 600 = 400,
  // just as 700 gives 100 above.
  EXPECT_EQ(PageEndAfter(kFirstPage, 1000, 2000), 400);
}

TEST(LoggingTable, TheSwitchsLooks) {
  // A state of -1 means logging runs and 0 means it is stopped; for 1 the function returns no look
  // at all.
  const std::optional<LoggingLook> on = LoggingStateLook(-1, 100);
  ASSERT_TRUE(on);
  EXPECT_EQ(on->switch_caption, "Data Logging Stop");
  EXPECT_EQ(on->switch_back, (Rgb{60, 230, 255}));
  EXPECT_FALSE(on->others.enabled);
  EXPECT_EQ(on->others.back, (Rgb{200, 200, 200}));
  EXPECT_EQ(on->monitor_back, (Rgb{200, 200, 200}));
  ASSERT_TRUE(on->paging);
  EXPECT_FALSE(on->paging->enabled);

  // 30 and 31 lie on either side of the table's 30 rows: the stopped look says nothing about the
  // paging buttons until there is more than one page to show.
  for (int32_t count : {0, 30, 31}) {
    SCOPED_TRACE(count);
    const std::optional<LoggingLook> off = LoggingStateLook(0, count);
    ASSERT_TRUE(off);
    EXPECT_EQ(off->switch_caption, "Data Logging Start");
    EXPECT_EQ(off->switch_back, (Rgb{140, 190, 240}));
    EXPECT_TRUE(off->others.enabled);
    EXPECT_EQ(off->others.back, (Rgb{140, 190, 240}));
    EXPECT_EQ(off->monitor_back, (Rgb{140, 190, 240}));
    EXPECT_EQ(off->paging.has_value(), count > 30);
    if (off->paging) {
      EXPECT_TRUE(off->paging->enabled);
    }
  }
  EXPECT_FALSE(LoggingStateLook(1, 100));
  EXPECT_FALSE(PagingLookAfterReset().enabled);
  EXPECT_EQ(PagingLookAfterReset().back, (Rgb{200, 200, 200}));
}

}  // namespace
