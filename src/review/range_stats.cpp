// SPDX-License-Identifier: MIT
#include "review/range_stats.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"

namespace {

// Whether `n` lies in one of `spans` (in sample order), looked for from `at` on as n grows.
bool InSpans(const std::vector<SampleSpan>& spans, int64_t n, std::size_t& at) {
  while (at < spans.size() && spans[at].last < n) ++at;
  // `at` rests on the first span ending at or after n, so n must not fall between calls that share
  // one `at`.
  return at < spans.size() && spans[at].first <= n;
}

}  // namespace

// Two sets of figures come from one walk: flow time and delivered amount use pairs of neighbouring
// samples, repeated rows included, while mean, extremes and deviations use the reported rows
// alone.
RangeStats ColumnRangeStats(const RunData& run, const RunEvents& events, std::size_t column,
                            const std::vector<SampleSpan>& parts) {
  RangeStats stats;
  const auto count = static_cast<int64_t>(run.Samples());
  if (column >= run.pv.size() || count == 0) return stats;
  const std::vector<double>& pv = run.pv[column];
  const std::vector<double>& sv = run.sv[column];
  std::vector<int64_t> restarts;
  for (const LoggingStart& restart : Restarts(events)) restarts.push_back(restart.sample);
  double sum = 0;
  double deviation_sum = 0;
  double trapezoids = 0;
  // The squares about the mean, taken as the samples come (Welford): one pass over a week.
  double running_mean = 0;
  double squares = 0;
  for (const SampleSpan& part : parts) {
    const int64_t first = std::max<int64_t>(part.first, 0);
    const int64_t last = std::min(part.last, count - 1);
    // Starts again with each part: InSpans cannot step back if a part lies before the last one
    // walked.
    std::size_t repeat_at = 0;
    for (int64_t n = first; n <= last; ++n) {
      const double v = pv[n];
      if (std::isnan(v)) continue;
      // A pair must lie within the part, have both ends read and not reach across a restart, or
      // the trapezoid would count time that was not logged as this measure.
      if (n < last && !std::isnan(pv[n + 1]) &&
          std::find(restarts.begin(), restarts.end(), n + 1) == restarts.end()) {
        trapezoids += (v + pv[n + 1]) / 2;
        if (v > 0 || pv[n + 1] > 0) ++stats.flow_seconds;
      }
      if (InSpans(events.no_report, n, repeat_at)) {
        ++stats.repeated;
        continue;
      }
      // Seeded from the first reported value; the zero defaults would otherwise stand as the
      // minimum of a channel that stays above zero.
      if (stats.samples == 0) stats.pv_min = stats.pv_max = v;
      ++stats.samples;
      const double step = v - running_mean;
      running_mean += step / static_cast<double>(stats.samples);
      // Uses the distance from the mean before and after the update: for 2 and then 4 the sum goes
      // 0, then 2 x (4 - 3) = 2, and the deviation ends as sqrt(2 / 2) = 1.
      squares += step * (v - running_mean);
      sum += v;
      stats.pv_min = std::min(stats.pv_min, v);
      stats.pv_max = std::max(stats.pv_max, v);
      const double deviation = std::abs(v - sv[n]);
      deviation_sum += deviation;
      stats.max_deviation = std::max(stats.max_deviation, deviation);
    }
  }
  // The trapezoids are in unit x seconds: 61 samples at 30 make 60 trapezoids, 1800 in sum, so 30
  // delivered.
  stats.delivered = trapezoids / 60;
  // Without a reported row the divisions below would be by zero; delivered, flow_seconds and
  // repeated keep what was counted.
  if (stats.samples == 0) return stats;
  const double n = static_cast<double>(stats.samples);
  stats.pv_mean = sum / n;
  stats.mean_deviation = deviation_sum / n;
  stats.pv_stddev = std::sqrt(squares / n);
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
  const double rounded = std::round(value * 10000) / 10000;
  // A true zero must leave here, since the logarithm below has no finite value for it.
  if (rounded != 0 || value == 0 || !std::isfinite(value)) return NumberText(rounded);
  // Too small for four decimals (a slope over a week) is no zero: four figures of it.
  const double power = std::pow(10.0, 3 - std::floor(std::log10(std::abs(value))));
  // For 0.000005215 the exponent is -6 and power 1e9, so 5215 / 1e9 comes back with its four
  // figures.
  return NumberText(std::round(value * power) / power);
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

std::string SlopeText(double per_second, const ChannelMeta* meta) {
  if (std::isnan(per_second)) return "-";
  const std::string unit = meta == nullptr ? "" : ShownUnit(meta->unit);
  return FourDecimals(per_second) + (unit.empty() ? "/s" : " " + unit + "/s");
}

std::string DeliveredText(double delivered, const ChannelMeta* meta) {
  const std::string unit = meta == nullptr ? "" : DeliveredUnit(meta->unit);
  return FourDecimals(delivered) + (unit.empty() ? " (unit x min)" : " " + unit);
}
