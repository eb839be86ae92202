// SPDX-License-Identifier: MIT
#include "ctl/sample_log.h"

#include "station/followers.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"

namespace {

constexpr std::string_view kAll = "ALL";

void AppendNewEvents(Station& station, RunFiles& files, std::size_t& written) {
  std::string text;
  const std::vector<LogEvent>& events = station.Record.events;
  for (; written < events.size(); ++written) text += EventFileRow(events[written]);
  if (!text.empty()) AppendRows(files.events, text);
}

}  // namespace

std::string RunFilesRefusal(const std::filesystem::path& csv,
                            const std::vector<std::filesystem::path>& inputs) {
  if (EventFilePath(csv) == csv) return csv.string() + " is where its event file would go";
  for (const std::filesystem::path& file : {csv, EventFilePath(csv)}) {
    // Device and inode: a hard link or "./" names the same file, and writing it would empty the
    // input it is read from.
    for (const std::filesystem::path& input : inputs) {
      std::error_code ec;
      if (std::filesystem::equivalent(file, input, ec) && !ec) {
        return file.string() + " is the same file as " + input.string();
      }
    }
  }
  std::string refusal = RowsRefusal(csv);
  return refusal.empty() ? RowsRefusal(EventFilePath(csv)) : refusal;
}

void OpenRunFiles(RunFiles& files, const std::filesystem::path& csv) {
  files.csv = csv;
  OpenRows(files.rows, csv);
  OpenRows(files.events, EventFilePath(csv));
}

MissedReplies LogSamples(Station& station, int32_t seconds, RunFiles& files,
                         const std::atomic<bool>& stop, const std::function<bool()>& poll,
                         std::ostream& err) {
  AppendRows(files.rows, DataLoggingHeader(kAll));
  AppendRows(files.events, EventFileHeader());
  ResetLoggingBuffer(station);
  station.Record = LoggingRecord{};
  station.Record.name = kAll;
  NoteLogEvent(station, kLoggingStartEvent);
  NoteRunMetadata(station);
  std::size_t events_written = 0;
  MissedReplies missed;

  int last_second = station.platform.Now().second;
  for (int32_t n = 0; n < seconds && !stop; ++n) {
    // One sample per change of the wall-clock second, as the logging windows take them.
    while (!stop && station.platform.Now().second == last_second) station.platform.Sleep(20);
    if (stop) break;
    last_second = station.platform.Now().second;
    const bool replied = poll();
    NoteReply(missed, n, replied, err);
    AppendSample(station);
    station.Logging.SampleCount = n + 1;
    if (!replied) NoteLogEvent(station, kNoReportEvent);
    NoteChannelChanges(station);
    TellReport(station, replied);
    AppendRows(files.rows, DataLoggingRow(station.Logging, kAll, n));
    AppendNewEvents(station, files, events_written);
  }
  StopLoggingRun(station);
  NoteLogEvent(station, SavedEventText(files.csv));
  AppendNewEvents(station, files, events_written);
  return missed;
}
