// SPDX-License-Identifier: MIT
#include "ctl/pg_export.h"

#include <algorithm>

#include "common/run_time_error.h"
#include "ctl/ctl_args.h"
#include "ctl/ctl_run.h"
#include "historian/local_clock.h"
#include "historian/pg_readback.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"

namespace {

constexpr int kExportFailed = 1;

}  // namespace

int RunCtlExport(const CtlRequest& r, std::ostream& out, std::ostream& err) {
  std::string refusal;
  const auto from = ReadMessageTime(r.from_time, LocalToUtcHere, refusal);
  const auto to = ReadMessageTime(r.to_time, LocalToUtcHere, refusal);
  if (!from || !to || from->utc > to->utc) {
    err << "kvx-ctl: --from and --to take ISO 8601 times (2026-12-15T16:30:01, with or without "
           "+01:00), --from first\n";
    return kCtlRefused;
  }
  PgConnection db;
  std::string failure;
  if (!db.Open(r.database, failure)) {
    err << "kvx-ctl: the database cannot be reached: " << failure << "\n";
    return kExportFailed;
  }
  std::vector<ExportSecond> seconds;
  std::vector<ExportEvent> events;
  try {
    seconds = ExportSeconds(db, r.station, from->utc, to->utc);
    events = ExportEvents(db, r.station, from->utc, to->utc);
  } catch (const PgFailure& f) {
    err << "kvx-ctl: the database refused the export: " << f.message << "\n";
    return kExportFailed;
  }
  if (seconds.empty()) {
    err << "kvx-ctl: station " << r.station << " has no readings from " << r.from_time << " to "
        << r.to_time << "\n";
    return kExportFailed;
  }
  const int64_t first = seconds.front().time;
  const auto count = static_cast<std::size_t>(seconds.back().time - first + 1);
  LoggingBuffer log;
  log.PvSamples.assign(count, LogSample{});
  log.SvSamples.assign(count, LogSample{});
  log.SampleCount = static_cast<int32_t>(count);
  log.StartStamp = StartStampText(LocalTimeOfUtc(first));
  std::vector<LogEvent> noted;
  std::size_t next = 0;
  for (std::size_t n = 0; n < count; ++n) {
    if (n > 0) {
      log.PvSamples[n] = log.PvSamples[n - 1];
      log.SvSamples[n] = log.SvSamples[n - 1];
    }
    const int64_t time = first + static_cast<int64_t>(n);
    if (next < seconds.size() && seconds[next].time == time) {
      for (std::size_t c = 0; c < 8; ++c) {
        if (seconds[next].pv[c]) log.PvSamples[n][c] = *seconds[next].pv[c];
        if (seconds[next].sv[c]) log.SvSamples[n][c] = *seconds[next].sv[c];
      }
      ++next;
    } else {
      noted.push_back({static_cast<int32_t>(n), LocalTimeOfUtc(time), kNoReportEvent});
    }
  }
  for (const ExportEvent& e : events) {
    const int64_t sample = std::clamp<int64_t>(e.time - first, 0, static_cast<int64_t>(count) - 1);
    noted.push_back({static_cast<int32_t>(sample), LocalTimeOfUtc(e.time), e.text});
  }
  std::stable_sort(noted.begin(), noted.end(),
                   [](const LogEvent& a, const LogEvent& b) { return a.sample < b.sample; });
  std::string event_file = EventFileHeader();
  for (const LogEvent& e : noted) event_file += EventFileRow(e);
  try {
    WriteDataLoggingFile(log, "ALL", r.out);
    ReplaceFile(EventFilePath(r.out), event_file);
  } catch (const RunTimeError& e) {
    err << "kvx-ctl: --out " << r.out << ": " << e.description << "\n";
    return kExportFailed;
  }
  out << "exported " << count << " seconds of station " << r.station << " to " << r.out
      << " and its event file\n";
  return kCtlOk;
}
