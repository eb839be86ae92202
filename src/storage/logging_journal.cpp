// SPDX-License-Identifier: MIT
#include "storage/logging_journal.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/messages.h"
#include "common/number_text.h"
#include "protocol/port_watch.h"
#include "protocol/report_parser.h"
#include "station/calendar.h"
#include "station/log_events.h"
#include "storage/alarms_file.h"
#include "storage/data_logging_file.h"
#include "storage/durable_rows.h"
#include "storage/file_io.h"
#include "storage/line_stamp.h"
#include "storage/logging_store.h"
#include "storage/ports_file.h"
#include "storage/ramps_file.h"
#include "storage/run_metadata.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kJournalName = "Logging.journal";
constexpr std::string_view kJournalMark = "KVX-JOURNAL";
// What a recovery told the operator, kept until the box was shown: a kill between the two would
// otherwise leave the recovered file unknown.
constexpr std::string_view kNoticeName = "Logging.recovered";

// A journal names its run; only the station's own names and stamps make a file name from it.
bool IsRunName(std::string_view name) {
  return name == "ALL" ||
         (name.size() == 3 && name.starts_with("CH") && name[2] >= '1' && name[2] <= '8');
}

bool IsRealTime(const LocalTime& t) {
  using namespace std::chrono;
  const year_month_day date{year{t.year}, month{static_cast<unsigned>(t.month)},
                            day{static_cast<unsigned>(t.day)}};
  return t.month >= 1 && t.day >= 1 && date.ok() && t.hour >= 0 && t.hour < 24 && t.minute >= 0 &&
         t.minute < 60 && t.second >= 0 && t.second < 60;
}

// The start a stamp ("2026-12-15 09_30_00") names, when it is one of a real time.
std::optional<LocalTime> StampTime(std::string_view stamp) {
  constexpr std::string_view kPicture = "0000-00-00 00_00_00";
  if (stamp.size() != kPicture.size()) return std::nullopt;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    if (kPicture[i] == '0' ? (stamp[i] < '0' || stamp[i] > '9') : stamp[i] != kPicture[i]) {
      return std::nullopt;
    }
  }
  auto number = [&](std::size_t at, std::size_t digits) {
    int value = 0;
    for (std::size_t i = at; i < at + digits; ++i) value = value * 10 + (stamp[i] - '0');
    return value;
  };
  const LocalTime t{number(0, 4),  number(5, 2),  number(8, 2),
                    number(11, 2), number(14, 2), number(17, 2)};
  if (!IsRealTime(t)) return std::nullopt;
  return t;
}

// Event texts stay on their line and in their field.
std::string OneLine(std::string text) {
  // A comma would give an event line a fifth field, and ReadJournal takes events of exactly four;
  // a line break would split the line in two.
  for (char& c : text) {
    if (c == '\r' || c == '\n' || c == ',') c = ' ';
  }
  return text;
}

// Gives 18 fields: the mark, the sample number and eight pairs with SV before PV. ReadJournal
// checks that count and picks values by position, so both must change together.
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
  // An empty name means that no run is open; CloseRun leaves the record that way.
  if (record.name.empty()) return false;
  if (station.Logging.SampleCount > record.saved_samples) return true;
  // The clamp keeps the start iterator inside the vector should fewer events be held than were
  // counted as saved.
  const std::size_t saved = std::min(record.saved_events, record.events.size());
  return std::any_of(record.events.begin() + static_cast<std::ptrdiff_t>(saved),
                     record.events.end(), [](const LogEvent& e) { return !IsRunMark(e.text); });
}

// Only the run's own journal: one left by an earlier run waits for its recovery.
void RemoveOwnJournal(Station& station) {
  // The flag is the only proof that the file on disk is this run's. Clearing it along with both
  // counts makes the next JournalLoggingRun start a new journal from sample 0.
  if (station.Record.journal_written) {
    std::error_code ignored;
    fs::remove(JournalPath(station), ignored);
  }
  station.Record.journal_written = false;
  station.Record.journaled_samples = 0;
  station.Record.journaled_events = 0;
}

// Looks at the directory entry itself, so a link counts as present even when its target is
// missing.
bool Present(const fs::path& path) {
  std::error_code ec;
  return fs::exists(fs::symlink_status(path, ec));
}

// Writes the whole event list each time, so saving again under the same name replaces the event
// file with one that still holds the earlier events. A failure is raised to the caller.
void WriteEventFile(const std::vector<LogEvent>& events, const fs::path& csv) {
  std::string text = EventFileHeader();
  for (const LogEvent& event : events) text += EventFileRow(event);
  ReplaceFile(EventFilePath(csv), text);
}

// `stem` + `suffix` in `folder`, else the first of `stem` 2, 3, ... + `suffix` that is free, so
// nothing the station keeps replaces a file already there. A name is taken also when a file of it
// with `also` in place of `suffix` is there (a recovered file's event file).
fs::path FreePath(const fs::path& folder, const std::string& stem, std::string_view suffix,
                  std::string_view also = {}) {
  auto taken = [&](const std::string& name) {
    return Present(folder / (name + std::string(suffix))) ||
           (!also.empty() && Present(folder / (name + std::string(also))));
  };
  std::string name = stem;
  for (int k = 2; taken(name); ++k) name = stem + " " + std::to_string(k);
  return folder / (name + std::string(suffix));
}

// Writes the logging file at `path`, calling `tell` before the file takes its name.
using WriteCsv = std::function<void(const fs::path& path, const std::function<void()>& tell)>;

// The recovered logging file of the run `name` started at `stamp`, written by `write_csv`, and its
// event file (`events` as they are once the logging file is written): in the year's folder where
// the station saves, else in the program folder itself; `before` learns each place before a file
// takes it. Raises the error of the last place tried.
fs::path WriteRecovered(Station& station, std::string_view name, std::string_view stamp,
                        const WriteCsv& write_csv, const std::vector<LogEvent>& events,
                        const std::function<void(const fs::path&)>& before = {}) {
  const std::string stem = "[" + std::string(name) + "]" + std::string(stamp) + " recovered";
  auto write_in = [&](const fs::path& folder) {
    const fs::path path = FreePath(folder, stem, ".CSV", ".LOG").make_preferred();
    write_csv(path, [&] {
      if (before) before(path);
    });
    WriteEventFile(events, path);
    return path;
  };
  try {
    return write_in(MakeDataYearFolder(station));
  } catch (const RunTimeError&) {
    return write_in(station.platform.ProgramFolder());
  }
}

