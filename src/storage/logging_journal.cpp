// SPDX-License-Identifier: MIT
#include "storage/logging_journal.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/messages.h"
#include "common/number_text.h"
#include "protocol/port_watch.h"
#include "protocol/report_parser.h"
#include "station/log_events.h"
#include "storage/data_logging_file.h"
#include "storage/durable_rows.h"
#include "storage/file_io.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJournalName = "Logging.journal";
constexpr std::string_view kJournalMark = "KVX-JOURNAL";

// A journal names its run; only the station's own names and stamps make a file name from it.
bool IsRunName(std::string_view name) {
  return name == "ALL" ||
         (name.size() == 3 && name.starts_with("CH") && name[2] >= '1' && name[2] <= '8');
}

bool IsStamp(std::string_view stamp) {
  constexpr std::string_view kPicture = "0000-00-00 00_00_00";
  if (stamp.size() != kPicture.size()) return false;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    if (kPicture[i] == '0' ? (stamp[i] < '0' || stamp[i] > '9') : stamp[i] != kPicture[i]) {
      return false;
    }
  }
  return true;
}

// Event texts stay on their line and in their field.
std::string OneLine(std::string text) {
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == ',') c = ' ';
  }
  return text;
}

std::string SampleLine(const LoggingBuffer& log, std::size_t n) {
  std::string line = "S," + std::to_string(n);
  for (std::size_t c = 0; c < 8; ++c) {
    line += "," + NumberText(log.SvSamples[n][c]) + "," + NumberText(log.PvSamples[n][c]);
  }
  return line.append(kCrLf);
}

std::string EventLine(const LogEvent& event) {
  return "E," + std::to_string(event.sample) + "," + LocalTimeText(event.time) + "," +
         OneLine(event.text) + std::string(kCrLf);
}

// A start, stop or save mark alone is nothing to keep: a run opened and let go before its first
// sample, or resumed after its save, writes no recovered file. Along with samples they are kept.
bool Unsaved(const Station& station) {
  const LoggingRecord& record = station.Record;
  if (record.name.empty()) return false;
  if (station.Logging.SampleCount > record.saved_samples) return true;
  const std::size_t saved = std::min(record.saved_events, record.events.size());
  return std::any_of(record.events.begin() + static_cast<std::ptrdiff_t>(saved),
                     record.events.end(), [](const LogEvent& e) { return !IsRunMark(e.text); });
}

// Only the run's own journal: one left by an earlier run waits for its recovery.
void RemoveOwnJournal(Station& station) {
  if (station.Record.journal_written) {
    std::error_code ignored;
    fs::remove(JournalPath(station), ignored);
  }
  station.Record.journal_written = false;
  station.Record.journaled_samples = 0;
  station.Record.journaled_events = 0;
}

bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

void WriteEventFile(const std::vector<LogEvent>& events, const fs::path& csv) {
  std::string text = EventFileHeader();
  for (const LogEvent& event : events) text += EventFileRow(event);
  ReplaceFile(EventFilePath(csv), text);
}

fs::path RecoveredName(std::string_view name, std::string_view stamp) {
  return "[" + std::string(name) + "]" + std::string(stamp) + " recovered.CSV";
}

// The recovered logging file and its event file: in the year's folder where the station saves,
// else in the program folder itself. Raises the error of the last place tried.
fs::path WriteRecovered(Station& station, const LoggingBuffer& log, std::string_view name,
                        const std::vector<LogEvent>& events) {
  const fs::path file = RecoveredName(name, log.StartStamp);
  auto write_in = [&](const fs::path& folder) {
    const fs::path path = (folder / file).make_preferred();
    WriteDataLoggingFile(log, name, path);
    WriteEventFile(events, path);
    return path;
  };
  try {
    return write_in(MakeDataYearFolder(station));
  } catch (const RunTimeError&) {
    return write_in(station.platform.ProgramFolder());
  }
}

struct JournalContent {
  std::string name;
  LoggingBuffer log;
  std::vector<LogEvent> events;
};

