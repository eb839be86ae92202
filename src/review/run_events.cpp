// SPDX-License-Identifier: MIT
#include "review/run_events.h"

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "common/run_time_error.h"
#include "review/line_reader.h"
#include "station/log_events.h"
#include "storage/logging_journal.h"

namespace {

// Turns the event file beside a saved run into sample spans and command marks on the run's time
// axis. ReadRunEvents sorts the lines by their text and gives the samples of repeated values to
// AddSample, which joins neighbours. An open port loss is carried from line to line in lost_since,
// so the result depends on the order of the lines.
constexpr std::string_view kPortLost = "port lost";
constexpr std::string_view kPortBack = "port back";

// Samples 5, 6, 6, 9 give the spans 5..6 and 9..9. Only the last span is compared, so a sample
// that steps back before it opens a new one.
void AddSample(std::vector<SampleSpan>& spans, int64_t sample) {
  if (!spans.empty() && sample >= spans.back().first && sample <= spans.back().last + 1) {
    spans.back().last = std::max(spans.back().last, sample);
    return;
  }
  spans.push_back({sample, sample});
}

}  // namespace

RunEvents ReadRunEvents(const std::filesystem::path& csv, int64_t last_sample) {
  RunEvents events;
  const std::filesystem::path path = EventFilePath(csv);
  std::error_code ec;
  if (path == csv || !std::filesystem::is_regular_file(path, ec)) return events;
  std::optional<int64_t> lost_since;
  try {
    ReadLines(path, [&](std::string_view line, std::size_t number, bool ended) {
      if (number == 1) return true;  // the header
      // "n,H:MM:SS,YYYY-MM-DD hh:mm:ss,text"
      const std::size_t c1 = line.find(',');
      const std::size_t c2 = line.find(',', c1 == std::string_view::npos ? c1 : c1 + 1);
      const std::size_t c3 = line.find(',', c2 == std::string_view::npos ? c2 : c2 + 1);
      int64_t sample = -1;
      // c3 is tested first because a missing comma leaves no usable end for from_chars. An empty
      // or overflowing number leaves sample at -1, which the last test drops.
      if (!ended || c3 == std::string_view::npos ||
          std::from_chars(line.data(), line.data() + c1, sample).ptr != line.data() + c1 ||
          sample < 0) {
        ++events.skipped_lines;
        return true;
      }
      const std::string_view time = line.substr(c2 + 1, c3 - c2 - 1);
      const std::string_view text = line.substr(c3 + 1);
      // The run's start, stop and save are no commands to mark.
      if (IsRunMark(text)) return true;
      if (text == kNoReportEvent) {
        AddSample(events.no_report, sample);
      } else if (text == kPortLost) {
        // A second loss before the port is back keeps the earlier start.
        if (!lost_since) lost_since = sample;
      } else if (text == kPortBack) {
        if (lost_since) events.port_lost.push_back({*lost_since, sample});
        lost_since.reset();
      } else {
        events.commands.push_back({sample, std::string(time) + "  " + std::string(text)});
      }
      return true;
    });
  } catch (const RunTimeError&) {
    // An event file that cannot be read leaves the curves as they are.
    ++events.skipped_lines;
  }
  // max keeps first from passing last when the loss was noted after last_sample.
  if (lost_since) events.port_lost.push_back({*lost_since, std::max(*lost_since, last_sample)});
  return events;
}
