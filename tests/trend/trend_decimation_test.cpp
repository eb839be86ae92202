// SPDX-License-Identifier: MIT
#include "trend/trend_decimation.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

namespace {

// Checks how a run of samples is reduced to one entry per pixel column, holding the first, last,
// lowest and highest sample that falls there. Small hand-worked cases pin the edges, missing rows
// and zooming in. A random run then compares the reduction with and without precomputed blocks, so
// the plain scan serves as the reference for the faster path.
TEST(TrendDecimation, EachColumnHoldsTheMinAndMaxOfItsSamples) {
  // A million flat samples with one spike and one dip: both keep their pixel column.
  std::vector<double> samples(1'000'000, 5.0);
  samples[123'457] = 100;
  samples[876'543] = -3;
  const std::vector<PixelColumn> columns = DecimateToColumns(samples, 0, 1000, 1000);
  ASSERT_EQ(columns.size(), 1000u);
  // A column covers 1000 samples, so sample 123,457 lands in column 123 and sample 876,543 in
  // column 876.
  for (const PixelColumn& c : columns) {
    const double max = c.x == 123 ? 100 : 5;
    const double min = c.x == 876 ? -3 : 5;
    ASSERT_EQ(c.max, max) << c.x;
    ASSERT_EQ(c.min, min) << c.x;
  }
}

struct Case {
  const char* what;
  std::vector<double> samples;
  double left;
  double per_pixel;
  int width;
  std::vector<PixelColumn> expected;
};

// Compares exactly, and since NAN equals nothing, a column that let a missing row through would
// fail even against itself.
bool Same(const PixelColumn& a, const PixelColumn& b) {
  return a.x == b.x && a.first == b.first && a.last == b.last && a.min == b.min && a.max == b.max;
}

TEST(TrendDecimation, ColumnsAtTheEdgesWhenZoomedInAndOverMissingRows) {
  // Expected columns read x, first, last, min, max. A sample's column is (index - left) /
  // per_pixel rounded down: with left 0.5 and 1.5 per pixel, sample 1 gives 0.33 and goes to
  // column 0, samples 2 and 3 go to column 1, and sample 0 lies left of the view.
  const std::vector<Case> cases = {
      {"two per pixel",
       {1, 4, 3, 2, 9},
       0,
       2,
       4,
       {{0, 1, 4, 1, 4}, {1, 3, 2, 2, 3}, {2, 9, 9, 9, 9}}},
      {"view starts before the run", {1, 2, 3}, -2, 1, 4, {{2, 1, 1, 1, 1}, {3, 2, 2, 2, 2}}},
      {"view starts mid-sample", {1, 2, 3, 4}, 0.5, 1.5, 2, {{0, 2, 2, 2, 2}, {1, 3, 4, 3, 4}}},
      {"zoomed in: one column per sample", {7, 8}, 0, 0.25, 8, {{0, 7, 7, 7, 7}, {4, 8, 8, 8, 8}}},
      {"rows not read are left out", {1, NAN, NAN, 6}, 0, 2, 2, {{0, 1, 1, 1, 1}, {1, 6, 6, 6, 6}}},
      {"a column of missing rows only", {NAN, NAN, 3}, 0, 2, 2, {{1, 3, 3, 3, 3}}},
      {"nothing in view", {1, 2}, 5, 1, 3, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::vector<PixelColumn> got = DecimateToColumns(c.samples, c.left, c.per_pixel, c.width);
    // Stops here on a wrong count, as the loop below indexes both lists.
    ASSERT_EQ(got.size(), c.expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
      EXPECT_TRUE(Same(got[i], c.expected[i]))
          << i << ": x " << got[i].x << " first " << got[i].first << " last " << got[i].last
          << " min " << got[i].min << " max " << got[i].max;
    }
  }
}

// The blocks only save reading: every view gives the columns a plain scan gives, with rows not
// read (whole blocks of them too) anywhere.
TEST(TrendDecimation, BlocksGiveTheColumnsOfAPlainScan) {
  // The fixed seed gives the same samples on each run, so a failure can be repeated.
  std::mt19937 random(3);
  std::uniform_real_distribution<double> value(-50, 50);
  std::vector<double> samples(20'000);
  for (double& v : samples) v = value(random);
  // A gap three blocks long, followed further on by single missing rows at every 97th sample, so
  // that blocks can be wholly or partly missing.
  for (std::size_t n = 640; n < 640 + 3 * kBlockSamples; ++n) samples[n] = NAN;
  for (std::size_t n = 5000; n < 20'000; n += 97) samples[n] = NAN;
  const SampleBlocks blocks = BlocksOf(samples);
  // Rounded up, so that a last block that is only partly filled still counts.
  ASSERT_EQ(blocks.min.size(), (samples.size() + kBlockSamples - 1) / kBlockSamples);
  EXPECT_TRUE(std::isnan(blocks.min[11]));
  // The views start before the run, between two samples and at the gap, zoom in to two pixels per
  // sample, and squeeze the whole run into one column.
  const struct {
    double left;
    double per_pixel;
  } views[] = {{0, 20'000 / 1000.0}, {-300, 37.3}, {5000.5, 300}, {640, 64},
               {19'000, 0.5},        {10, 1},      {0, 20'000}};
  for (const auto& v : views) {
    const std::vector<PixelColumn> plain = DecimateToColumns(samples, v.left, v.per_pixel, 900);
    const std::vector<PixelColumn> fast =
        DecimateToColumns(samples, v.left, v.per_pixel, 900, &blocks);
    ASSERT_EQ(plain.size(), fast.size()) << v.left << " " << v.per_pixel;
    for (std::size_t i = 0; i < plain.size(); ++i) {
      ASSERT_TRUE(Same(plain[i], fast[i])) << v.left << " " << v.per_pixel << " column " << i;
    }
  }
}

struct Fit {
  const char* what;
  std::vector<std::pair<std::size_t, double>> set;  // samples set apart from the flat 1.0
  double low;
  double high;
  std::size_t beyond;
};

// Blocks wholly within the limit stand for their samples; a block holding a value beyond it, or
// rows not read, is read sample by sample.
TEST(TrendDecimation, TheRangeWithinALimitComesFromTheBlocksAsFromTheSamples) {
  constexpr std::size_t kSamples = 64 * 100 + 17;  // the last block short
  const std::vector<Fit> cases = {
      {"flat", {}, 1, 1, 0},
      {"a spike and a dip", {{1000, 7.5}, {5000, -2}}, -2, 7.5, 0},
      {"beyond the limit beside a value within", {{640, 1e301}, {641, 3}, {642, -1e302}}, 1, 3, 2},
      {"rows not read", {{0, NAN}, {1, NAN}, {64 * 40 + 3, NAN}, {64 * 40 + 4, -4}}, -4, 1, 0},
      {"in the short last block", {{kSamples - 1, 9}, {kSamples - 2, 1e305}}, 1, 9, 1},
  };
  for (const Fit& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<double> samples(kSamples, 1.0);
    for (auto [n, v] : c.set) samples[n] = v;
    const SampleBlocks blocks = BlocksOf(samples);
    for (const SampleBlocks* given : {&blocks, static_cast<const SampleBlocks*>(nullptr)}) {
      double low = INFINITY;
      double high = -INFINITY;
      std::size_t beyond = 0;
      WidenToSamplesWithin(samples, given, 0, samples.size(), 1e300, low, high, beyond);
      EXPECT_EQ(low, c.low);
      EXPECT_EQ(high, c.high);
      EXPECT_EQ(beyond, c.beyond);
    }
  }
  // A range that starts and ends inside blocks takes nothing of their samples beyond it.
  std::vector<double> samples(kSamples, 1.0);
  samples[50] = -8;
  samples[64 * 50 + 4] = 6;
  samples[64 * 50 + 6] = 99;
  const SampleBlocks blocks = BlocksOf(samples);
  double low = INFINITY;
  double high = -INFINITY;
  std::size_t beyond = 0;
  WidenToSamplesWithin(samples, &blocks, 100, 64 * 50 + 5, 1e300, low, high, beyond);
  EXPECT_EQ(low, 1);
  EXPECT_EQ(high, 6);
}

struct Look {
  double left;
  double per_pixel;
  int width;
};

// The columns kept from one redraw serve the next only for the same view of the same samples:
// every view, in any order, gets the columns a fresh reading gives.
TEST(TrendDecimation, KeptColumnsServeOnlyTheSameView) {
  std::vector<double> samples(100'000);
  for (std::size_t n = 0; n < samples.size(); ++n) samples[n] = std::sin(n * 0.01) * (n % 977);
  const SampleBlocks blocks = BlocksOf(samples);
  const std::vector<Look> looks = {{0, 100, 1000},  {0, 100, 1000},  {50, 100, 1000},
                                   {0, 100, 1000},  {50, 100, 1000}, {0, 100, 999},
                                   {0, 99.5, 1000}, {-300, 7, 1800}, {0, 100, 1000}};
  auto same = [](const std::vector<PixelColumn>& a, const std::vector<PixelColumn>& b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](auto& p, auto& q) {
             return p.x == q.x && p.first == q.first && p.last == q.last && p.min == q.min &&
                    p.max == q.max;
           });
  };
  for (std::size_t i = 0; i < looks.size(); ++i) {
    const Look& l = looks[i];
    EXPECT_TRUE(same(DecimateToColumns(samples, l.left, l.per_pixel, l.width, &blocks),
                     DecimateToColumns(samples, l.left, l.per_pixel, l.width)))
        << i;
  }
  // Samples changed in place get new blocks, which keep nothing of the old ones' columns.
  std::vector<double> changed = samples;
  SampleBlocks changed_blocks = blocks;
  changed_blocks = BlocksOf(changed);
  DecimateToColumns(changed, 0, 100, 1000, &changed_blocks);
  changed[5000] = 1e6;
  changed_blocks = BlocksOf(changed);
  EXPECT_TRUE(same(DecimateToColumns(changed, 0, 100, 1000, &changed_blocks),
                   DecimateToColumns(changed, 0, 100, 1000)));
  EXPECT_TRUE(same(DecimateToColumns(samples, 0, 100, 1000, &blocks),
                   DecimateToColumns(samples, 0, 100, 1000)));
}

}  // namespace
