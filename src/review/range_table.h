// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "review/range_stats.h"
#include "review/run_plot.h"

// The range table the window shows and kvx-ctl stats prints, made once for both.

// One row: a channel over the samples of one measure. A channel whose unit (or, in percent, full
// scale) changed within the range has a row for each, named with its unit, so no figure mixes
// values of two units.
struct RangeRow {
  std::string name;                 // "CH6", "CH6 [sccm]", "CH1 other-run.CSV"
  std::optional<ChannelMeta> meta;  // the description its values are in; none for older files
  RangeStats stats;
};

struct RangeTable {
  std::vector<RangeRow> rows;
  // What the figures stand on, for the operator: the unit changes split and the pauses within
  // the range; empty when there was neither.
  std::string note;
};

// The rows of the shown channels of `run` over samples range.first..range.last, each followed by
// the rows of the same channel of `overlay` under that range, when given.
RangeTable RangeTableOf(const RunData& run, const RunEvents& events,
                        const std::array<bool, 8>& shown, const SampleSpan& range,
                        const PlotOverlay* overlay = nullptr);

// The heading of the table and the cells of a row, as text in the row's decimals and unit.
const std::vector<std::string>& RangeColumns();
std::vector<std::string> RangeCells(const RangeRow& row);

// The heading and the rows as lines of cells between `separator`s (a comma for CSV, a tab for the
// clipboard); a cell holding the separator, a quote or a line end is quoted.
std::string RangeTableText(const RangeTable& table, char separator);

// "Range 0:01:40 (2026-12-15 09:31:40) to 0:05:00 (…), length 0:03:20 (200 s)".
std::string RangeHeading(const RunData& run, const RunEvents& events, const SampleSpan& range);