// Rows of the recovered logging file in a room of their own, grown only when they outgrow it.
struct RecoveredRows {
  std::unique_ptr<char[]> room;
  std::size_t size = 0;
  std::size_t used = 0;

  std::string_view Text() const { return {room.get(), used}; }

  // Where `more` bytes can be written after the rows.
  char* Room(std::size_t more) {
    if (used + more > size) {
      const std::size_t grown = std::max(used + more, size + size / 2);
      // Never cleared: every byte used is written first.
      auto larger = std::make_unique_for_overwrite<char[]>(grown);
      if (used > 0) std::memcpy(larger.get(), room.get(), used);
      room = std::move(larger);
      size = grown;
    }
    return room.get() + used;
  }
};

struct JournalContent {
  std::string name;
  LocalTime start;
  // Of a journal that reads whole, only the count of samples: their rows are written as they are
  // read.
  LoggingBuffer log;
  std::vector<LogEvent> events;
  int unreadable = 0;           // whole lines that did not read
  bool name_read = true;        // the first line named the run
  bool start_read = true;       // and its start
  bool start_of_event = false;  // else the start is the time of the recovery

  bool HeadRead() const { return name_read && start_read; }
  // The recovered file holds a row of zeros when no sample read.
  std::size_t FileRows() const {
    return log.PvSamples.empty() ? static_cast<std::size_t>(log.SampleCount) : log.PvSamples.size();
  }
};

// The fields are views into `line` and go stale once it changes. Empty fields are kept, so "a,,b"
// gives three, and an empty line gives one empty field, which is why ReadJournal may look at f[0]
// unchecked.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  for (std::size_t start = 0;;) {
    const std::size_t comma = line.find(',', start);
    fields.push_back(line.substr(start, comma - start));
    if (comma == std::string_view::npos) return fields;
    start = comma + 1;
  }
}

// Reads back what LocalTimeText writes. All six numbers must be found, or the error makes
// ReadJournal skip the event.
LocalTime ReadLocalTime(std::string_view text) {
  LocalTime t;
  if (std::sscanf(std::string(text).c_str(), "%d-%d-%d %d:%d:%d", &t.year, &t.month, &t.day,
                  &t.hour, &t.minute, &t.second) != 6) {
    throw TypeMismatchError();
  }
  return t;
}

// The shortest line a sample can be: "S,n", sixteen one-digit values and the line end. A stretch of
// unreadable text can have held no more samples than fit in it.
constexpr std::size_t kShortestSampleLine = 3 + 16 * 2 + 2;

// Unreadable lines since the last sample that read.
struct DamagedStretch {
  int first_line = 0;
  int last_line = 0;
  int lines = 0;
  std::size_t bytes = 0;

  // How many seconds it can have held.
  std::size_t Seconds() const {
    return bytes / kShortestSampleLine + static_cast<std::size_t>(lines);
  }
};

std::string LinesText(const DamagedStretch& stretch) {
  return stretch.lines == 1 ? "line " + std::to_string(stretch.first_line)
                            : "lines " + std::to_string(stretch.first_line) + " to " +
                                  std::to_string(stretch.last_line);
}

int32_t LatestSample(const LoggingBuffer& log) {
  return std::max<int32_t>(0, static_cast<int32_t>(log.PvSamples.size()) - 1);
}

// An event of the recovery itself, at `sample`: "Logging.journal: line 7 could not be read".
void NoteJournalEvent(JournalContent& content, const std::string& journal, int32_t sample,
                      const std::string& text) {
  content.events.push_back({sample, CalendarAfter(content.start, sample), journal + ": " + text});
}

// The field at `p`, whose comma is not before `from`, through the strict check `convert`: `p` moves
// past it.
template <typename Convert, typename Value>
bool ReadStrictly(const char*& p, const char* from, const char* end, Convert convert,
                  Value& value) {
  const auto* comma =
      static_cast<const char*>(std::memchr(from, ',', static_cast<std::size_t>(end - from)));
  const char* field_end = comma == nullptr ? end : comma;
  try {
    value = convert({p, static_cast<std::size_t>(field_end - p)});
  } catch (const RunTimeError&) {
    return false;
  }
  p = field_end;
  return true;
}

// The bytes of `word` that are no decimal digit, each by its top bit. Past the first of them a
// byte can be marked wrongly only when that first one is above 0x89.
uint64_t NonDigits(uint64_t word) {
  // A digit's byte becomes 0 to 9; any other byte gets its top bit, from the sum or its own.
  const uint64_t x = word ^ 0x3030303030303030;
  return ((x + 0x7676767676767676) | x) & 0x8080808080808080;
}

// The bytes of `word` that are `c`, each by its top bit.
uint64_t BytesOf(uint64_t word, char c) {
  // Such a byte becomes 0, the one byte whose top bit stays clear when its low seven bits have 0x7F
  // added (no carry reaches the next byte).
  const uint64_t x = word ^ (0x0101010101010101 * static_cast<unsigned char>(c));
  constexpr uint64_t kLow = 0x7F7F7F7F7F7F7F7F;
  return ~(((x & kLow) + kLow) | x) & ~kLow;
}

// Past the decimal digits from `p` on, eight at a time while the text has eight more up to
// `limit`: a field's length varies from value to value, and a branch at each character would
// mostly guess wrong.
const char* SkipDigits(const char* p, const char* limit) {
  for (; limit - p >= 8; p += 8) {
    uint64_t word = 0;
    std::memcpy(&word, p, 8);
    if (const uint64_t others = NonDigits(word)) return p + std::countr_zero(others) / 8;
  }
  while (p < limit && static_cast<unsigned char>(*p) - unsigned{'0'} < 10) ++p;
  return p;
}

// Where the decimal from `p` on stops: an optional minus, digits and one point among them
// (`point`, nullptr when none); `limit` as for SkipDigits. A value of up to seven characters is
// found in one word: each value's start waits for the end of the one before, so the fewer steps
// from one to the next the better.
const char* SkipDecimal(const char* p, const char* limit, bool& negative, const char*& point) {
  point = nullptr;
  uint64_t word = 0;
  uint64_t others = 0;
  if (limit - p >= 8) {
    std::memcpy(&word, p, 8);
    others = NonDigits(word);
    // No carry comes from a minus into the bytes after it.
    negative = (word & 0xFF) == '-';
    others ^= negative ? 0x80 : 0;
  } else {
    negative = p < limit && *p == '-';
  }
  if (others == 0) {
    const char* q = SkipDigits(p + negative, limit);
    if (q == limit || *q != '.') return q;
    point = q;
    return SkipDigits(q + 1, limit);
  }
  const uint64_t stop = others & (~others + 1);
  if ((stop & BytesOf(word, '.')) == 0) return p + std::countr_zero(stop) / 8;
  point = p + std::countr_zero(stop) / 8;
  others ^= stop;
  return others == 0 ? SkipDigits(p + 8, limit) : p + std::countr_zero(others) / 8;
}

