// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <mutex>
#include <span>
#include <vector>

// What one pixel column of a trend shows of the samples under it: their first and last value
// for the strokes to its neighbours, their smallest and largest for its own stroke. A column
// holds at least one sample, so a lone spike among millions still gets its pixel.
struct PixelColumn {
  int x = 0;
  double first = 0;
  double last = 0;
  double min = 0;
  double max = 0;
};

// The smallest and largest sample of each block of kBlockSamples samples (NaN for a block of rows
// not read), so a pixel column over thousands of samples reads a few blocks instead: a redraw
// zoomed out costs about what one zoomed in does. 3 % of the samples' memory.
inline constexpr std::size_t kBlockSamples = 64;

// The last two views decimated through one line's blocks, and the columns of those drawn twice,
// for the next redraw of the same view (a second view for a run laid over itself): a redraw for
// the cursor, a selection or a channel shown reads no samples, and costs the same for a month as
// for a minute. Views seen once keep no columns, so panning copies none. A copy starts empty, and
// so do blocks assigned anew: their samples are others, or changed in place.
struct ColumnMemo {
  struct Entry {
    const double* samples = nullptr;
    std::size_t count = 0;
    double left = 0;
    double per_pixel = 0;
    int width = 0;
    bool kept = false;
    std::vector<PixelColumn> columns;
  };
  ColumnMemo() = default;
  ColumnMemo(const ColumnMemo&) {}
  ColumnMemo& operator=(const ColumnMemo&) {
    const std::lock_guard lock(mutex);
    entries[0] = entries[1] = {};
    return *this;
  }
  std::mutex mutex;
  Entry entries[2];
  std::size_t newest = 0;
};

struct SampleBlocks {
  std::vector<double> min;
  std::vector<double> max;
  mutable ColumnMemo memo;
};
SampleBlocks BlocksOf(std::span<const double> samples);

// `low` and `high` widened to samples `first` .. `end`-1 within -limit..limit, NaN left out; the
// samples beyond are counted in `beyond`. A block wholly in the range and within the limit is taken
// from `blocks` (BlocksOf(samples), or nullptr), so a week's fit reads a sixty-fourth of its
// samples.
void WidenToSamplesWithin(std::span<const double> samples, const SampleBlocks* blocks,
                          std::size_t first, std::size_t end, double limit, double& low,
                          double& high, std::size_t& beyond);

// The columns x = 0 .. width-1 of a trend whose left edge is at sample `left` and that shows
// `per_pixel` samples per pixel; column x holds the samples n with
// left + x * per_pixel <= n < left + (x + 1) * per_pixel: at least one while a pixel holds a
// sample or more, none for most columns when zoomed in further. Samples outside `samples` and NaN
// samples (rows not read) are left out, and so are columns without any.
// `blocks`, when given, must be BlocksOf(samples).
std::vector<PixelColumn> DecimateToColumns(std::span<const double> samples, double left,
                                           double per_pixel, int width,
                                           const SampleBlocks* blocks = nullptr);
