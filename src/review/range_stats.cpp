// SPDX-License-Identifier: MIT
#include "review/range_stats.h"

#include <algorithm>
#include <cmath>

RangeStats ColumnRangeStats(const RunData& run, std::size_t column, std::size_t first,
                            std::size_t last) {
  RangeStats stats;
  const std::size_t count = run.Samples();
  if (column >= run.pv.size() || count == 0 || first >= count) return stats;
  last = std::min(last, count - 1);
  const std::vector<double>& pv = run.pv[column];
  const std::vector<double>& sv = run.sv[column];
  double sum = 0;
  double deviation_sum = 0;
  double trapezoids = 0;
  for (std::size_t n = first; n <= last; ++n) {
    const double v = pv[n];
    if (std::isnan(v)) continue;
    if (stats.samples == 0) stats.pv_min = stats.pv_max = v;
    ++stats.samples;
    sum += v;
    stats.pv_min = std::min(stats.pv_min, v);
    stats.pv_max = std::max(stats.pv_max, v);
    const double deviation = std::abs(v - sv[n]);
    deviation_sum += deviation;
    stats.max_deviation = std::max(stats.max_deviation, deviation);
    if (v > 0) ++stats.flow_seconds;
    if (n < last && !std::isnan(pv[n + 1])) trapezoids += (v + pv[n + 1]) / 2;
  }
  if (stats.samples == 0) return stats;
  const double n = static_cast<double>(stats.samples);
  stats.pv_mean = sum / n;
  stats.mean_deviation = deviation_sum / n;
  double squares = 0;
  for (std::size_t k = first; k <= last; ++k) {
    if (!std::isnan(pv[k])) squares += (pv[k] - stats.pv_mean) * (pv[k] - stats.pv_mean);
  }
  stats.pv_stddev = std::sqrt(squares / n);
  stats.delivered = trapezoids / 60;
  return stats;
}

std::string DeliveredUnit(std::string_view unit) {
  if (unit == "sccm") return "cm³";
  if (unit == "slpm") return "L";
  if (unit == "per" || unit == "%") return "%·min";
  return "";
}
