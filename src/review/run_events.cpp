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

constexpr std::string_view kPortLost = "port lost";
constexpr std::string_view kPortBack = "port back";

void AddSample(std::vector<SampleSpan>& spans, int64_t sample) {
  if (!spans.empty() && sample >= spans.back().first && sample <= spans.back().last + 1) {
    spans.back().last = std::max(spans.back().last, sample);
    return;
  }
  spans.push_back({sample, sample});
}

}  // namespace

void AddRunEvent(EventsRead& read, int64_t sample, std::string_view time, std::string_view text) {
  RunEvents& events = read.events;
  // The run's start, stop and save are no commands to mark.
  if (IsRunMark(text)) return;
  if (text == kNoReportEvent) {
    AddSample(events.no_report, sample);
  } else if (text == kPortLost) {
    if (!read.lost_since) read.lost_since = sample;
  } else if (text == kPortBack) {
    if (read.lost_since) events.port_lost.push_back({*read.lost_since, sample});
    read.lost_since.reset();
  } else {
    events.commands.push_back({sample, std::string(time) + "  " + std::string(text)});
  }
}

RunEvents EventsOf(EventsRead read, int64_t last_sample) {
  if (read.lost_since) {
    read.events.port_lost.push_back({*read.lost_since, std::max(*read.lost_since, last_sample)});
  }
  return std::move(read.events);
}

RunEvents ReadRunEvents(const std::filesystem::path& csv, int64_t last_sample) {
  EventsRead read;
  const std::filesystem::path path = EventFilePath(csv);
  std::error_code ec;
  if (path == csv || !std::filesystem::is_regular_file(path, ec)) return {};
  try {
    ReadLines(path, [&](std::string_view line, std::size_t number, bool ended) {
      if (number == 1) return true;  // the header
      // "n,H:MM:SS,YYYY-MM-DD hh:mm:ss,text"
      const std::size_t c1 = line.find(',');
      const std::size_t c2 = line.find(',', c1 == std::string_view::npos ? c1 : c1 + 1);
      const std::size_t c3 = line.find(',', c2 == std::string_view::npos ? c2 : c2 + 1);
      int64_t sample = -1;
      if (!ended || c3 == std::string_view::npos ||
          std::from_chars(line.data(), line.data() + c1, sample).ptr != line.data() + c1 ||
          sample < 0) {
        ++read.events.skipped_lines;
        return true;
      }
      AddRunEvent(read, sample, line.substr(c2 + 1, c3 - c2 - 1), line.substr(c3 + 1));
      return true;
    });
  } catch (const RunTimeError&) {
    // An event file that cannot be read leaves the curves as they are.
    ++read.events.skipped_lines;
  }
  return EventsOf(std::move(read), last_sample);
}