// The field at `p` up to its comma or the line's `end` (the text goes on past the line end to
// `limit`): `p` moves past it. The station writes its values as short decimals, read here at once
// and exactly as the strict check would (up to 15 digits make an exact integer, and one division
// by an exact power of ten rounds as the check's conversion does). Any other text goes through the
// strict check itself. `as_written` tells whether the text is the very one a logging file writes
// of the value (WriteNumberText): "0", or digits with no zero leading nor trailing and at most
// three zeros after the point before the first other digit. Distinct decimals of up to 15 digits
// are distinct doubles, so no shorter text reads back to the value, and within those magnitudes
// the file writes no exponent. Without kEveryValue, the value of such a text is not made.
template <bool kEveryValue>
bool ReadValue(const char*& p, const char* end, const char* limit, double& value,
               bool& as_written) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  bool negative = false;
  const char* point = nullptr;
  // A comma or the line end is no digit: the digits stop within the field.
  const char* q = SkipDecimal(p, limit, negative, point);
  const char* first = p + negative;
  const std::ptrdiff_t digits = q - first - (point != nullptr);
  if (digits > 0 && digits <= 15 && (q == end || *q == ',')) {
    if (point == nullptr) {
      as_written = *first != '0' || (q - first == 1 && !negative);
    } else {
      as_written = point > first && q - point > 1 && q[-1] != '0' &&
                   (*first != '0' || (point == first + 1 &&
                                      !(q - point > 4 && std::memcmp(point + 1, "0000", 4) == 0)));
    }
    if (kEveryValue || !as_written) {
      uint64_t mantissa = 0;
      for (const char* d = first; d < q; ++d) {
        if (d != point) mantissa = mantissa * 10 + static_cast<unsigned>(*d - '0');
      }
      value = static_cast<double>(mantissa) / kPowers[point == nullptr ? 0 : q - point - 1];
      if (negative) value = -value;
    }
    p = q;
    return true;
  }
  as_written = false;
  return ReadStrictly(p, q, end, StrictToNumber, value);
}

// A sample number: plain digits at once, any other text through the strict check.
bool ReadSampleNumber(const char*& p, const char* end, int64_t& n) {
  const char* q = p;
  int64_t value = 0;
  for (; q < end && q - p < 9 && *q >= '0' && *q <= '9'; ++q) value = value * 10 + (*q - '0');
  if (q > p && (q == end || *q == ',')) {
    n = value;
    p = q;
    return true;
  }
  return ReadStrictly(p, q, end, StrictToInt32, n);
}

// Where a sample line's sixteen values stand (SV and PV of channel 1, then of channel 2, ...), and
// one bit each for a text that a logging file writes as it stands.
struct ValueTexts {
  std::array<const char*, 16> starts;
  std::array<const char*, 16> ends;
  uint32_t as_written = 0;

  static constexpr uint32_t kAll = 0xFFFF;
};

// "S,n" and the SV and PV of the eight channels, in place: eighteen fields, no more. Without
// kEveryValue, a value whose text is written as it stands is not made.
template <bool kEveryValue>
bool ReadSample(std::string_view line, const char* limit, int64_t& n, LogSample& sv, LogSample& pv,
                ValueTexts& texts) {
  if (!line.starts_with("S,")) return false;
  const char* p = line.data() + 2;
  const char* end = line.data() + line.size();
  if (!ReadSampleNumber(p, end, n)) return false;
  texts.as_written = 0;
  for (std::size_t k = 0; k < 16; ++k) {
    if (p == end || *p != ',') return false;
    ++p;
    texts.starts[k] = p;
    bool as_written = false;
    if (!ReadValue<kEveryValue>(p, end, limit, (k % 2 == 0 ? sv : pv)[k / 2], as_written)) {
      return false;
    }
    texts.ends[k] = p;
    texts.as_written |= uint32_t{as_written} << k;
  }
  return p == end;
}

std::optional<LogEvent> ReadEvent(std::string_view line) {
  if (!line.starts_with("E,")) return std::nullopt;
  const std::vector<std::string_view> f = Fields(line);
  if (f.size() != 4) return std::nullopt;
  try {
    return LogEvent{StrictToInt32(f[1]), ReadLocalTime(f[2]), std::string(f[3])};
  } catch (const RunTimeError&) {
    return std::nullopt;
  }
}

// One line, whose text goes on past its line end to `limit`: a sample that follows the samples
// read (its seconds since the last one that read filled in), or an event. False when it does not
// read.
bool ReadJournalLine(std::string_view line, const char* limit, JournalContent& content,
                     DamagedStretch& damaged, const std::string& journal) {
  LoggingBuffer& log = content.log;
  int64_t n = 0;
  LogSample sv, pv;
  ValueTexts texts;
  if (!ReadSample<true>(line, limit, n, sv, pv, texts)) {
    std::optional<LogEvent> event = ReadEvent(line);
    if (event) content.events.push_back(std::move(*event));
    return event.has_value();
  }
  const auto next = static_cast<int64_t>(log.PvSamples.size());
  if (n < next || static_cast<std::size_t>(n - next) > damaged.Seconds()) return false;
  // A second that did not read repeats the values before it, as one without a report does.
  for (int64_t k = next; k < n; ++k) {
    log.SvSamples.push_back(log.SvSamples.empty() ? LogSample{} : log.SvSamples.back());
    log.PvSamples.push_back(log.PvSamples.empty() ? LogSample{} : log.PvSamples.back());
    NoteJournalEvent(content, journal, static_cast<int32_t>(k),
                     "sample " + std::to_string(k) + " could not be read: values repeated");
  }
  if (damaged.lines > 0 && n == next) {
    NoteJournalEvent(content, journal, LatestSample(log),
                     LinesText(damaged) + " could not be read");
  }
  damaged = DamagedStretch{};
  log.SvSamples.push_back(sv);
  log.PvSamples.push_back(pv);
  return true;
}

