// SPDX-License-Identifier: MIT
#include "ctl/saved_run_actions.h"

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "common/run_time_error.h"
#include "ctl/ctl_run.h"
#include "ctl/ctl_table.h"
#include "ctl/kept_files.h"
#include "ctl/plot_refusal.h"
#include "ctl/told_line.h"
#include "review/range_export.h"
#include "review/range_table.h"
#include "review/run_reading.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"

namespace {

namespace fs = std::filesystem;

// Answers two command-line requests on a saved run: print a table of a sample range, or cut that
// range into a new logging file. Both go through ReadRequested, which opens the run, refuses a
// range that does not fit, and settles the range into sample indexes held here beside the run and
// its events. Results go to `out` and refusals and notes to `err`, so a script can read the output
// alone. Each refusal ends the action before it writes a result.
struct RunRange {
  RunData run;
  RunEvents events;
  SampleSpan range;
};

// The run of `request.csv` (a logging file or a station's journal) and the range asked for; none
// after telling `err` why not.
std::optional<RunRange> ReadRequested(const CtlRequest& request, std::ostream& err) {
  RunRange saved;
  try {
    OpenedRun opened = *OpenRun(request.csv);
    saved.run = std::move(opened.run);
    saved.events = std::move(opened.events);
  } catch (const RunFileError& e) {
    TellLine(err, e.what());
    return std::nullopt;
  } catch (const RunTimeError& e) {
    TellLine(err, request.csv + ": " + e.description + " (" + std::to_string(e.number) + ")");
    return std::nullopt;
  }
  if (const std::string refusal = PlotRangeRefusal(request, saved.run, saved.events);
      !refusal.empty()) {
    TellLine(err, refusal);
    return std::nullopt;
  }
  const std::string note = SkippedRowsNote(saved.run);
  if (!note.empty()) TellLine(err, request.csv + ": " + note);
  // The count is made signed before 1 is taken off, so an empty run gives -1 and not a huge index.
  // With 600 samples `last` is 599: a request to 1000 is cut to 599, and one without ends covers 0
  // to 599.
  const auto last = static_cast<int64_t>(saved.run.Samples()) - 1;
  saved.range = {request.from.value_or(0), std::min<int64_t>(request.to.value_or(last), last)};
  return saved;
}

}  // namespace

int RunCtlStats(const CtlRequest& request, std::ostream& out, std::ostream& err) {
  const std::optional<RunRange> saved = ReadRequested(request, err);
  if (!saved) return kCtlRefused;
  std::array<bool, kChannelCount> shown{};
  shown.fill(true);
  if (request.channels) shown = *request.channels;
  const RangeTable table = RangeTableOf(saved->run, saved->events, shown, saved->range);
  // CSV output is the table alone; the heading and the note are printed only in the plain form
  // below.
  if (request.format == CtlRequest::Format::Csv) {
    out << RangeTableText(table, ',');
    return kCtlOk;
  }
  std::vector<std::vector<std::string>> rows = {RangeColumns()};
  for (const RangeRow& row : table.rows) rows.push_back(RangeCells(row));
  out << RangeHeading(saved->run, saved->events, saved->range) << "\n" << RowsText(rows, false);
  if (!table.note.empty()) out << table.note << "\n";
  return kCtlOk;
}

int RunCtlCut(const CtlRequest& request, std::ostream& out, std::ostream& err) {
  const fs::path path = request.out;
  const std::optional<RunRange> saved = ReadRequested(request, err);
  if (!saved) return kCtlRefused;
  // This check compares the output with the run that was read, so it has to follow ReadRequested.
  if (const std::string refusal = RangeOutRefusal(path, saved->run); !refusal.empty()) {
    TellLine(err, "--out " + refusal);
    return kCtlRefused;
  }
  if (const std::string refusal =
          EmptyRangeRefusal(saved->run, static_cast<std::size_t>(saved->range.first),
                            static_cast<std::size_t>(saved->range.last));
      !refusal.empty()) {
    TellLine(err, request.csv + ": " + refusal);
    return kCtlRefused;
  }
  if (const std::string refusal = RunFilesTakenRefusal(path); !refusal.empty()) {
    TellLine(err, refusal);
    return kCtlRefused;
  }
  try {
    // Both ends are sample indexes, so `last` names the final sample and is no count.
    ExportRange(saved->run, saved->events, static_cast<std::size_t>(saved->range.first),
                static_cast<std::size_t>(saved->range.last), path);
  } catch (const RunTimeError& e) {
    TellLine(err, path.string() + ": " + e.description + " (" + std::to_string(e.number) + ")");
    return kCtlRefused;
  }
  out << path.string() << "\n" << EventFilePath(path).string() << "\n";
  return kCtlOk;
}
