// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "review/run_events.h"
#include "review/run_file.h"

// What a selected range of a saved run says of one channel. Samples whose row was not read are
// left out, and so are the rows of seconds without a report (they repeat the last values):
// `samples` counts the reported rows read, `repeated` the others read.
struct RangeStats {
  std::size_t samples = 0;
  std::size_t repeated = 0;
  double pv_mean = 0;
  double pv_min = 0;
  double pv_max = 0;
  double pv_stddev = 0;       // of the samples themselves (divided by their count)
  double mean_deviation = 0;  // mean of |PV - SV|
  double max_deviation = 0;   // largest |PV - SV|
  // Whole seconds: from sample n to n + 1, both read and no pause between them. Gas flowed in one
  // whose PV is above zero at either end, so the count never exceeds the range's length.
  std::size_t flow_seconds = 0;
  // PV integrated over time in the channel's unit x minutes: one trapezoid per whole second,
  // (PV(n) + PV(n+1)) / 2 x 1 s, over 60.
  double delivered = 0;
};

// Statistics of column `column` over `parts` of the run (samples, both ends included, clipped to
// the run); `events` tells the seconds without a report and the pauses.
RangeStats ColumnRangeStats(const RunData& run, const RunEvents& events, std::size_t column,
                            const std::vector<SampleSpan>& parts);

// The unit of `delivered` for a channel measured in `unit` as the monitor shows it: a standard
// cubic centimetre per minute over minutes is "cm³", a standard litre per minute "L", a percent of
// full scale "%·min". Empty for a unit not known (a file without its units).
std::string DeliveredUnit(std::string_view unit);

// The unit as the operator reads it beside a value: "sccm", "slpm", and "%" for "per".
std::string ShownUnit(std::string_view unit);

// A value of a channel in its decimals and unit ("79.96 sccm"); without a description (older
// files) as read, no unit. "-" for a sample that was not read.
std::string ChannelValueText(double value, const ChannelMeta* meta);
// A statistic of a channel: as ChannelValueText, without a description rounded to four decimals.
std::string StatValueText(double value, const ChannelMeta* meta);
// A change per second in the channel's unit ("0.0125 slpm/s"), rounded to four decimals; one too
// small for them in four figures ("5.215E-06 sccm/s"), never as 0.
std::string SlopeText(double per_second, const ChannelMeta* meta);
// The delivered amount in its unit ("12.5 cm³"), rounded to four decimals.
std::string DeliveredText(double delivered, const ChannelMeta* meta);