// The lines of `text` one after the other: each without its line end (CR LF, or LF alone, and any
// further CR before it, as a conversion of line ends leaves them), and whether it had one.
struct JournalLines {
  std::string_view rest;

  bool Next(std::string_view& line, bool& whole) {
    if (rest.empty()) return false;
    const std::size_t lf = rest.find('\n');
    whole = lf != std::string_view::npos;
    line = rest.substr(0, lf);
    rest = whole ? rest.substr(lf + 1) : std::string_view();
    if (whole) {
      while (line.ends_with('\r')) line.remove_suffix(1);
    }
    return true;
  }
};

// The most a row can take: its number and time copied with their room, and each of sixteen values
// as read (at most 17 characters) or written anew, with their commas and the line end.
constexpr std::size_t kRowRoom = 2 * LineStamp::kCopy + 16 * (1 + kNumberTextRoom) + 2;

// The channel of a one-channel file, or all of them.
constexpr int kAllChannels = -1;

// The recovered file's row of sample `stamp` from its line: the values of `channel`, each as the
// logging file writes it. A text that is already that is copied as it stands; all sixteen are,
// for the all-channel file, in one copy.
void MakeRow(RecoveredRows& rows, const LineStamp& stamp, const ValueTexts& texts,
             const LogSample& sv, const LogSample& pv, int channel) {
  char* out = rows.Room(kRowRoom);
  out = stamp.WriteNumber(out);
  *out++ = ',';
  out = stamp.WriteTime(out);
  auto value = [&](std::size_t k, double v) {
    *out++ = ',';
    if ((texts.as_written >> k & 1) == 0) {
      out = WriteNumberText(out, v);
      return;
    }
    const auto length = static_cast<std::size_t>(texts.ends[k] - texts.starts[k]);
    std::memcpy(out, texts.starts[k], length);
    out += length;
  };
  if (channel != kAllChannels) {
    const auto c = static_cast<std::size_t>(channel);
    value(2 * c, sv[c]);
    value(2 * c + 1, pv[c]);
  } else if (texts.as_written == ValueTexts::kAll) {
    // From the comma before the first value to the line's end.
    const auto length = static_cast<std::size_t>(texts.ends[15] - texts.starts[0] + 1);
    std::memcpy(out, texts.starts[0] - 1, length);
    out += length;
  } else {
    for (std::size_t c = 0; c < 8; ++c) {
      value(2 * c, sv[c]);
      value(2 * c + 1, pv[c]);
    }
  }
  out = std::copy(kCrLf.begin(), kCrLf.end(), out);
  rows.used = static_cast<std::size_t>(out - rows.room.get());
}

// A stretch of a journal's whole lines (the file's last line perhaps cut short), read ahead on a
// thread of its own: its samples and events, as long as every line reads and each sample follows
// the one before.
struct JournalStretch {
  std::string_view text;
  std::vector<LogSample> sv, pv;  // the values of its samples, or
  RecoveredRows rows;             // the recovered file's rows of them
  std::vector<LogEvent> events;
  int64_t first_sample = 0;
  std::size_t samples = 0;
  int lines = 0;
  bool plain = true;  // every whole line read, and its samples are numbered one after another
};

// What a read ahead keeps of each sample: its values (kValues), or its row in the recovered file
// of `channel`, as MakeRow makes it.
constexpr int kValues = -2;

void ReadStretch(JournalStretch& stretch, int keep) {
  JournalLines lines{stretch.text};
  std::string_view line;
  bool whole = false;
  if (!lines.Next(line, whole)) return;
  if (keep == kValues) {
    // Sized from the text: the sample lines of one journal differ little in length.
    const std::size_t room =
        stretch.text.size() / std::max(line.size() + 2, kShortestSampleLine) + 16;
    stretch.sv.reserve(room);
    stretch.pv.reserve(room);
  } else {
    // A row of all channels is its line with a time for the "S": an eighth more than the text.
    stretch.rows.Room(stretch.text.size() + stretch.text.size() / 8 + kRowRoom);
  }
  int64_t n = 0;
  LogSample sv, pv;
  ValueTexts texts;
  std::optional<LineStamp> stamp;
  do {
    if (!whole) return;
    ++stretch.lines;
    const char* limit = stretch.text.data() + stretch.text.size();
    if (keep == kValues ? ReadSample<true>(line, limit, n, sv, pv, texts)
                        : ReadSample<false>(line, limit, n, sv, pv, texts)) {
      if (stretch.samples == 0) {
        // A row is made only of a sample that can be one of the file's.
        if (keep != kValues && n < 0) {
          stretch.plain = false;
          return;
        }
        stretch.first_sample = n;
      } else if (n != stretch.first_sample + static_cast<int64_t>(stretch.samples)) {
        stretch.plain = false;
        return;
      }
      ++stretch.samples;
      if (keep == kValues) {
        stretch.sv.push_back(sv);
        stretch.pv.push_back(pv);
        continue;
      }
      if (stamp) {
        stamp->Next();
      } else {
        stamp.emplace(static_cast<std::size_t>(n));
      }
      MakeRow(stretch.rows, *stamp, texts, sv, pv, keep);
    } else if (std::optional<LogEvent> event = ReadEvent(line)) {
      stretch.events.push_back(std::move(*event));
    } else {
      stretch.plain = false;
      return;
    }
  } while (lines.Next(line, whole));
}

// Read into a stretch on this thread's own stack: the stretches stand side by side in memory, and
// counts moved on at every line would otherwise bounce between the cores' caches.
void ReadAhead(JournalStretch& stretch, int keep) {
  JournalStretch read;
  read.text = stretch.text;
  ReadStretch(read, keep);
  stretch = std::move(read);
}

// A journal's text cut at line ends into stretches of about a quarter megabyte, read on several
// cores; the first rows go to the file while later stretches are read.
constexpr std::size_t kStretchBytes = 1 << 18;
constexpr std::size_t kMostReaders = 8;

std::vector<JournalStretch> Stretches(std::string_view text) {
  const std::size_t count = std::max<std::size_t>(1, text.size() / kStretchBytes);
  std::vector<JournalStretch> stretches(count);
  std::size_t from = 0;
  for (std::size_t k = 0; k < count; ++k) {
    std::size_t to = text.size();
    if (k + 1 < count) {
      const std::size_t lf = text.find('\n', std::max(from, text.size() * (k + 1) / count));
      to = lf == std::string_view::npos ? text.size() : lf + 1;
    }
    stretches[k].text = text.substr(from, to - from);
    from = to;
  }
  return stretches;
}

