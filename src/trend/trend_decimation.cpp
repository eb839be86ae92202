#include "trend/trend_decimation.h"

#include <algorithm>
#include <cmath>

std::vector<PixelColumn> DecimateToColumns(std::span<const double> samples, double left,
                                           double per_pixel, int width) {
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
    PixelColumn column{x, 0, 0, 0, 0};
    bool any = false;
    for (std::size_t n = begin; n < end; ++n) {
      const double v = samples[n];
      if (std::isnan(v)) continue;
      if (!any) {
        column.first = column.min = column.max = v;
        any = true;
      }
      column.min = std::min(column.min, v);
      column.max = std::max(column.max, v);
      column.last = v;
    }
    if (any) columns.push_back(column);
  }
  return columns;
}
