// SPDX-License-Identifier: MIT
#include "review/range_export.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "common/number_text.h"
#include "review/journal_run.h"
#include "review/line_reader.h"
#include "review/run_clock.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "values/value_formats.h"

namespace {

constexpr std::size_t kPartSize = 1 << 20;
constexpr std::string_view kCrLfText = "\r\n";

std::string RangeEvents(const std::filesystem::path& csv, std::size_t first, std::size_t last) {
  std::string text = EventFileHeader();
  std::error_code ec;
  // A journal keeps its events inside; "Logging.LOG" beside it belongs to no run.
  if (IsJournalFile(csv) || !std::filesystem::is_regular_file(EventFilePath(csv), ec)) return text;
  ReadLines(EventFilePath(csv), [&](std::string_view line, std::size_t number, bool ended) {
    const std::size_t c1 = line.find(',');
    const std::size_t c2 = line.find(',', c1 == std::string_view::npos ? c1 : c1 + 1);
    std::size_t sample = 0;
    if (number == 1 || !ended || c2 == std::string_view::npos ||
        std::from_chars(line.data(), line.data() + c1, sample).ptr != line.data() + c1 ||
        sample < first || sample > last) {
      return true;
    }
    const int32_t n = static_cast<int32_t>(sample - first);
    text += std::to_string(n) + "," + FormatHMS(n) + std::string(line.substr(c2));
    text += kCrLfText;
    return true;
  });
  return text;
}

}  // namespace

void ExportRange(const RunData& run, std::size_t first, std::size_t last,
                 const std::filesystem::path& path) {
  const std::size_t count = run.Samples();
  last = count == 0 ? 0 : std::min(last, count - 1);
  const bool all = run.channels.size() > 1;
  std::string header = DataLoggingHeader(all ? "ALL" : "CH1");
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
  ReplaceFile(EventFilePath(path), RangeEvents(run.path, first, last));
}

std::string RangeFileName(const RunData& run, std::size_t first) {
  if (!run.start) return run.path.stem().string() + " range.CSV";
  // The name the station gives a run of these channels; a journal's file name holds none.
  const std::string name =
      run.channels.size() == 1 ? "CH" + std::to_string(run.channels[0] + 1) : "ALL";
  return "[" + name + "]" + StartStampText(CalendarAfter(*run.start, static_cast<int64_t>(first))) +
         " range.CSV";
}