// Stretches read in order by threads of their own (as many as cores, at most kMostReaders), each
// taken by the caller once it is read. A caller that would wait for a stretch no thread has taken
// yet reads it itself, so the stretches are read even where no thread can be started.
class StretchReading {
 public:
  StretchReading(std::vector<JournalStretch>& stretches, int keep)
      : stretches_(stretches), keep_(keep), read_(stretches.size()), failures_(stretches.size()) {
    const std::size_t threads = std::min<std::size_t>(
        {stretches.size(), std::max(1u, std::thread::hardware_concurrency()), kMostReaders});
    try {
      for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { ReadOn(); });
    } catch (const std::system_error&) {
    }
  }

  // Stretches not taken yet are left unread.
  ~StretchReading() { next_ = stretches_.size(); }

  StretchReading(const StretchReading&) = delete;
  StretchReading& operator=(const StretchReading&) = delete;

  // Stretch k, read; what its reading raised is raised here.
  const JournalStretch& Take(std::size_t k) {
    while (!read_[k].load(std::memory_order_acquire)) {
      if (next_.load() <= k && ReadNext()) continue;
      // A condition, not the atomic's own wait: on Windows the C++ library's wait can miss its
      // notify, and the recovery then never ends.
      std::unique_lock lock(mutex_);
      done_.wait(lock, [&] { return read_[k].load(std::memory_order_acquire); });
    }
    if (failures_[k]) std::rethrow_exception(failures_[k]);
    return stretches_[k];
  }

 private:
  bool ReadNext() {
    const std::size_t k = next_.fetch_add(1);
    if (k >= stretches_.size()) return false;
    try {
      ReadAhead(stretches_[k], keep_);
    } catch (...) {
      failures_[k] = std::current_exception();
    }
    {
      const std::lock_guard lock(mutex_);
      read_[k].store(true, std::memory_order_release);
    }
    done_.notify_all();
    return true;
  }

  void ReadOn() {
    while (ReadNext()) {
    }
  }

  std::vector<JournalStretch>& stretches_;
  const int keep_;
  std::vector<std::atomic<bool>> read_;
  std::vector<std::exception_ptr> failures_;
  std::atomic<std::size_t> next_{0};
  std::mutex mutex_;
  std::condition_variable done_;
  std::vector<std::jthread> threads_;  // last: they stop before what they use goes
};

// The run's start when the first line does not give it: the first event that reads, less its
// sample's seconds.
std::optional<LocalTime> StartOfEvents(std::string_view text) {
  JournalLines lines{text};
  std::string_view line;
  bool whole = false;
  while (lines.Next(line, whole)) {
    const std::optional<LogEvent> event = whole ? ReadEvent(line) : std::nullopt;
    if (event && event->sample >= 0 && IsRealTime(event->time)) {
      return CalendarAfter(event->time, -int64_t{event->sample});
    }
  }
  return std::nullopt;
}

// The run a journal's first line names, and the rest of its text (`body`). A first line that names
// no run of ours, or no real start, costs only what it fails to say: the samples, which hold all
// eight channels, go to the all-channel file, named after the start the events give or else `now`.
JournalContent ReadJournalHead(std::string_view text, const LocalTime& now,
                               std::string_view& body) {
  JournalContent content;
  JournalLines lines{text};
  std::string_view line;
  bool whole = false;
  const bool has_first = lines.Next(line, whole);
  const std::vector<std::string_view> head =
      has_first && whole ? Fields(line) : std::vector<std::string_view>{};
  const bool is_head = !head.empty() && head[0] == kJournalMark;
  content.name_read = is_head && head.size() >= 2 && IsRunName(head[1]);
  const std::optional<LocalTime> stamp =
      is_head && head.size() == 3 ? StampTime(head[2]) : std::nullopt;
  content.start_read = stamp.has_value();
  content.name = content.name_read ? std::string(head[1]) : "ALL";
  if (stamp) {
    content.start = *stamp;
  } else if (const std::optional<LocalTime> start = StartOfEvents(text)) {
    content.start = *start;
    content.start_of_event = true;
  } else {
    content.start = now;
  }
  content.log.StartStamp = StartStampText(content.start);
  content.log.PvSamples.clear();
  content.log.SvSamples.clear();
  // A first line that is no header may be the first sample itself.
  body = is_head ? lines.rest : text;
  return content;
}

// Every line that reads is kept, wherever it stands. A line that does not is counted, its seconds
// keep their places, and the event file names them. A last line without its line end is the write
// that the end of the program cut short: no damage, and not read. The first line as for
// ReadJournalHead.
JournalContent ReadJournal(std::string_view text, const std::string& journal,
                           const LocalTime& now) {
  std::string_view body;
  JournalContent content = ReadJournalHead(text, now, body);
  LoggingBuffer& log = content.log;
  std::vector<JournalStretch> stretches = Stretches(body);
  {
    StretchReading reading(stretches, kValues);
    for (std::size_t k = 0; k < stretches.size(); ++k) reading.Take(k);
  }
  std::size_t samples = 0;
  for (const JournalStretch& stretch : stretches) samples += stretch.samples;
  log.PvSamples.reserve(samples);
  log.SvSamples.reserve(samples);
  DamagedStretch damaged;
  // Lines are numbered from the file's first, the header's.
  int number = body.data() == text.data() ? 1 : 2;
  for (const JournalStretch& stretch : stretches) {
    // What was read ahead stands as it is when every line read and the samples follow on; else
    // the stretch is read again line by line, its damage counted as the lines before it decide.
    if (stretch.plain && damaged.lines == 0 &&
        (stretch.samples == 0 ||
         stretch.first_sample == static_cast<int64_t>(log.PvSamples.size()))) {
      log.SvSamples.insert(log.SvSamples.end(), stretch.sv.begin(), stretch.sv.end());
      log.PvSamples.insert(log.PvSamples.end(), stretch.pv.begin(), stretch.pv.end());
      content.events.insert(content.events.end(), stretch.events.begin(), stretch.events.end());
      number += stretch.lines;
      continue;
    }
    JournalLines again{stretch.text};
    std::string_view line;
    bool whole = false;
    for (; again.Next(line, whole) && whole; ++number) {
      if (ReadJournalLine(line, stretch.text.data() + stretch.text.size(), content, damaged,
                          journal)) {
        continue;
      }
      if (damaged.lines == 0) damaged.first_line = number;
      damaged.last_line = number;
      ++damaged.lines;
      damaged.bytes += line.size() + 2;
      ++content.unreadable;
    }
  }
  if (damaged.lines > 0) {
    NoteJournalEvent(content, journal, LatestSample(log),
                     LinesText(damaged) + " could not be read");
  }
  log.SampleCount = static_cast<int32_t>(log.PvSamples.size());
  if (log.PvSamples.empty()) {
    log.PvSamples.push_back({});
    log.SvSamples.push_back({});
  }
  return content;
}

