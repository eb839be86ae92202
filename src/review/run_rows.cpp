// SPDX-License-Identifier: MIT
#include "review/run_rows.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

#include "common/side_by_side.h"
#include "review/file_parts.h"
#include "review/run_file.h"

namespace {

constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
constexpr std::size_t kNone = std::string_view::npos;
constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                              1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The station writes most values as short decimals ("12.5", "-0.25", "1000"). Up to 15 digits
// make an exact integer and 10^k is exact too, so one division rounds exactly as from_chars
// would; anything else (exponents, longer numbers) goes through from_chars.
bool ReadShortDecimal(std::string_view text, double& value) {
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;  // none before a point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      if (++digits > 15) return false;
      mantissa = mantissa * 10 + static_cast<uint64_t>(c - '0');
      if (decimals >= 0) ++decimals;
    } else if (c == '.' && decimals < 0) {
      decimals = 0;
    } else {
      return false;
    }
  }
  if (digits == 0) return false;
  value = static_cast<double>(mantissa) / kPowers[std::max(decimals, 0)];
  if (negative) value = -value;
  return true;
}

bool ReadDouble(std::string_view text, double& value) {
  if (ReadShortDecimal(text, value)) return true;
  text = Trimmed(text);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

bool ReadCount(std::string_view text, std::size_t& value) {
  text = Trimmed(text);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// Why a row was skipped; the message is made only for the first.
enum class Fault { None, CutShort, Empty, Columns, NotASampleNumber, Repeats, Beyond, NotANumber };

struct Verdict {
  Fault fault = Fault::None;
  std::size_t column = 0;  // 1-based, of the fault
  std::size_t count = 0;   // the columns found
  std::size_t sample = 0;
  std::string_view field;
};

Verdict Faulty(Fault fault, std::size_t column, std::string_view field = {}) {
  return {fault, column, 0, 0, field};
}

// What the row of `line` holds, `next` the least sample it may have; its values land in
// `values`. `found` has room for the row's fields.
Verdict Judge(const LineAt& line, std::size_t next, std::size_t limit,
              std::vector<std::string_view>& found, double* values) {
  if (!line.ended) return Faulty(Fault::CutShort, 1);
  if (line.text.empty()) return Faulty(Fault::Empty, 1);
  const std::size_t fields = found.size();
  std::size_t count = 0;
  for (std::size_t start = 0;; ++count) {
    const std::size_t comma = line.text.find(',', start);
    if (count < fields) found[count] = line.text.substr(start, comma - start);
    if (comma == std::string_view::npos) break;
    start = comma + 1;
  }
  ++count;
  if (count != fields) return {Fault::Columns, std::min(count, fields) + 1, count, 0, {}};
  std::size_t sample = 0;
  if (!ReadCount(found[0], sample)) return Faulty(Fault::NotASampleNumber, 1, found[0]);
  if (sample < next) return {Fault::Repeats, 1, 0, sample, {}};
  if (sample >= limit) return {Fault::Beyond, 1, 0, sample, {}};
  for (std::size_t v = 0; v + 2 < fields; ++v) {
    if (!ReadDouble(found[2 + v], values[v])) {
      return Faulty(Fault::NotANumber, 3 + v, found[2 + v]);
    }
  }
  return {Fault::None, 0, 0, sample, {}};
}

std::string Why(const Verdict& verdict, std::size_t fields) {
  switch (verdict.fault) {
    case Fault::CutShort:
      return "the last row is cut short (no line end)";
    case Fault::Empty:
      return "empty row";
    case Fault::Columns:
      return std::to_string(verdict.count) + " columns where " + std::to_string(fields) + " belong";
    case Fault::NotASampleNumber:
      return Quoted(verdict.field) + " is not a sample number";
    case Fault::Repeats:
      return "sample " + std::to_string(verdict.sample) + " repeats";
    case Fault::Beyond:
      return "sample " + std::to_string(verdict.sample) + " is beyond the file's rows";
    case Fault::NotANumber:
      return Quoted(verdict.field) + " is not a number";
    case Fault::None:
      break;
  }
  return "";
}

bool IsDigit(char c) {
  return static_cast<unsigned>(static_cast<unsigned char>(c)) - '0' < 10u;
}

// A row as the station writes it ("n,time,v,…,v" and CR LF, short decimals) read in one walk
// over its bytes, without finding its fields first; a value in another form goes through
// ReadDouble. True with `sample`, `values` and `at` past the line end; false for anything else,
// which Judge then reads as the line reader hands it over.
bool ReadPlainRow(const char*& at, const char* end, std::size_t value_count, std::size_t limit,
                  std::size_t& sample, double* values) {
  const char* p = at;
  uint64_t number = 0;
  int digits = 0;
  for (; p < end && IsDigit(*p); ++p) {
    if (++digits > 18) return false;
    number = number * 10 + static_cast<uint64_t>(*p - '0');
  }
  if (digits == 0 || p == end || *p != ',' || number >= limit) return false;
  for (++p; p < end && *p != ','; ++p) {
    if (*p == '\n') return false;
  }
  if (p == end) return false;
  ++p;
  for (std::size_t v = 0; v < value_count; ++v) {
    const bool last = v + 1 == value_count;
    const char* const field = p;
    const bool negative = p < end && *p == '-';
    p += negative ? 1 : 0;
    uint64_t mantissa = 0;
    int count = 0;
    int decimals = -1;
    for (; p < end; ++p) {
      if (IsDigit(*p)) {
        if (++count > 15) break;
        mantissa = mantissa * 10 + static_cast<uint64_t>(*p - '0');
        if (decimals >= 0) ++decimals;
      } else if (*p == '.' && decimals < 0) {
        decimals = 0;
      } else {
        break;
      }
    }
    const bool ends =
        p < end && (last ? *p == '\n' || (*p == '\r' && p + 1 < end && p[1] == '\n') : *p == ',');
    if (ends && count > 0 && count <= 15) {
      double value = static_cast<double>(mantissa) / kPowers[std::max(decimals, 0)];
      if (negative) value = -value;
      values[v] = value;
    } else {
      while (p < end && *p != ',' && *p != '\n') ++p;
      if (p == end || (*p == ',') == last) return false;
      std::string_view text(field, static_cast<std::size_t>(p - field));
      if (last && !text.empty() && text.back() == '\r') text.remove_suffix(1);
      if (!ReadDouble(text, values[v])) return false;
    }
    if (!last) ++p;
  }
  if (*p == '\r') ++p;
  // A longer line is handed over cut, as Judge reads it.
  if (static_cast<std::size_t>(p - at) > kMaxLineLength) return false;
  sample = number;
  at = p + 1;
  return true;
}

// One thread's share of the rows, whole lines from `begin` to `end`, and what it read of them.
struct Part {
  std::size_t begin = 0;
  std::size_t end = 0;
  std::size_t lines = 0;
  std::size_t read = 0;
  int64_t first = -1;  // the first and the last sample read, the last also the largest
  int64_t last = -1;
  bool beyond_room = false;  // a sample read past the columns' room
  // The first row skipped: its line in the part, where it starts, the last sample before it.
  std::size_t skip_line = kNone;
  std::size_t skip_at = 0;
  int64_t last_before_skip = -1;
};

struct Columns {
  std::vector<double*> sv;
  std::vector<double*> pv;
  std::size_t room = 0;
};

Columns ColumnsOf(RunData& run, std::size_t room) {
  Columns columns{{}, {}, room};
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    columns.sv.push_back(run.sv[c].data());
    columns.pv.push_back(run.pv[c].data());
  }
  return columns;
}

// A stretch of the rows in hand, from `base`: a view of them in memory, or a file's bytes read.
struct Window {
  std::size_t base = 0;
  std::string_view text;
  std::vector<char> buffer;
  std::string kept;  // the start of a line longer than a window
};

// One thread's way to the rows: a file of its own when they are a file's.
struct RowReader {
  const RowSource& source;
  OpenFile file;
};

RowReader ReaderOf(const RowSource& source) {
  return {source, source.file != nullptr ? OpenForReading(*source.file) : OpenFile()};
}

// The rows' bytes from `at`, at most `most`; fewer at their end, or where the file was cut
// shorter since.
void Fill(RowReader& reader, std::size_t at, std::size_t most, Window& window) {
  const RowSource& source = reader.source;
  most = std::min(most, source.size - std::min(at, source.size));
  window.base = at;
  if (source.file == nullptr) {
    window.text = source.bytes.substr(std::min(at, source.bytes.size()), most);
    return;
  }
  if (window.buffer.size() < most) window.buffer.resize(most);
  window.text = {window.buffer.data(),
                 ReadAt(reader.file.get(), source.offset + at, window.buffer.data(), most)};
}

// The line from `at` as LineFrom gives it of the rows; its text lies in `window`.
LineAt LineOf(RowReader& reader, std::size_t at, Window& window) {
  if (reader.source.file == nullptr) return LineFrom(reader.source.bytes, at);
  constexpr std::size_t kLook = 2 * kMaxLineLength;
  Fill(reader, at, kLook, window);
  LineAt line = LineFrom(window.text, 0);
  line.next += at;
  if (line.ended || window.text.size() < kLook) return line;
  // Longer than a look: its end is looked for further on, its start kept.
  window.kept.assign(line.text);
  Window further;
  for (std::size_t scan = at + window.text.size();; scan += further.text.size()) {
    Fill(reader, scan, 1 << 16, further);
    const std::size_t end = further.text.find('\n');
    if (end != std::string_view::npos || further.text.empty()) {
      line.ended = end != std::string_view::npos;
      line.next = line.ended ? scan + end + 1 : scan;
      break;
    }
  }
  line.text = window.kept;
  if (line.ended && line.text.back() == '\r') line.text.remove_suffix(1);
  return line;
}

// The rows of a part straight into `columns`; a sample past their room is only counted.
// `stepped` hears of each stretch of 64 kB read (the window hands its events over between them)
// and returns false to stop.
void ReadPart(const RowSource& source, Part& part, const Columns& columns, std::size_t limit,
              const std::function<bool(std::size_t from, std::size_t to)>& stepped) {
  constexpr std::size_t kWindow = 1 << 20;
  constexpr std::size_t kStep = 64 << 10;
  const std::size_t channels = columns.sv.size();
  std::vector<std::string_view> found(2 + 2 * channels);
  std::vector<double> values(2 * channels);
  RowReader reader = ReaderOf(source);
  Window window;
  Window long_line;
  auto take = [&](const Verdict& verdict, std::size_t at) {
    if (verdict.fault != Fault::None) {
      if (part.skip_line == kNone) {
        part.skip_line = part.lines;
        part.skip_at = at;
        part.last_before_skip = part.last;
      }
    } else {
      const std::size_t sample = verdict.sample;
      if (sample < columns.room) {
        // Parts whose samples overlap are read again one after another; until then, two
        // threads may write one place.
        for (std::size_t c = 0; c < channels; ++c) {
          std::atomic_ref(columns.sv[c][sample]).store(values[2 * c], std::memory_order_relaxed);
          std::atomic_ref(columns.pv[c][sample])
              .store(values[2 * c + 1], std::memory_order_relaxed);
        }
      } else {
        part.beyond_room = true;
      }
      if (part.first < 0) part.first = static_cast<int64_t>(sample);
      part.last = static_cast<int64_t>(sample);
      ++part.read;
    }
    ++part.lines;
  };
  for (std::size_t at = part.begin; at < part.end;) {
    const std::size_t wanted = std::min(kWindow, part.end - at);
    Fill(reader, at, wanted, window);
    if (window.text.empty()) return;  // the file was cut shorter
    // Whole lines only: the part ends at a line's start, or the window where a line ends.
    std::size_t usable = window.text.size();
    if (usable == wanted && at + usable < part.end) {
      const std::size_t last_end = window.text.rfind('\n');
      if (last_end == std::string_view::npos) {
        const LineAt line = LineOf(reader, at, long_line);
        take(Judge(line, static_cast<std::size_t>(part.last + 1), limit, found, values.data()), at);
        if (!stepped(at, line.next)) return;
        at = line.next;
        continue;
      }
      usable = last_end + 1;
    }
    const std::string_view rows = window.text.substr(0, usable);
    const char* const end = rows.data() + rows.size();
    for (std::size_t local = 0; local < usable;) {
      const std::size_t from = local;
      const std::size_t step_end = std::min(usable, local + kStep);
      while (local < step_end) {
        const char* p = rows.data() + local;
        std::size_t sample = 0;
        std::size_t next;
        if (ReadPlainRow(p, end, values.size(), limit, sample, values.data())) {
          next = static_cast<std::size_t>(p - rows.data());
          take(static_cast<int64_t>(sample) <= part.last ? Verdict{Fault::Repeats, 1, 0, sample, {}}
                                                         : Verdict{Fault::None, 0, 0, sample, {}},
               at + local);
        } else {
          const LineAt line = LineFrom(rows, local);
          take(Judge(line, static_cast<std::size_t>(part.last + 1), limit, found, values.data()),
               at + local);
          next = line.next;
        }
        local = next;
      }
      if (!stepped(at + from, at + local)) return;
    }
    // A window cut short by the file's end is its last.
    if (window.text.size() < wanted) return;
    at += usable;
  }
}

// `count` parts of about the same size, each of whole lines.
std::vector<Part> PartsOf(RowReader& reader, std::size_t count) {
  const std::size_t size = reader.source.size;
  std::vector<Part> parts;
  Window window;
  std::size_t begin = 0;
  for (std::size_t n = 1; n <= count && begin < size; ++n) {
    std::size_t end = n == count ? size : std::max(begin, size / count * n);
    if (end < size) end = std::min(size, LineOf(reader, end, window).next);
    parts.push_back({begin, end});
    begin = end;
  }
  return parts;
}

// The columns' room: one past the sample of the last row that reads, among the last lines. A
// file whose samples go past it is read again (see ReadRows).
std::size_t RoomFromTheEnd(RowReader& reader, std::size_t limit, std::size_t fields) {
  constexpr int kLinesLooked = 64;
  constexpr std::size_t kTail = 256 << 10;
  const std::size_t size = reader.source.size;
  Window tail;
  Fill(reader, size - std::min(size, kTail), kTail, tail);
  const std::string_view rows = tail.text;
  std::vector<std::string_view> found(fields);
  std::vector<double> values(fields - 2);
  std::size_t end = rows.size();
  for (int n = 0; n < kLinesLooked && end > 0; ++n) {
    const std::size_t before = end >= 2 ? rows.rfind('\n', end - 2) : kNone;
    // The first line of a tail that starts within the rows may be cut at its front.
    if (before == kNone && tail.base > 0) break;
    const std::size_t start = before == kNone ? 0 : before + 1;
    const Verdict verdict = Judge(LineFrom(rows, start), 0, limit, found, values.data());
    if (verdict.fault == Fault::None) return verdict.sample + 1;
    end = start;
  }
  return 0;
}

}  // namespace