std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

LocalTime ReadLocalTime(std::string_view text) {
  LocalTime t;
  if (std::sscanf(std::string(text).c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day,
                  &t.hour, &t.minute, &t.second) != 6) {
    throw TypeMismatchError();
  }
  return t;
}

// Samples must follow each other from 0; a line cut short by the end of the program, or anything
// else that does not read, ends the samples there. Events are taken wherever they read.
std::optional<JournalContent> ReadJournal(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::string line;
  if (!std::getline(in, line) || !line.ends_with('\r')) return std::nullopt;
  line.pop_back();
  const std::vector<std::string_view> head = Fields(line);
  if (head.size() != 3 || head[0] != kJournalMark || !IsRunName(head[1]) || !IsStamp(head[2])) {
    return std::nullopt;
  }
  JournalContent content;
  content.name = head[1];
  content.log.StartStamp = head[2];
  content.log.PvSamples.clear();
  content.log.SvSamples.clear();
  bool samples_end = false;
  while (std::getline(in, line)) {
    if (!line.ends_with('\r')) break;
    line.pop_back();
    const std::vector<std::string_view> f = Fields(line);
    try {
      if (f.size() == 18 && f[0] == "S" && !samples_end) {
        if (StrictToInt32(f[1]) != static_cast<int32_t>(content.log.PvSamples.size())) {
          samples_end = true;
          continue;
        }
        LogSample sv{}, pv{};
        for (std::size_t c = 0; c < 8; ++c) {
          sv[c] = StrictToNumber(f[2 + 2 * c]);
          pv[c] = StrictToNumber(f[3 + 2 * c]);
        }
        content.log.SvSamples.push_back(sv);
        content.log.PvSamples.push_back(pv);
      } else if (f.size() == 4 && f[0] == "E") {
        content.events.push_back({StrictToInt32(f[1]), ReadLocalTime(f[2]), std::string(f[3])});
      }
    } catch (const RunTimeError&) {
      samples_end = samples_end || f[0] == "S";
    }
  }
  content.log.SampleCount = static_cast<int32_t>(content.log.PvSamples.size());
  if (content.log.PvSamples.empty()) {
    content.log.PvSamples.push_back({});
    content.log.SvSamples.push_back({});
  }
  return content;
}

void CloseRun(Station& station) {
  station.Record = LoggingRecord{};
}

// A set-aside journal: "Logging [CH3]2026-12-15 09_30_00.journal".
constexpr std::string_view kAsidePrefix = "Logging [";
constexpr std::string_view kAsideSuffix = ".journal";

bool IsAsideJournal(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.size() > kAsidePrefix.size() + kAsideSuffix.size() &&
         name.starts_with(kAsidePrefix) && name.ends_with(kAsideSuffix);
}

// A name no file holds yet, so setting a journal aside never replaces another one.
fs::path AsidePath(const fs::path& folder, const JournalContent& content) {
  const std::string stem = std::string(kAsidePrefix) + content.name + "]" + content.log.StartStamp;
  fs::path path = folder / (stem + std::string(kAsideSuffix));
  for (int k = 2; Present(path); ++k) {
    path = folder / (stem + " " + std::to_string(k) + std::string(kAsideSuffix));
  }
  return path;
}

std::string NotRecoveredText(const RunTimeError& error) {
  return "Logging data of an earlier run that was never saved could not be recovered (" +
         error.description + ")." + std::string(kCrLf);
}