void CloseRun(Station& station) {
  station.Record = LoggingRecord{};
}

// A set-aside journal: "Logging [CH3]2026-12-15 09_30_00.journal".
constexpr std::string_view kAsidePrefix = "Logging [";
constexpr std::string_view kAsideSuffix = ".journal";

// "Logging.journal" lacks the bracket and a file kept as ".bad" has another ending, so neither
// matches. The length check asks for at least one character between prefix and suffix.
bool IsAsideJournal(const fs::path& path) {
  const std::string name = path.filename().string();
  return name.size() > kAsidePrefix.size() + kAsideSuffix.size() &&
         name.starts_with(kAsidePrefix) && name.ends_with(kAsideSuffix);
}

// A name no file holds yet, so setting a journal aside never replaces another one.
fs::path AsidePath(const fs::path& folder, const JournalContent& content) {
  return FreePath(folder, std::string(kAsidePrefix) + content.name + "]" + content.log.StartStamp,
                  kAsideSuffix);
}

// Where a journal that did not read whole is kept: "Logging.journal.bad", "Logging.journal 2.bad".
fs::path BadPath(const fs::path& journal) {
  return FreePath(journal.parent_path(), journal.filename().string(), ".bad");
}

std::string DamagedText(int lines, const fs::path& journal) {
  return std::to_string(lines) + (lines == 1 ? " line of " : " lines of ") +
         journal.filename().string() + " could not be read; each second " +
         (lines == 1 ? "it" : "they") +
         " held repeats the values before it, as the event file says.";
}

// What a first line that did not read cost, empty when it read.
std::string HeadText(const JournalContent& content, const fs::path& journal) {
  std::string text;
  if (!content.name_read) {
    text += "The first line of " + journal.filename().string() +
            " names no run of this station, so its samples are kept with all eight channels.";
  }
  if (!content.start_read) {
    if (!text.empty()) text += kCrLf;
    text += "The run's start could not be read from its first line; the file is named after " +
            std::string(content.start_of_event ? "its first event." : "the time of this recovery.");
  }
  return text;
}

std::string Paragraphs(std::initializer_list<std::string> texts) {
  std::string joined;
  for (const std::string& text : texts) {
    if (text.empty()) continue;
    if (!joined.empty()) joined += kCrLf;
    joined += text;
  }
  return joined;
}

std::string NotRecoveredText(const RunTimeError& error) {
  return "Logging data of an earlier run that was never saved could not be recovered (" +
         error.description + ")." + std::string(kCrLf);
}

// Tells the next start what this one is about to tell the operator, before the journal that
// holds the samples goes: `text` must not be lost with a kill before its box. A later call for the
// same journal replaces the text.
using Announce = std::function<void(const std::string& text)>;

// A journal that did not read whole while its rows were written: it is read again for its values.
struct NotWhole {};

// The recovered file of `content`, written by `write_csv`, and what becomes of the journal:
// removed, or kept as .bad when it did not read whole, or (Logging.journal only, when no file could
// be written) set aside. What the operator is told. `confirm` raises NotWhole, before any text is
// told, when the file was not to be written as it was.
std::string KeepRecovered(Station& station, const fs::path& path, bool set_aside,
                          const Announce& announce, JournalContent& content,
                          const WriteCsv& write_csv, const std::function<void()>& confirm) {
  std::error_code ec;
  try {
    // Told before the file takes its name: a kill at any moment leaves no recovered file untold.
    // One killed before the file was whole is recovered again and told again.
    const bool whole = content.unreadable == 0 && content.HeadRead();
    const fs::path bad = BadPath(path);
    const std::string damaged =
        content.unreadable == 0 ? "" : DamagedText(content.unreadable, path) + " ";
    auto text_of = [&](const fs::path& kept, const std::string& journal_text) {
      return Paragraphs(
          {RecoveredText(kept, content.FileRows()), HeadText(content, path), journal_text});
    };
    const std::string kept_bad =
        whole ? "" : damaged + "The journal is kept as " + bad.string() + ".";
    const fs::path kept =
        WriteRecovered(station, content.name, content.log.StartStamp, write_csv, content.events,
                       [&](const fs::path& place) { announce(text_of(place, kept_bad)); });
    if (whole) {
      fs::remove(path, ec);
      return text_of(kept, "");
    }
    // What did not read is no one's to throw away.
    fs::rename(path, bad, ec);
    if (!ec) return text_of(kept, kept_bad);
    const std::string text = text_of(kept, damaged + "The journal stays in " + path.string() + ".");
    announce(text);
    return text;
  } catch (const RunTimeError& error) {
    confirm();
    AppendLabel1Line(station, path.filename().string() + " " + ShortErrMessage(error));
    std::string where = "It stays in " + path.string() + " and is recovered at the next start.";
    if (set_aside) {
      const fs::path aside = AsidePath(path.parent_path(), content);
      fs::rename(path, aside, ec);
      where = ec ? "It stays in " + path.string() +
                       "; the logging from now on is not crash-safe until it is recovered at the "
                       "next start."
                 : "It is kept as " + aside.string() + " and recovered at the next start.";
    }
    const std::string text = NotRecoveredText(error) + where;
    // The file told of before was not written.
    announce(text);
    return text;
  }
}

