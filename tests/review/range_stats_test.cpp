// SPDX-License-Identifier: MIT
#include "review/range_stats.h"

#include <gtest/gtest.h>

#include <cmath>

#include "review/saved_run.h"

namespace {

// Checks the figures for a selected range of a run, and the text they are shown as. Runs are saved
// or written as CSV, read back with ReadRunFile and passed to ColumnRangeStats with an inclusive
// first and last sample, and the result is compared with values worked out by hand. The text
// functions are tested on plain numbers, with and without a channel's unit.
struct Case {
  const char* what;
  int64_t first;
  int64_t last;
  RangeStats expected;
};

// SV 0 10 10 10 10, PV 0 4 10 12 8, computed by hand.
TEST(RangeStats, SmallRunAgainstHandComputedValues) {
  SavedRun saved;
  const double sv[] = {0, 10, 10, 10, 10};
  const double pv[] = {0, 4, 10, 12, 8};
  saved.Take(
      5, [&](int32_t n, int) { return sv[n]; }, [&](int32_t n, int) { return pv[n]; });
  std::optional<RunData> run = ReadRunFile(saved.Save("CH4"));
  ASSERT_TRUE(run);
  const std::vector<Case> cases = {
      // mean 34/5; squares 46.24+7.84+10.24+27.04+1.44 = 92.8; |PV-SV| 0 6 0 2 2;
      // trapezoids 2 + 7 + 11 + 10 = 30 unit x s = 0.5 unit x min; four whole seconds of flow.
      {"whole run", 0, 4, {5, 0, 6.8, 0, 12, std::sqrt(92.8 / 5), 2, 6, 4, 0.5}},
      // mean 26/3; squares (14/3)^2 + (4/3)^2 + (10/3)^2 = 312/9; trapezoids 7 + 11.
      {"middle", 1, 3, {3, 0, 26.0 / 3, 4, 12, std::sqrt(312.0 / 27), 8.0 / 3, 6, 2, 0.3}},
      {"one sample: no whole second", 2, 2, {1, 0, 10, 10, 10, 0, 0, 0, 0, 0}},
      {"past the end is clipped", 3, 99, {2, 0, 10, 8, 12, 2, 2, 2, 1, 10.0 / 60}},
      {"starting past the end", 7, 9, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Column 0 is the only channel in the file. The last sample may lie past the end: 3 to 99
    // covers samples 3 and 4 alone, with PV 12 and 8, so mean 10 and one second of flow. A range
    // that starts past the end gives all zeros.
    const RangeStats s = ColumnRangeStats(*run, {}, 0, {{c.first, c.last}});
    EXPECT_EQ(s.samples, c.expected.samples);
    // Figures that involve a division or a root get a tolerance; counts, extremes and the largest
    // deviation come from whole numbers and must match exactly.
    EXPECT_NEAR(s.pv_mean, c.expected.pv_mean, 1e-12);
    EXPECT_EQ(s.pv_min, c.expected.pv_min);
    EXPECT_EQ(s.pv_max, c.expected.pv_max);
    EXPECT_NEAR(s.pv_stddev, c.expected.pv_stddev, 1e-12);
    EXPECT_NEAR(s.mean_deviation, c.expected.mean_deviation, 1e-12);
    EXPECT_EQ(s.max_deviation, c.expected.max_deviation);
    EXPECT_EQ(s.flow_seconds, c.expected.flow_seconds);
    EXPECT_NEAR(s.delivered, c.expected.delivered, 1e-12);
  }
}

TEST(RangeStats, ARowNotReadCountsNeitherAsASampleNorInASecond) {
  TempFolder folder;
  const std::filesystem::path path = folder.path / "[CH1]2026-12-15 09_30_00.CSV";
  WriteBytes(path,
             "NUM, Time, SV, PV\r\n0,0:00:00,6,6\r\n1,0:00:01,6,x\r\n2,0:00:02,6,12\r\n"
             "3,0:00:03,6,6\r\n");
  std::optional<RunData> run = ReadRunFile(path);
  ASSERT_TRUE(run);
  // The three rows read have PV 6, 12 and 6, so the mean is 24/3 = 8. The unread row 1 spoils the
  // seconds on both sides of it, which leaves (12 + 6) / 2 = 9 unit x s, or 9/60 unit x min.
  // Joining rows 0 and 2 across the gap would add flow that was not recorded.
  const RangeStats s = ColumnRangeStats(*run, {}, 0, {{0, 3}});
  EXPECT_EQ(s.samples, 3u);
  EXPECT_EQ(s.pv_mean, 8);
  EXPECT_EQ(s.flow_seconds, 1u) << "a second with an end not read is no whole second";
  EXPECT_NEAR(s.delivered, 9.0 / 60, 1e-12) << "only the second from 2 to 3 is whole";
}

// A figure four decimals would round to 0 is not zero: ΔPV 0.82 sccm over 43 h is a slope.
TEST(RangeStats, FiguresTooSmallForFourDecimalsShowInFourFigures) {
  const ChannelMeta sccm{0, "sccm", 1000, 100, 2};
  // Four decimals are kept unless they would turn a nonzero value into 0: 0.0125 stays,
  // 0.0000123456 becomes 1.235E-05, and a true 0 remains "0". Trailing zeros go in both forms, so
  // 2.00004 shows as 2 and 0.00002 as 2E-05. A null channel leaves out the unit, but a slope still
  // ends in "/s".
  const struct {
    const char* what;
    std::string shown;
    std::string expected;
  } cases[] = {
      {"slope of a week", SlopeText(0.82 / 157227, &sccm), "5.215E-06 sccm/s"},
      {"slope in four decimals", SlopeText(0.0125, &sccm), "0.0125 sccm/s"},
      {"no change", SlopeText(0, &sccm), "0 sccm/s"},
      {"falling", SlopeText(-1.57 / 157227, nullptr), "-9.986E-06/s"},
      {"std dev of an older file", StatValueText(0.0000123456, nullptr), "1.235E-05"},
      {"delivered", DeliveredText(0.00002, &sccm), "2E-05 cm³"},
      {"rounded as before", StatValueText(2.00004, nullptr), "2"},
  };
  for (const auto& c : cases) EXPECT_EQ(c.shown, c.expected) << c.what;
}

}  // namespace
