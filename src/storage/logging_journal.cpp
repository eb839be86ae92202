#include "storage/logging_journal.h"

#include <cstdio>
#include <fstream>
#include <system_error>

#include "common/messages.h"
#include "common/number_text.h"
#include "protocol/report_parser.h"
#include "storage/data_logging_file.h"
#include "storage/durable_rows.h"
#include "storage/file_io.h"
#include "storage/logging_store.h"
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

bool Unsaved(const Station& station) {
  const LoggingRecord& record = station.Record;
  return !record.name.empty() && (station.Logging.SampleCount > record.saved_samples ||
                                  record.events.size() > record.saved_events);
}

void RemoveJournal(Station& station) {
  std::error_code ignored;
  fs::remove(JournalPath(station), ignored);
  station.Record.journal_written = false;
  station.Record.journaled_samples = 0;
  station.Record.journaled_events = 0;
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

}  // namespace

fs::path JournalPath(Station& station) {
  return station.platform.ProgramFolder() / kJournalName;
}

void OpenLoggingRun(Station& station, std::string name) {
  if (station.Logging.SampleCount == 0) {
    RemoveJournal(station);
    station.Record = LoggingRecord{};
  }
  station.Record.name = std::move(name);
}

void JournalLoggingRun(Station& station) {
  LoggingRecord& record = station.Record;
  if (!Unsaved(station)) return;
  const LoggingBuffer& log = station.Logging;
  try {
    if (!record.journal_written) RemoveJournal(station);
    DurableRows rows;
    ContinueRows(rows, JournalPath(station));
    std::string text;
    // A new journal, or one that went missing meanwhile, is written whole.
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
    record.journal_written = true;
    record.journaled_samples = log.SampleCount;
    record.journaled_events = record.events.size();
    record.journal_failing = false;
  } catch (const RunTimeError& error) {
    if (!record.journal_failing) {
      AppendLabel1Line(station, std::string(kJournalName) + " " + ShortErrMessage(error));
    }
    record.journal_failing = true;
  }
}

void LoggingRunSaved(Station& station, const fs::path& csv) {
  LoggingRecord& record = station.Record;
  try {
    WriteEventFile(record.events, csv);
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station,
                     EventFilePath(csv).filename().string() + " " + ShortErrMessage(error));
  }
  RemoveJournal(station);
  record.saved_samples = station.Logging.SampleCount;
  record.saved_events = record.events.size();
}

std::optional<fs::path> KeepUnsavedRun(Station& station) {
  if (!Unsaved(station)) {
    RemoveJournal(station);
    CloseRun(station);
    return std::nullopt;
  }
  std::optional<fs::path> kept;
  try {
    kept = WriteRecovered(station, station.Logging, station.Record.name, station.Record.events);
    RemoveJournal(station);
  } catch (const RunTimeError& error) {
    JournalLoggingRun(station);
    AppendLabel1Line(station, "Unsaved logging data stays in " + std::string(kJournalName) + " " +
                                  ShortErrMessage(error));
  }
  CloseRun(station);
  return kept;
}

void KeepUnsavedRunOnClose(Station& station) {
  if (const auto kept = KeepUnsavedRun(station)) {
    station.platform.ShowMessage(UnsavedKeptText(*kept));
  }
}

std::string UnsavedKeptText(const fs::path& kept) {
  return "The logging data that was not saved is kept in" + std::string(kCrLf) + kept.string();
}

std::string RecoveredText(const fs::path& kept) {
  return "Logging data of an earlier run that was never saved has been recovered to" +
         std::string(kCrLf) + kept.string();
}

void DropLoggingRun(Station& station) {
  RemoveJournal(station);
  station.Record.events.clear();
  station.Record.saved_samples = 0;
  station.Record.saved_events = 0;
}

std::optional<fs::path> RecoverLeftJournal(Station& station) {
  const fs::path path = JournalPath(station);
  std::error_code ec;
  if (!fs::is_regular_file(fs::symlink_status(path, ec))) return std::nullopt;
  std::optional<JournalContent> content = ReadJournal(path);
  if (!content) {
    // Not ours to read; kept aside so it neither blocks nor repeats at every start.
    fs::path aside = path;
    aside += ".bad";
    fs::rename(path, aside, ec);
    AppendLabel1Line(
        station, std::string(kJournalName) + ": unreadable, kept as " + aside.filename().string());
    return std::nullopt;
  }
  try {
    const fs::path kept = WriteRecovered(station, content->log, content->name, content->events);
    fs::remove(path, ec);
    return kept;
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station, std::string(kJournalName) + " " + ShortErrMessage(error));
    return std::nullopt;
  }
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
