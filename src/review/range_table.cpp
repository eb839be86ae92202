// SPDX-License-Identifier: MIT
#include "review/range_table.h"

#include <algorithm>

#include "common/number_text.h"
#include "review/run_clock.h"

namespace {

// One unit, or one full scale in percent, with the stretches of samples measured in it; the
// stretches need not adjoin.
struct Measure {
  ChannelMeta meta;
  std::vector<SampleSpan> parts;
};

// The parts of the channel's samples first..last grouped by measure, in the order each first
// appears; one group without a description.
std::vector<Measure> MeasuresOf(const RunEvents& events, int channel, int64_t first, int64_t last,
                                bool& described) {
  std::vector<Measure> measures;
  const std::vector<MetaPart> parts = MetaParts(events, channel, first, last);
  // Told apart from the empty ChannelMeta returned below, so that AddRows leaves the row without a
  // description instead of giving it a blank one.
  described = !parts.empty();
  if (!described) return {{ChannelMeta{}, {{first, last}}}};
  for (const MetaPart& part : parts) {
    // A measure that comes back joins its earlier group: sccm, slpm, sccm gives two groups, the
    // first with two parts, and so two rows in the table.
    auto it = std::find_if(measures.begin(), measures.end(),
                           [&](const Measure& m) { return SameMeasure(m.meta, part.meta); });
    if (it == measures.end()) {
      measures.push_back({part.meta, {{part.first, part.last}}});
    } else {
      // The latest description of the measure gives the decimals.
      it->meta = part.meta;
      it->parts.push_back({part.first, part.last});
    }
  }
  return measures;
}

std::string MeasureName(const ChannelMeta& meta) {
  const std::string unit = ShownUnit(meta.unit);
  // Percent values compare only under one full scale, so the name carries it to tell two percent
  // rows apart.
  if (meta.unit == "per") return "[" + unit + " of " + NumberText(meta.full_scale) + "]";
  return unit.empty() ? "" : "[" + unit + "]";
}

void AddNote(std::string& note, const std::string& text) {
  // Keeps one line of text, with "; " between notes and none before the first.
  note += (note.empty() ? "" : "; ") + text;
}

// The rows of one channel of `run` over first..last, `suffix` after their names; the unit changes
// split told in `note`.
void AddRows(RangeTable& table, const RunData& run, const RunEvents& events, int channel,
             int64_t first, int64_t last, const std::string& suffix) {
  const int column = run.ColumnOf(channel);
  // The range may end before an overlay begins, which leaves last below first; such a channel gets
  // no row.
  if (column < 0 || last < first) return;
  bool described = false;
  const std::vector<Measure> measures = MeasuresOf(events, channel, first, last, described);
  const std::string name = "CH" + std::to_string(channel + 1);
  for (const Measure& m : measures) {
    RangeRow row;
    // The unit goes into the name only when the channel has more than one row.
    row.name = name + (measures.size() > 1 ? " " + MeasureName(m.meta) : "") + suffix;
    if (described) row.meta = m.meta;
    row.stats = ColumnRangeStats(run, events, static_cast<std::size_t>(column), m.parts);
    table.rows.push_back(std::move(row));
  }
  if (measures.size() > 1) {
    const RunClock clock = RunClockOf(run.start, events);
    std::string changes;
    // Walks the parts in time order again, as the groups above no longer show when a measure gave
    // way to another.
    const std::vector<MetaPart> parts = MetaParts(events, channel, first, last);
    for (std::size_t i = 1; i < parts.size(); ++i) {
      // MetaParts also splits at a new full scale of a channel not in percent; that is the same
      // measure here and no change to tell.
      if (SameMeasure(parts[i - 1].meta, parts[i].meta)) continue;
      changes += (changes.empty() ? "" : ", ") + MeasureName(parts[i - 1].meta) + " to " +
                 MeasureName(parts[i].meta) + " at " +
                 TimeText(TimeAxis::Elapsed, clock, parts[i].first);
    }
    AddNote(table.note, name + suffix + " split at its unit change (" + changes + ")");
  }
}

}  // namespace