// A journal that reads whole (the rule) goes to the recovered file as it is read: each stretch's
// rows are written once read, while later ones are read, and the file is told of once the last is
// read, before it takes its name. A stretch that does not read whole, or no sample at all, raises
// NotWhole: the file, not yet in place, is given up.
std::string RecoverAsRead(Station& station, const fs::path& path, bool set_aside,
                          const Announce& announce, std::string_view text) {
  std::string_view body;
  JournalContent content = ReadJournalHead(text, station.platform.Now(), body);
  std::vector<JournalStretch> stretches = Stretches(body);
  StretchReading reading(stretches, content.name == "ALL" ? kAllChannels : content.name[2] - '1');
  // The stretch k, its samples following on from those before it.
  auto take = [&](std::size_t k, std::size_t before) -> const JournalStretch& {
    const JournalStretch& stretch = reading.Take(k);
    if (!stretch.plain ||
        (stretch.samples > 0 && stretch.first_sample != static_cast<int64_t>(before))) {
      throw NotWhole{};
    }
    return stretch;
  };
  const std::string header = DataLoggingHeader(content.name);
  auto write_csv = [&](const fs::path& csv, const std::function<void()>& tell) {
    content.events.clear();
    std::size_t samples = 0;
    std::size_t k = 0;
    ReplaceFile(csv, [&](std::string_view& part) {
      if (k == 0) {
        part = header;
      } else {
        const JournalStretch& stretch = take(k - 1, samples);
        samples += stretch.samples;
        content.events.insert(content.events.end(), stretch.events.begin(), stretch.events.end());
        part = stretch.rows.Text();
      }
      if (++k <= stretches.size()) return true;
      if (samples == 0) throw NotWhole{};
      content.log.SampleCount = static_cast<int32_t>(samples);
      tell();
      return false;
    });
  };
  // Whether the journal reads whole, for a file that could not be written.
  auto confirm = [&] {
    std::size_t samples = 0;
    for (std::size_t k = 0; k < stretches.size(); ++k) samples += take(k, samples).samples;
    if (samples == 0) throw NotWhole{};
  };
  return KeepRecovered(station, path, set_aside, announce, content, write_csv, confirm);
}

// One left journal: recovered and removed, or else (Logging.journal only) set aside. What the
// operator is told, empty when there is nothing to tell.
std::string RecoverJournal(Station& station, const fs::path& path, bool set_aside,
                           const Announce& announce) {
  std::error_code ec;
  std::optional<JournalContent> content;
  try {
    const FileBytes bytes = ReadFileBytes(path);
    // A kill between creating the journal and its first write leaves it empty: it holds nothing.
    if (bytes.size == 0) {
      fs::remove(path, ec);
      return "";
    }
    try {
      return RecoverAsRead(station, path, set_aside, announce, bytes.Text());
    } catch (const NotWhole&) {
    }
    content = ReadJournal(bytes.Text(), path.filename().string(), station.platform.Now());
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station, path.filename().string() + " " + ShortErrMessage(error));
  }
  // A write cut short after the header: no sample nor event to keep.
  if (content && content->HeadRead() && content->log.SampleCount == 0 && content->events.empty() &&
      content->unreadable == 0) {
    fs::remove(path, ec);
    return "";
  }
  if (!content || (content->log.SampleCount == 0 && !content->HeadRead())) {
    // Not ours to read; kept aside so it neither blocks nor repeats at every start.
    const fs::path bad = BadPath(path);
    const std::string found = "Logging data of an earlier run was found in " + path.string() +
                              ", but no sample in it could be read. ";
    std::string text = found + "It is kept as " + bad.string() + ".";
    announce(text);
    fs::rename(path, bad, ec);
    if (ec) {
      text = found + "It stays there.";
      announce(text);
    }
    AppendLabel1Line(station, path.filename().string() + ": unreadable, kept as " +
                                  (ec ? path : bad).filename().string());
    return text;
  }
  return KeepRecovered(
      station, path, set_aside, announce, *content,
      [&](const fs::path& csv, const std::function<void()>& tell) {
        tell();
        WriteDataLoggingFile(content->log, content->name, csv);
      },
      [] {});
}

// A name the station gives a logging file or its event file: "[CH3]2026-12-15 09_30_00.CSV",
// "… recovered.CSV", "… recovered 2.LOG".
bool IsLoggingFileName(std::string_view name) {
  const std::size_t close = name.find(']');
  if (!name.starts_with('[') || close == std::string_view::npos ||
      !IsRunName(name.substr(1, close - 1)) || name.size() < close + 1 + 19 + 4 ||
      !StampTime(name.substr(close + 1, 19)) ||
      !(name.ends_with(".CSV") || name.ends_with(".LOG"))) {
    return false;
  }
  std::string_view rest = name.substr(close + 1 + 19);
  rest.remove_suffix(4);
  if (rest.empty()) return true;
  constexpr std::string_view kRecovered = " recovered";
  if (!rest.starts_with(kRecovered)) return false;
  rest.remove_prefix(kRecovered.size());
  return rest.empty() ||
         (rest.size() > 1 && rest[0] == ' ' &&
          std::all_of(rest.begin() + 1, rest.end(), [](char c) { return c >= '0' && c <= '9'; }));
}

// The files of its program folder that the station replaces through a temporary file.
constexpr std::array<std::string_view, 8> kReplacedFiles = {
    "MainSetting.Set", "TimerSetting.Set", "TimerSetting_Single.Set",
    kAlarmsFileName,   kPortsFileName,     "Publish.Set",
    kRampsFileName,    kNoticeName};

}  // namespace

// Only one station works in a folder, no other program replaces its files, and none of its writes
// is under way when it recovers.
bool IsLeftTemporary(std::string_view name, bool program) {
  constexpr std::size_t kSuffix = 1 + 16 + 4;  // ".0123456789abcdef.tmp"
  if (name.size() <= kSuffix || !name.ends_with(".tmp") || name[name.size() - kSuffix] != '.') {
    return false;
  }
  const std::string_view hex = name.substr(name.size() - kSuffix + 1, 16);
  if (!std::all_of(hex.begin(), hex.end(),
                   [](char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); })) {
    return false;
  }
  const std::string_view target = name.substr(0, name.size() - kSuffix);
  return IsLoggingFileName(target) ||
         (program &&
          std::find(kReplacedFiles.begin(), kReplacedFiles.end(), target) != kReplacedFiles.end());
}

namespace {

void SweepLeftTemporaries(const fs::path& folder, bool program) {
  std::error_code ec;
  std::vector<fs::path> left;
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (IsLeftTemporary(it->path().filename().string(), program) &&
        fs::is_regular_file(it->symlink_status(ec))) {
      left.push_back(it->path());
    }
  }
  for (const fs::path& path : left) fs::remove(path, ec);
}