// One left journal: recovered and removed, or else (Logging.journal only) set aside. What the
// operator is told, empty when there is nothing to tell.
std::string RecoverJournal(Station& station, const fs::path& path, bool set_aside) {
  std::error_code ec;
  std::optional<JournalContent> content = ReadJournal(path);
  if (!content) {
    // Not ours to read; kept aside so it neither blocks nor repeats at every start.
    fs::path bad = path;
    bad += ".bad";
    fs::rename(path, bad, ec);
    AppendLabel1Line(station,
                     path.filename().string() + ": unreadable, kept as " + bad.filename().string());
    return "";
  }
  try {
    const fs::path kept = WriteRecovered(station, content->log, content->name, content->events);
    fs::remove(path, ec);
    return RecoveredText(kept);
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station, path.filename().string() + " " + ShortErrMessage(error));
    if (!set_aside) {
      return NotRecoveredText(error) + "It stays in " + path.string() +
             " and is recovered at the next start.";
    }
    const fs::path aside = AsidePath(path.parent_path(), *content);
    fs::rename(path, aside, ec);
    if (ec) {
      return NotRecoveredText(error) + "It stays in " + path.string() +
             "; the logging from now on is not crash-safe until it is recovered at the next start.";
    }
    return NotRecoveredText(error) + "It is kept as " + aside.string() +
           " and recovered at the next start.";
  }
}

std::string FailedKeepText(const Station& station, const RunTimeError& error) {
  const LoggingRecord& record = station.Record;
  const int32_t samples = station.Logging.SampleCount;
  std::string text = "The logging data that was not saved could not be kept in a file (" +
                     error.description + ")." + std::string(kCrLf);
  if (record.journal_written && record.journaled_samples == samples) {
    return text + "All " + std::to_string(samples) + " samples stay in " +
           std::string(kJournalName) + " and are recovered at the next start.";
  }
  if (record.journal_written && record.journaled_samples > 0) {
    return text + "Samples 0 to " + std::to_string(record.journaled_samples - 1) + " of " +
           std::to_string(samples) + " stay in " + std::string(kJournalName) +
           " and are recovered at the next start; the later ones are lost.";
  }
  return text + "The " + std::to_string(samples) + " samples could not be kept anywhere.";
}

}  // namespace

fs::path JournalPath(Station& station) {
  return station.platform.ProgramFolder() / kJournalName;
}

std::string OpenLoggingRun(Station& station, std::string name) {
  std::string told;
  if (station.Logging.SampleCount == 0) {
    RemoveOwnJournal(station);
    station.Record = LoggingRecord{};
    told = RecoverLeftJournals(station);
  }
  station.Record.name = std::move(name);
  NoteLogEvent(station, kLoggingStartEvent);
  NoteRunMetadata(station);
  return told;
}

void StopLoggingRun(Station& station) {
  NoteLogEvent(station, kLoggingStopEvent);
}

void JournalLoggingRun(Station& station) {
  LoggingRecord& record = station.Record;
  if (!Unsaved(station)) return;
  const LoggingBuffer& log = station.Logging;
  try {
    const fs::path path = JournalPath(station);
    if (!record.journal_written && Present(path)) {
      throw RunTimeError{kErrPathFileAccess, "an earlier run's journal is not recovered yet"};
    }
    DurableRows rows;
    ContinueRows(rows, path);
    record.journal_written = true;
    std::string text;
    // A new journal, or one that went missing or was cut back meanwhile, is written whole.
    if (rows.whole == 0) {
      record.journaled_samples = 0;
      record.journaled_events = 0;
      text =
          std::string(kJournalMark) + "," + record.name + "," + log.StartStamp + std::string(kCrLf);
    }
    for (int32_t n = record.journaled_samples; n < log.SampleCount; ++n) {
      text += SampleLine(log, static_cast<std::size_t>(n));
    }
    for (std::size_t e = record.journaled_events; e < record.events.size(); ++e) {
      text += EventLine(record.events[e]);
    }
    AppendRows(rows, text);
    record.journaled_samples = log.SampleCount;
    record.journaled_events = record.events.size();
    if (record.journal_failing) {
      record.journal_failing = false;
      NoteLogEvent(station, "crash-safe again: " + std::string(kJournalName) + " written");
    }
  } catch (const RunTimeError& error) {
    if (!record.journal_failing) {
      record.journal_failing = true;
      record.failing_since = station.platform.Now();
      record.failure = error.description;
      AppendLabel1Line(station, std::string(kJournalName) + " " + ShortErrMessage(error));
      NoteLogEvent(station, "not crash-safe: " + std::string(kJournalName) +
                                " not written: " + error.description);
    }
  }
}