RangeTable RangeTableOf(const RunData& run, const RunEvents& events,
                        const std::array<bool, 8>& shown, const SampleSpan& range,
                        const PlotOverlay* overlay) {
  RangeTable table;
  // Sample n of the overlay lies at n + offset of the run, so the range is shifted back by offset:
  // with offset 100, the range 50..200 covers overlay samples 0..100.
  const auto offset = overlay == nullptr ? 0 : static_cast<int64_t>(overlay->offset);
  for (int channel : run.channels) {
    if (!shown[channel] || ChannelAbsent(events, channel)) continue;
    AddRows(table, run, events, channel, range.first, range.last, "");
    if (overlay == nullptr) continue;
    // The overlay's samples under the range: it may start later, earlier or not reach it.
    AddRows(table, overlay->run, overlay->events, channel,
            std::max<int64_t>(range.first - offset, 0), range.last - offset,
            " " + overlay->run.path.filename().string());
  }
  const RunClock clock = RunClockOf(run.start, events);
  for (const Pause& pause : clock.pauses) {
    // `pause.sample` is the first sample after the pause, so a pause at range.first lies before
    // the range: for 100..200 one at 100 is left out and one at 101 is told.
    if (pause.sample <= range.first || pause.sample > range.last) continue;
    AddNote(table.note, "logging paused " + PauseLengthText(pause) + " before " +
                            TimeText(TimeAxis::Elapsed, clock, pause.sample) +
                            ": flow on and delivered count the logged seconds only");
  }
  return table;
}

const std::vector<std::string>& RangeColumns() {
  // Built once and returned by reference. The order must match RangeCells, as the two are joined
  // by position alone.
  static const std::vector<std::string> columns = {
      "Channel",     "PV mean",     "PV min",    "PV max",  "PV std dev",  "mean |PV-SV|",
      "max |PV-SV|", "flow on (s)", "delivered", "samples", "repeated (s)"};
  return columns;
}

std::vector<std::string> RangeCells(const RangeRow& row) {
  // The pointer looks into `row`, which outlives its use here; null selects the texts without a
  // unit.
  const ChannelMeta* m = row.meta ? &*row.meta : nullptr;
  const RangeStats& s = row.stats;
  // With no reported row the statistics still hold their zero defaults, which would read as
  // measured values, so they show as "-". Flow time and delivered amount do not depend on this
  // count and are shown as they are.
  const bool any = s.samples > 0;
  auto stat = [&](double v) { return any ? StatValueText(v, m) : std::string("-"); };
  return {row.name,
          stat(s.pv_mean),
          stat(s.pv_min),
          stat(s.pv_max),
          stat(s.pv_stddev),
          stat(s.mean_deviation),
          stat(s.max_deviation),
          std::to_string(s.flow_seconds),
          DeliveredText(s.delivered, m),
          std::to_string(s.samples),
          std::to_string(s.repeated)};
}

std::string RangeTableText(const RangeTable& table, char separator) {
  auto line = [&](const std::vector<std::string>& cells) {
    std::string text;
    for (std::size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) text += separator;
      const std::string& cell = cells[i];
      // The separator is part of the search, so the same cell may be quoted for one output and
      // plain for another.
      if (cell.find_first_of(std::string(1, separator) + "\"\r\n") == std::string::npos) {
        text += cell;
        continue;
      }
      text += '"';
      // A quote inside a quoted cell is doubled: a"b becomes "a""b".
      for (char c : cell) text += c == '"' ? std::string("\"\"") : std::string(1, c);
      text += '"';
    }
    return text + "\n";
  };
  std::string text = line(RangeColumns());
  for (const RangeRow& row : table.rows) text += line(RangeCells(row));
  return text;
}

std::string RangeHeading(const RunData& run, const RunEvents& events, const SampleSpan& range) {
  const RunClock clock = RunClockOf(run.start, events);
  // Seconds between the two ends, one less than the samples: 100..300 is 200 s over 201 samples.
  const int64_t length = range.last - range.first;
  return "Range " + WhenText(clock, range.first) + " to " + WhenText(clock, range.last) +
         ", length " + TimeText(TimeAxis::Elapsed, RunClock{}, length) + " (" +
         std::to_string(length) + " s)";
}
