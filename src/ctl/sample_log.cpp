// SPDX-License-Identifier: MIT
#include "ctl/sample_log.h"

#include "polling/logged_second.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"

namespace {

// Runs a timed logging session into two files kept side by side, the sample CSV and its event
// file. RunFilesRefusal vets the paths, OpenRunFiles opens both, and LogSamples then writes their
// headers and appends as it samples. Events pile up in station.Record, and AppendNewEvents moves
// those not yet written to disk, using an index that LogSamples holds for the run.
constexpr std::string_view kAll = "ALL";

// `written` is the caller's place in the event list: with 2 written and 5 noted, rows 2 to 4 go
// out in one append and it becomes 5.
void AppendNewEvents(Station& station, RunFiles& files, std::size_t& written) {
  std::string text;
  const std::vector<LogEvent>& events = station.Record.events;
  for (; written < events.size(); ++written) text += EventFileRow(events[written]);
  if (!text.empty()) AppendRows(files.events, text);
}

}  // namespace

std::string RunFilesRefusal(const std::filesystem::path& csv,
                            const std::vector<std::filesystem::path>& inputs) {
  const std::filesystem::path events = EventFilePath(csv);
  if (events == csv) return csv.string() + " is where its event file would go";
  for (const std::filesystem::path& file : {csv, events}) {
    // Writing it would empty the input it is read from.
    if (const std::filesystem::path* input = SameFileAmong(file, inputs)) {
      return file.string() + " is the same file as " + input->string();
    }
  }
  for (const std::filesystem::path& file : {csv, events}) {
    if (std::string refusal = RowsRefusal(file); !refusal.empty()) return refusal;
    if (std::string link = LinkRefusal(file); !link.empty()) return link;
  }
  // An event file without its CSV belongs to no earlier run of this name: it is not ours to empty.
  std::error_code ec;
  // symlink_status does not follow links, so even a dangling link counts as present.
  if (std::filesystem::exists(std::filesystem::symlink_status(events, ec)) &&
      !std::filesystem::exists(std::filesystem::symlink_status(csv, ec))) {
    return events.string() + " is there without " + csv.filename().string() +
           ", so it is no event file of an earlier run; move it away or choose another name";
  }
  return "";
}

void OpenRunFiles(RunFiles& files, const std::filesystem::path& csv) {
  files.csv = csv;
  OpenRows(files.rows, csv);
  OpenRows(files.events, EventFilePath(csv));
}

MissedReplies LogSamples(Station& station, int32_t seconds, RunFiles& files,
                         const std::atomic<bool>& stop, const std::function<bool()>& poll,
                         std::ostream& err, const std::function<void()>& taken) {
  AppendRows(files.rows, DataLoggingHeader(kAll));
  AppendRows(files.events, EventFileHeader());
  // The buffer and record are reset before the start event is noted; the other way round, the new
  // record would drop that event.
  ResetLoggingBuffer(station);
  station.Record = LoggingRecord{};
  station.Record.name = kAll;
  NoteLogEvent(station, kLoggingStartEvent);
  NoteRunMetadata(station);
  std::size_t events_written = 0;
  MissedReplies missed;

  // Starting from the current second makes the first sample wait for the next change: a run begun
  // in second 12 first samples in 13.
  int last_second = station.platform.Now().second;
  for (int32_t n = 0; n < seconds && !stop; ++n) {
    // One sample per change of the wall-clock second, as the logging windows take them.
    while (!stop && station.platform.Now().second == last_second) station.platform.Sleep(20);
    if (stop) break;
    last_second = station.platform.Now().second;
    const bool replied = poll();
    NoteReply(missed, n, replied, err);
    const int32_t sample = TakeLoggedSecond(station, replied);
    // Called before the append below, so events it notes reach disk with this sample.
    if (taken) taken();
    AppendRows(files.rows, DataLoggingRow(station.Logging, kAll, sample));
    AppendNewEvents(station, files, events_written);
  }
  StopLoggingRun(station);
  NoteLogEvent(station, SavedEventText(files.csv));
  // Also writes the start event when the run was stopped before its first sample.
  AppendNewEvents(station, files, events_written);
  return missed;
}