// The program folder and each year's folder of logging files, where recovered files go.
void SweepLeftTemporaries(Station& station) {
  const fs::path program = station.platform.ProgramFolder();
  SweepLeftTemporaries(program, true);
  std::error_code ec;
  for (fs::directory_iterator it(program / "DATA", ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    if (name.size() == 4 &&
        std::all_of(name.begin(), name.end(), [](char c) { return c >= '0' && c <= '9'; }) &&
        fs::is_directory(it->symlink_status(ec))) {
      SweepLeftTemporaries(it->path(), false);
    }
  }
}

fs::path NoticePath(Station& station) {
  return station.platform.ProgramFolder() / kNoticeName;
}

// Must run after the last JournalLoggingRun and before CloseRun, because the record's counts tell
// what reached the disk. With 120 samples taken and 100 journaled it reports "Samples 0 to 99 of
// 120".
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
    // Without this check the new run's rows would be added behind the samples of another run.
    if (!record.journal_written && Present(path)) {
      throw RunTimeError{kErrPathFileAccess, "an earlier run's journal is not recovered yet"};
    }
    DurableRows rows;
    ContinueRows(rows, path);
    // Set before anything is appended: the file may have just been created, and if the append
    // fails, the next call must not mistake it for an earlier run's.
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
    // The counts move on only after the append has succeeded. A failed append cuts the file back
    // and leaves them alone, so the next call builds the same rows again without gaps or
    // duplicates.
    record.journaled_samples = log.SampleCount;
    record.journaled_events = record.events.size();
    if (record.journal_failing) {
      record.journal_failing = false;
      NoteLogEvent(station, "crash-safe again: " + std::string(kJournalName) + " written");
    }
  } catch (const RunTimeError& error) {
    // Only the first failure of a row is recorded, so repeated calls do not flood the trace, and
    // the time and reason shown stay those of its beginning.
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
  // A later successful write clears journal_failing but not this flag, so a second outage in the
  // same run brings no second box.
  record.failure_told = true;
  return "The logging journal " + std::string(kJournalName) + " cannot be written since " +
         ClockText(record.failing_since) + " (" + record.failure + ")." + std::string(kCrLf) +
         "Logging goes on, but the samples taken from then on are lost if the station stops "
         "before they are saved.";
}

void LoggingRunSaved(Station& station, const fs::path& csv) {
  LoggingRecord& record = station.Record;
  // Noted first so that the event file written next includes the save itself.
  NoteLogEvent(station, SavedEventText(csv));
  try {
    WriteEventFile(record.events, csv);
  } catch (const RunTimeError& error) {
    // A failed event file is only traced; the run still counts as saved and its journal is
    // removed.
    AppendLabel1Line(station,
                     EventFilePath(csv).filename().string() + " " + ShortErrMessage(error));
  }
  RemoveOwnJournal(station);
  // From here Unsaved looks only at what comes later: after a save at 120 samples, the 121st makes
  // the run unsaved again, and so does a new event that is no run mark.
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
    const LoggingBuffer& log = station.Logging;
    kept.file = WriteRecovered(
        station, station.Record.name, log.StartStamp,
        [&](const fs::path& csv, const std::function<void()>&) {
          WriteDataLoggingFile(log, station.Record.name, csv);
        },
        station.Record.events);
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

std::string RecoveredText(const fs::path& kept, std::size_t samples) {
  return "Logging data of an earlier run that was never saved has been recovered to" +
         std::string(kCrLf) + kept.string() + std::string(kCrLf) + "It holds " +
         std::to_string(samples) + (samples == 1 ? " sample." : " samples.");
}

void DropLoggingRun(Station& station) {
  RemoveOwnJournal(station);
  station.Record.events.clear();
  // A saved count left at 120 would make Unsaved overlook the first 120 samples taken into an
  // emptied buffer. The buffer itself is not emptied here.
  station.Record.saved_samples = 0;
  station.Record.saved_events = 0;
}

std::string RecoverLeftJournals(Station& station) {
  SweepLeftTemporaries(station);
  const fs::path main = JournalPath(station);
  std::vector<fs::path> left;
  std::error_code ec;
  if (fs::is_regular_file(fs::symlink_status(main, ec))) left.push_back(main);
  for (fs::directory_iterator it(main.parent_path(), ec), end; !ec && it != end; it.increment(ec)) {
    if (IsAsideJournal(it->path()) && fs::is_regular_file(it->symlink_status(ec))) {
      left.push_back(it->path());
    }
  }
  const fs::path notice = NoticePath(station);
  // A box an earlier start never showed comes first.
  std::string told;
  try {
    if (fs::is_regular_file(fs::symlink_status(notice, ec))) told = ReadWholeFile(notice);
  } catch (const RunTimeError& error) {
    AppendLabel1Line(station, notice.filename().string() + " " + ShortErrMessage(error));
  }
  const std::string between = std::string(kCrLf) + std::string(kCrLf);
  // A recovery a kill cut short before its file was whole is done again under the same words:
  // told once.
  auto joined = [&](const std::string& text) {
    if (told.empty()) return text;
    const std::string all = between + told + between;
    return all.find(between + text + between) != std::string::npos ? told : told + between + text;
  };
  for (const fs::path& path : left) {
    const std::string text = RecoverJournal(station, path, path == main, [&](const std::string& t) {
      try {
        ReplaceFile(notice, joined(t));
      } catch (const RunTimeError& error) {
        // Better no notice than one that tells of a file never written; this start tells anyway.
        AppendLabel1Line(station, notice.filename().string() + " " + ShortErrMessage(error));
        fs::remove(notice, ec);
      }
    });
    if (!text.empty()) told = joined(text);
  }
  return told;
}

void TellOfRecovery(Station& station, const std::string& told) {
  if (told.empty()) return;
  station.platform.ShowMessage(told);
  std::error_code ignored;
  fs::remove(NoticePath(station), ignored);
}

fs::path EventFilePath(const fs::path& csv) {
  fs::path path = csv;
  return path.replace_extension(".LOG");
}

std::string EventFileHeader() {
  return "NUM, Time, Local Time, Event" + std::string(kCrLf);
}

// The elapsed time comes from the sample number alone, while the local time is the one stored with
// the event.
std::string EventFileRow(const LogEvent& event) {
  return std::to_string(event.sample) + "," + FormatHMS(event.sample) + "," +
         LocalTimeText(event.time) + "," + OneLine(event.text) + std::string(kCrLf);
}

std::string LocalTimeText(const LocalTime& t) {
  char text[32];
  // The zero-padded form contains no comma, so it fills exactly one field in the journal and the
  // event file.
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  return text;
}