std::string JournalStatusText(const Station& station) {
  const LoggingRecord& record = station.Record;
  if (!record.journal_failing) return "";
  return "Not crash-safe since " + ClockText(record.failing_since) + ": " + record.failure;
}

std::optional<std::string> JournalFailureNotice(Station& station) {
  LoggingRecord& record = station.Record;
  if (!record.journal_failing || record.failure_told) return std::nullopt;
  record.failure_told = true;
  return "The logging journal " + std::string(kJournalName) + " cannot be written since " +
         ClockText(record.failing_since) + " (" + record.failure + ")." + std::string(kCrLf) +
         "Logging goes on, but the samples taken from then on are lost if the station stops "
         "before they are saved.";
}

void LoggingRunSaved(Station& station, const fs::path& csv) {
  LoggingRecord& record = station.Record;
  NoteLogEvent(station, SavedEventText(csv));
  try {
    WriteEventFile(record.events, csv);
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station,
                     EventFilePath(csv).filename().string() + " " + ShortErrMessage(error));
  }
  RemoveOwnJournal(station);
  record.saved_samples = station.Logging.SampleCount;
  record.saved_events = record.events.size();
}

KeptRun KeepUnsavedRun(Station& station) {
  KeptRun kept;
  if (!Unsaved(station)) {
    RemoveOwnJournal(station);
    CloseRun(station);
    return kept;
  }
  try {
    kept.file =
        WriteRecovered(station, station.Logging, station.Record.name, station.Record.events);
    kept.text = UnsavedKeptText(*kept.file);
    RemoveOwnJournal(station);
  } catch (const RunTimeError& error) {
    JournalLoggingRun(station);
    AppendLabel1Line(station, "Unsaved logging data stays in " + std::string(kJournalName) + " " +
                                  ShortErrMessage(error));
    kept.text = FailedKeepText(station, error);
  }
  CloseRun(station);
  return kept;
}

void KeepUnsavedRunOnClose(Station& station) {
  const KeptRun kept = KeepUnsavedRun(station);
  if (!kept.text.empty()) station.platform.ShowMessage(kept.text);
}

std::string UnsavedKeptText(const fs::path& kept) {
  return "The logging data that was not saved is kept in" + std::string(kCrLf) + kept.string();
}

std::string RecoveredText(const fs::path& kept) {
  return "Logging data of an earlier run that was never saved has been recovered to" +
         std::string(kCrLf) + kept.string();
}

void DropLoggingRun(Station& station) {
  RemoveOwnJournal(station);
  station.Record.events.clear();
  station.Record.saved_samples = 0;
  station.Record.saved_events = 0;
}

std::string RecoverLeftJournals(Station& station) {
  const fs::path main = JournalPath(station);
  std::vector<fs::path> left;
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(main, ec))) left.push_back(main);
  for (fs::directory_iterator it(main.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (IsAsideJournal(it->path()) && fs::is_regular_file(it->symlink_status(ec))) {
      left.push_back(it->path());
    }
  }
  std::string told;
  for (const fs::path& path : left) {
    const std::string text = RecoverJournal(station, path, path == main);
    if (text.empty()) continue;
    if (!told.empty()) told += std::string(kCrLf) + std::string(kCrLf);
    told += text;
  }
  return told;
}

fs::path EventFilePath(const fs::path& csv) {
  fs::path path = csv;
  return path.replace_extension(".LOG");
}

std::string EventFileHeader() {
  return "NUM, Time, Local Time, Event" + std::string(kCrLf);
}

std::string EventFileRow(const LogEvent& event) {
  return std::to_string(event.sample) + "," + FormatHMS(event.sample) + "," +
         LocalTimeText(event.time) + "," + OneLine(event.text) + std::string(kCrLf);
}

std::string LocalTimeText(const LocalTime& t) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}
