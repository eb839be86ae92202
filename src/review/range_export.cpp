// SPDX-License-Identifier: MIT
#include "review/range_export.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "review/run_clock.h"
#include "station/log_events.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "values/value_formats.h"

namespace {

// Copies a range of a saved run into a new logging file and its event file, both renumbered so
// that the first sample of the range is 0. The rows come from the run in memory and are made in
// parts of about 1 MiB; the events are read again from the file beside the run and gathered whole.
// The rows are written first, the events after them.
constexpr std::size_t kPartSize = 1 << 20;
constexpr std::string_view kCrLfText = "\r\n";

void AddLine(std::string& text, int64_t n, const std::string& time, std::string_view line) {
  text += std::to_string(n) + "," + FormatHMS(static_cast<int32_t>(n)) + "," + time + "," +
          std::string(line) + std::string(kCrLfText);
}

std::string RangeEvents(const RunData& run, const RunEvents& events, int64_t first, int64_t last) {
  std::string text = EventFileHeader();
  const RunClock clock = RunClockOf(run.start, events);
  const std::optional<LocalTime> at = LocalAt(clock, first);
  std::string start_time;
  // The run's description as it stands at the first sample: of each line naming the run or a
  // channel, the last at or before it.
  const EventLine* run_line = nullptr;
  std::map<std::string, const EventLine*> channel_lines;
  for (const EventLine& line : events.lines) {
    if (line.sample > first) continue;
    if (line.text.starts_with(kRunInfoPrefix)) run_line = &line;
    if (line.text.starts_with(kChannelInfoPrefix)) {
      channel_lines[line.text.substr(0, kChannelInfoPrefix.size() + 3)] = &line;
    }
    if (start_time.empty() && line.text == kLoggingStartEvent) start_time = line.time;
  }
  if (at) start_time = LocalTimeText(*at);
  AddLine(text, 0, start_time, kLoggingStartEvent);
  if (run_line != nullptr) AddLine(text, 0, start_time, run_line->text);
  for (const auto& [channel, line] : channel_lines) AddLine(text, 0, start_time, line->text);
  for (const SampleSpan& lost : events.port_lost) {
    if (lost.first < first && lost.last >= first) AddLine(text, 0, start_time, "port lost");
  }
  bool own_start = true;
  for (const EventLine& line : events.lines) {
    const bool start = line.text == kLoggingStartEvent;
    // The run's own start is the range's now; a start again keeps its place.
    if (start && std::exchange(own_start, false)) continue;
    if (line.sample < first || line.sample > last) continue;
    const bool described =
        line.text.starts_with(kRunInfoPrefix) || line.text.starts_with(kChannelInfoPrefix);
    if (described && line.sample == first) continue;
    AddLine(text, line.sample - first, line.time, line.text);
  }
  return text;
}

// Samples first..last of `run` as a logging file of its kind at `path`, numbered from 0.
void WriteRangeRows(const RunData& run, std::size_t first, std::size_t last,
                    const std::filesystem::path& path) {
  const std::size_t count = run.Samples();
  std::string header = DataLoggingHeader(run.channels.size() > 1 ? "ALL" : "CH1");
  std::size_t n = first;
  std::string text;
  ReplaceFile(path, [&](std::string_view& part) {
    text.clear();
    text += header;
    header.clear();
    for (; n <= last && n < count && text.size() < kPartSize; ++n) {
      if (std::isnan(run.pv[0][n])) continue;
      const int32_t number = static_cast<int32_t>(n - first);
      text += std::to_string(number) + "," + FormatHMS(number);
      for (std::size_t c = 0; c < run.channels.size(); ++c) {
        text += "," + NumberText(run.sv[c][n]) + "," + NumberText(run.pv[c][n]);
      }
      text += kCrLfText;
    }
    part = text;
    return n <= last && n < count;
  });
}

}  // namespace

void ExportRange(const RunData& run, const RunEvents& events, std::size_t first, std::size_t last,
                 const std::filesystem::path& path) {
  namespace fs = std::filesystem;
  const std::size_t count = run.Samples();
  last = count == 0 ? 0 : std::min(last, count - 1);
  // New events beside old rows would read as another run: the event file goes first, the one it
  // replaces kept aside until the rows are in place, and a failure puts the pair back as it was.
  const fs::path events_path = EventFilePath(path);
  const fs::path kept =
      FreeKeptPath(events_path.parent_path(), events_path.filename().string() + ".before");
  ReplaceFile(events_path,
              RangeEvents(run, events, static_cast<int64_t>(first), static_cast<int64_t>(last)),
              kept);
  std::error_code ec;
  try {
    WriteRangeRows(run, first, last, path);
  } catch (const RunTimeError&) {
    if (fs::exists(fs::symlink_status(kept, ec))) {
      fs::rename(kept, events_path, ec);
    } else {
      fs::remove(events_path, ec);
    }
    throw;
  }
  fs::remove(kept, ec);
}

bool IsRunOrItsEvents(const std::filesystem::path& path, const RunData& run) {
  const std::vector<std::filesystem::path> own = {run.path, EventFilePath(run.path)};
  if (SameFileAmong(path, own) != nullptr) return true;
  // A name not written yet is no file to compare: its spelling still names the run.
  return std::any_of(own.begin(), own.end(), [&](const std::filesystem::path& p) {
    return std::filesystem::absolute(path).lexically_normal() ==
           std::filesystem::absolute(p).lexically_normal();
  });
}

std::string RangeOutRefusal(const std::filesystem::path& path, const RunData& run) {
  // "part.LOG" is its own event file: the events would be written over the rows.
  if (EventFilePath(path) == path) {
    return path.string() + " would be its own event file; give a name that does not end in " +
           path.extension().string();
  }
  if (!IsRunOrItsEvents(path, run) && !IsRunOrItsEvents(EventFilePath(path), run)) return "";
  return path.string() + " or its event file is " + run.path.filename().string() +
         " or its event file, which the range is cut from";
}

std::string EmptyRangeRefusal(const RunData& run, std::size_t first, std::size_t last) {
  const std::size_t count = run.Samples();
  for (std::size_t n = first; n <= last && n < count; ++n) {
    if (!std::isnan(run.pv[0][n])) return "";
  }
  return "the range " + FormatHMS(static_cast<int32_t>(std::min<std::size_t>(first, INT32_MAX))) +
         " to " + FormatHMS(static_cast<int32_t>(std::min<std::size_t>(last, INT32_MAX))) +
         " holds no row that was read; a file of it would show nothing";
}

std::string RangeFileName(const RunData& run, const RunEvents& events, std::size_t first) {
  const std::optional<LocalTime> at =
      LocalAt(RunClockOf(run.start, events), static_cast<int64_t>(first));
  if (!at) return run.path.stem().string() + " range.CSV";
  // The name the station gives a run of these channels; a journal's file name holds none.
  const std::string name =
      run.channels.size() == 1 ? "CH" + std::to_string(run.channels[0] + 1) : "ALL";
  return "[" + name + "]" + StartStampText(*at) + " range.CSV";
}