LineAt LineFrom(std::string_view bytes, std::size_t at) {
  const std::size_t end = bytes.find('\n', at);
  LineAt line;
  line.ended = end != kNone;
  line.next = line.ended ? end + 1 : bytes.size();
  line.text = bytes.substr(at, std::min((line.ended ? end : bytes.size()) - at, kMaxLineLength));
  if (line.ended && !line.text.empty() && line.text.back() == '\r') line.text.remove_suffix(1);
  return line;
}

std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 24;
  std::string shown;
  for (char c : text.substr(0, kShown)) {
    // Bytes outside printable ASCII are shown as '?', so the message itself stays readable.
    shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

bool ReadRows(const RowSource& rows, std::size_t first_line, std::size_t limit, RunData& run,
              const ReadProgress& progress) {
  const std::size_t channels = run.channels.size();
  const std::size_t fields = 2 + 2 * channels;
  RowReader reader = ReaderOf(rows);
  std::size_t room = RoomFromTheEnd(reader, limit, fields);
  const std::size_t threads = ThreadsFor(rows.size);
  // Each column is allocated and first touched on a thread of its own: a week's columns are
  // tens of thousands of pages for the system to hand out.
  run.sv.assign(channels, {});
  run.pv.assign(channels, {});
  SideBySide(threads, [&](std::size_t n) {
    for (std::size_t c = n; c < 2 * channels; c += threads) {
      (c < channels ? run.sv[c] : run.pv[c - channels]).assign(room, kMissing);
    }
  });
  std::vector<Part> parts = PartsOf(reader, threads);
  const Columns columns = ColumnsOf(run, room);
  std::atomic<std::size_t> done{0};
  std::atomic<bool> stop{false};
  SideBySide(parts.size(), [&](std::size_t n) {
    ReadPart(rows, parts[n], columns, limit, [&](std::size_t from, std::size_t to) {
      const std::size_t now = done += to - from;
      if (n == 0 && progress && !progress(static_cast<double>(now) / rows.size)) stop = true;
      return !stop;
    });
  });
  if (!stop && progress && !progress(1.0)) stop = true;
  if (stop) return false;

  int64_t top = -1;
  bool in_order = true;
  bool beyond_room = false;
  for (const Part& part : parts) {
    if (part.read > 0 && part.first <= top) in_order = false;
    top = std::max(top, part.last);
    beyond_room = beyond_room || part.beyond_room;
  }
  // The largest sample read is always kept, so `top` sizes the columns whatever the order.
  const auto samples = static_cast<std::size_t>(top + 1);
  if (!in_order || beyond_room) {
    // A later part holds samples an earlier one reached, or a sample lies past the room the last
    // row gave: read again one after another, as the order of the rows decides what they keep.
    for (std::size_t c = 0; c < channels; ++c) {
      run.sv[c].assign(std::max(room, samples), kMissing);
      run.pv[c].assign(std::max(room, samples), kMissing);
    }
    parts = {Part{0, rows.size}};
    ReadPart(rows, parts[0], ColumnsOf(run, std::max(room, samples)), limit,
             [](std::size_t, std::size_t) { return true; });
  }
  std::size_t lines = 0;
  std::size_t read = 0;
  for (const Part& part : parts) lines += part.lines, read += part.read;
  for (std::size_t c = 0; c < channels; ++c) {
    run.sv[c].resize(samples);
    run.pv[c].resize(samples);
    // Capacity beyond the rows (rows skipped at the end) is given back.
    if (run.pv[c].capacity() > samples + samples / 8) {
      run.pv[c].shrink_to_fit();
      run.sv[c].shrink_to_fit();
    }
  }
  run.skipped_rows = lines - read;
  run.empty_samples = samples - read;
  std::size_t line = first_line;
  int64_t top_before = -1;
  for (const Part& part : parts) {
    if (part.skip_line != kNone) {
      std::vector<std::string_view> found(fields);
      std::vector<double> values(fields - 2);
      const auto next = static_cast<std::size_t>(std::max(top_before, part.last_before_skip) + 1);
      Window window;
      const Verdict verdict =
          Judge(LineOf(reader, part.skip_at, window), next, limit, found, values.data());
      run.first_skipped = "line " + std::to_string(line + part.skip_line) + ", column " +
                          std::to_string(verdict.column) + ": " + Why(verdict, fields);
      break;
    }
    line += part.lines;
    top_before = std::max(top_before, part.last);
  }
  return true;
}
