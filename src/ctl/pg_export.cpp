// SPDX-License-Identifier: MIT
#include "ctl/pg_export.h"

#include <algorithm>
#include <filesystem>

#include "common/run_time_error.h"
#include "ctl/ctl_args.h"
#include "ctl/ctl_run.h"
#include "ctl/kept_files.h"
#include "ctl/told_line.h"
#include "historian/local_clock.h"
#include "historian/pg_readback.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"

namespace {

// Turns a station's readings in the database into a logging CSV with an event file beside it. The
// request is checked first, then both queries run, and the readings are spread over a buffer with
// one slot per second from the first reading to the last. Gaps and stored events are gathered in
// one list, sorted by sample and written after the CSV. A refusal before the database is opened
// returns kCtlRefused, a failure from there on kExportFailed.
constexpr int kExportFailed = 1;
// A month and a day: any calendar month, wherever it starts, in one file of about 300 MB.
constexpr int64_t kExportDaysAtMost = 32;

}  // namespace

int RunCtlExport(const CtlRequest& r, std::ostream& out, std::ostream& err) {
  std::string refusal;
  const auto from = ReadMessageTime(r.from_time, LocalToUtcHere, refusal);
  if (!from) {
    TellLine(err, "--from: " + refusal);
    return kCtlRefused;
  }
  const auto to = ReadMessageTime(r.to_time, LocalToUtcHere, refusal);
  if (!to) {
    TellLine(err, "--to: " + refusal);
    return kCtlRefused;
  }
  if (from->utc > to->utc) {
    TellLine(err, "--from must not be after --to");
    return kCtlRefused;
  }
  // Every second of the range is held in memory as a run is, seconds without a reading included:
  // decades would end the program for want of memory before a row was written.
  if (to->utc - from->utc > kExportDaysAtMost * 86'400) {
    TellLine(err, "--from and --to are " + std::to_string((to->utc - from->utc) / 86'400) +
                      " days apart; export at most " + std::to_string(kExportDaysAtMost) +
                      " days at a time");
    return kCtlRefused;
  }
  if (const std::string refusal = RunFilesTakenRefusal(r.out); !refusal.empty()) {
    TellLine(err, refusal);
    return kCtlRefused;
  }
  PgConnection db;
  std::string failure;
  if (!db.Open(r.database, failure)) {
    TellLine(err, "the database cannot be reached: " + failure);
    return kExportFailed;
  }
  std::vector<ExportSecond> seconds;
  std::vector<ExportEvent> events;
  // Both queries finish before any file is written, so a failure here leaves no output behind.
  try {
    seconds = ExportSeconds(db, r.station, from->utc, to->utc);
    events = ExportEvents(db, r.station, from->utc, to->utc);
  } catch (const PgFailure& f) {
    TellLine(err, "the database refused the export: " + f.message);
    return kExportFailed;
  }
  if (seconds.empty()) {
    TellLine(err,
             "station " + r.station + " has no readings from " + r.from_time + " to " + r.to_time);
    return kExportFailed;
  }
  // The time axis starts at the first reading, not at --from, and both ends count: readings at
  // 100, 101 and 104 make 5 slots. This relies on the rows being in ascending time, and on the
  // empty case having returned above.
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
    // The whole previous row is copied before the new values go in, so a channel without a value
    // in a reported second repeats its last one too. Slot 0 has no row before it but always has a
    // reading, since the axis starts there.
    if (n > 0) {
      log.PvSamples[n] = log.PvSamples[n - 1];
      log.SvSamples[n] = log.SvSamples[n - 1];
    }
    const int64_t time = first + static_cast<int64_t>(n);
    // `next` moves on only when its time matches, so the rows must have strictly ascending times,
    // one per second. With readings at 100, 101 and 104, the slots for 102 and 103 find no match
    // and are noted as gaps.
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
    // Events are asked for over the whole requested range, which can reach beyond the readings.
    // With 5 slots from 100, an event at 97 lands on sample 0 and one at 110 on sample 4; its own
    // time is still written beside it.
    const int64_t sample = std::clamp<int64_t>(e.time - first, 0, static_cast<int64_t>(count) - 1);
    noted.push_back({static_cast<int32_t>(sample), LocalTimeOfUtc(e.time), e.text});
  }
  // Stable, so within one sample the gap note stays ahead of the stored events, and these keep the
  // order the query gave them.
  std::stable_sort(noted.begin(), noted.end(),
                   [](const LogEvent& a, const LogEvent& b) { return a.sample < b.sample; });
  std::string event_file = EventFileHeader();
  for (const LogEvent& e : noted) event_file += EventFileRow(e);
  try {
    WriteDataLoggingFile(log, "ALL", r.out);
    ReplaceFile(EventFilePath(r.out), event_file);
  } catch (const RunTimeError& e) {
    TellLine(err, "--out " + r.out + ": " + e.description);
    return kExportFailed;
  }
  out << "exported " << count << " seconds of station " << r.station << " to " << r.out
      << " and its event file\n";
  return kCtlOk;
}
