// SPDX-License-Identifier: MIT
#include "trend/trend_decimation.h"

#include <algorithm>
#include <cmath>

namespace {

// A NaN compares false, so min and max pass over it without a test of their own; both start
// from a sample that was read. Four lanes run side by side: one chain of comparisons waits on
// each previous one, and a zoomed-out redraw reads millions of samples.
void Widen(std::span<const double> samples, std::size_t from, std::size_t to, double& low,
           double& high) {
  double lows[4] = {low, low, low, low};
  double highs[4] = {high, high, high, high};
  std::size_t n = from;
  for (; n + 4 <= to; n += 4) {
    for (int k = 0; k < 4; ++k) {
      const double v = samples[n + k];
      lows[k] = v < lows[k] ? v : lows[k];
      highs[k] = highs[k] < v ? v : highs[k];
    }
  }
  for (; n < to; ++n) {
    const double v = samples[n];
    lows[0] = v < lows[0] ? v : lows[0];
    highs[0] = highs[0] < v ? v : highs[0];
  }
  for (int k = 1; k < 4; ++k) {
    lows[0] = lows[k] < lows[0] ? lows[k] : lows[0];
    highs[0] = highs[0] < highs[k] ? highs[k] : highs[0];
  }
  low = lows[0];
  high = highs[0];
}

void FetchBlockOf(std::span<const double> samples, std::size_t n) {
  const double* block = samples.data() + (n & ~(kBlockSamples - 1));
  constexpr std::size_t kPerCacheLine = 64 / sizeof(double);
  for (std::size_t k = 0; k < kBlockSamples; k += kPerCacheLine) __builtin_prefetch(block + k);
}

// The columns read from the samples (through `blocks`, when given).
std::vector<PixelColumn> Decimate(std::span<const double> samples, double left, double per_pixel,
                                  int width, const SampleBlocks* blocks) {
  std::vector<PixelColumn> columns;
  if (samples.empty() || width <= 0 || !(per_pixel > 0)) return columns;
  const double count = static_cast<double>(samples.size());
  columns.reserve(static_cast<std::size_t>(width));
  for (int x = 0; x < width; ++x) {
    const double from = std::ceil(left + x * per_pixel);
    const double to = std::ceil(left + (x + 1) * per_pixel);
    if (to <= from || to <= 0 || from >= count) continue;
    const std::size_t begin = static_cast<std::size_t>(std::max(from, 0.0));
    const std::size_t end = static_cast<std::size_t>(std::min(to, count));
    // The first and last samples that were read; rows not read are NaN and rare.
    std::size_t a = begin;
    while (a < end && std::isnan(samples[a])) ++a;
    if (a == end) continue;
    std::size_t b = end - 1;
    while (std::isnan(samples[b])) --b;
    // Zoomed out, the samples at the next column's edge lie far from these: the processor's own
    // prefetch misses them, and waiting for them was most of a redraw's reading.
    const double next_edge = std::ceil(left + (x + 2) * per_pixel);
    if (next_edge > 0 && next_edge < count)
      FetchBlockOf(samples, static_cast<std::size_t>(next_edge));
    PixelColumn column{x, samples[a], samples[b], samples[a], samples[a]};
    double low = column.min;
    double high = column.max;
    // Whole blocks inside the column are read from their smallest and largest.
    const std::size_t first_block = (a + 1 + kBlockSamples - 1) / kBlockSamples;
    const std::size_t end_block = (b + 1) / kBlockSamples;
    if (blocks != nullptr && first_block < end_block) {
      Widen(samples, a + 1, first_block * kBlockSamples, low, high);
      Widen(blocks->min, first_block, end_block, low, high);
      Widen(blocks->max, first_block, end_block, low, high);
      Widen(samples, end_block * kBlockSamples, b + 1, low, high);
    } else {
      Widen(samples, a + 1, b + 1, low, high);
    }
    column.min = low;
    column.max = high;
    columns.push_back(column);
  }
  return columns;
}

}  // namespace

SampleBlocks BlocksOf(std::span<const double> samples) {
  SampleBlocks blocks;
  const std::size_t count = (samples.size() + kBlockSamples - 1) / kBlockSamples;
  blocks.min.reserve(count);
  blocks.max.reserve(count);
  for (std::size_t start = 0; start < samples.size(); start += kBlockSamples) {
    const std::size_t end = std::min(start + kBlockSamples, samples.size());
    std::size_t a = start;
    while (a < end && std::isnan(samples[a])) ++a;
    double low = a < end ? samples[a] : NAN;
    double high = low;
    if (a < end) Widen(samples, a + 1, end, low, high);
    blocks.min.push_back(low);
    blocks.max.push_back(high);
  }
  return blocks;
}

void WidenToSamplesWithin(std::span<const double> samples, const SampleBlocks* blocks,
                          std::size_t first, std::size_t end, double limit, double& low,
                          double& high, std::size_t& beyond) {
  end = std::min(end, samples.size());
  const std::size_t count = (samples.size() + kBlockSamples - 1) / kBlockSamples;
  const bool whole =
      blocks != nullptr && blocks->min.size() == count && blocks->max.size() == count;
  for (std::size_t n = first; n < end;) {
    const std::size_t b = n / kBlockSamples;
    const std::size_t block_end = std::min(samples.size(), (b + 1) * kBlockSamples);
    if (whole && n == b * kBlockSamples && block_end <= end && blocks->min[b] >= -limit &&
        blocks->max[b] <= limit) {
      low = std::min(low, blocks->min[b]);
      high = std::max(high, blocks->max[b]);
      n = block_end;
      continue;
    }
    for (const std::size_t stop = std::min(end, block_end); n < stop; ++n) {
      const double v = samples[n];
      if (std::isnan(v)) continue;
      if (std::abs(v) > limit) {
        ++beyond;
        continue;
      }
      low = std::min(low, v);
      high = std::max(high, v);
    }
  }
}

std::vector<PixelColumn> DecimateToColumns(std::span<const double> samples, double left,
                                           double per_pixel, int width,
                                           const SampleBlocks* blocks) {
  if (blocks == nullptr) return Decimate(samples, left, per_pixel, width, nullptr);
  ColumnMemo& memo = blocks->memo;
  const std::lock_guard lock(memo.mutex);
  for (ColumnMemo::Entry& entry : memo.entries) {
    if (entry.samples != samples.data() || entry.count != samples.size() || entry.left != left ||
        entry.per_pixel != per_pixel || entry.width != width) {
      continue;
    }
    if (!entry.kept) {
      entry.columns = Decimate(samples, left, per_pixel, width, blocks);
      entry.kept = true;
    }
    return entry.columns;
  }
  memo.newest = 1 - memo.newest;
  memo.entries[memo.newest] = {samples.data(), samples.size(), left, per_pixel, width, false, {}};
  return Decimate(samples, left, per_pixel, width, blocks);
}
