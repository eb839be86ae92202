// SPDX-License-Identifier: MIT
#include "review/range_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"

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

std::string ShownUnit(std::string_view unit) {
  return unit == "per" ? "%" : std::string(unit);
}

namespace {

std::string FourDecimals(double value) {
  return NumberText(std::round(value * 10000) / 10000);
}

}  // namespace

std::string ChannelValueText(double value, const ChannelMeta* meta) {
  if (std::isnan(value)) return "-";
  if (meta == nullptr) return NumberText(value);
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", meta->decimals, value);
  std::string shown = text;
  // "-0.0" reads as a flow against the direction.
  if (shown.starts_with('-') && shown.find_first_not_of("-0.") == std::string::npos) {
    shown.erase(0, 1);
  }
  const std::string unit = ShownUnit(meta->unit);
  return unit.empty() ? shown : shown + " " + unit;
}

std::string StatValueText(double value, const ChannelMeta* meta) {
  return meta == nullptr ? FourDecimals(value) : ChannelValueText(value, meta);
}

std::string DeliveredText(double delivered, const ChannelMeta* meta) {
  const std::string unit = meta == nullptr ? "" : DeliveredUnit(meta->unit);
  return FourDecimals(delivered) + (unit.empty() ? " (unit x min)" : " " + unit);
}
