// SPDX-License-Identifier: MIT
#include "storage/data_logging_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <future>
#include <vector>

#include "common/messages.h"
#include "common/number_text.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "values/value_formats.h"

namespace {

constexpr std::string_view kAllHeader =
    "NUM, Time, CH1-SV, CH1-PV, CH2-SV, CH2-PV, CH3-SV, CH3-PV, CH4-SV, CH4-PV, CH5-SV, CH5-PV, "
    "CH6-SV, CH6-PV, CH7-SV, CH7-PV, CH8-SV, CH8-PV";
constexpr std::string_view kChannelHeader = "NUM, Time, SV, PV";
// A part of the file is as many rows as fit this room at their longest; readings fill a sixth to a
// third of it.
constexpr std::size_t kPartRoom = 4 << 20;

// The channels a name selects, in column order; none for a name that is neither ALL nor CH1..CH8.
std::vector<int> ChannelsOfName(std::string_view name) {
  if (name == "ALL") return {0, 1, 2, 3, 4, 5, 6, 7};
  if (name.size() == 3 && name.starts_with("CH") && name[2] >= '1' && name[2] <= '8') {
    return {name[2] - '1'};
  }
  return {};
}

// Room for one field: a number text is at most 22 characters ("-1.23456789012345E+308"), the time
// of a 32-bit count 12 ("596523:14:07").
constexpr std::size_t kFieldRoom = 32;
static_assert(kFieldRoom >= kNumberTextRoom);
// Room for one row of `values` values: NUM, Time, the values, the commas and CR LF.
constexpr std::size_t RowRoom(std::size_t values) {
  return (2 + values) * (kFieldRoom + 1) + 2;
}

// A column takes few distinct values over long stretches: a set value between program steps, a
// reading at the channel's resolution while the flow is steady. Each column keeps the texts of the
// values it met again, so most values are written without being made again. The values stand
// apart from the texts, so a column whose values never come back touches only them, and once none
// came back for a while it looks only every kSlots-th value up.
struct ColumnTexts {
  static constexpr std::size_t kSlots = 256;
  std::array<uint64_t, kSlots> values{};  // bits of the value met last in each slot
  std::array<uint8_t, kSlots> lengths{};  // 0 while its text is not kept
  std::array<std::array<char, kFieldRoom>, kSlots> texts;
  std::size_t since_hit = 0;  // values written since one was found
};

char* WriteField(char* out, std::string_view text) {
  *out++ = ',';
  return std::copy_n(text.data(), std::min(text.size(), kFieldRoom), out);
}

char* WriteValue(char* out, ColumnTexts& column, double value) {
  *out++ = ',';
  const bool look =
      column.since_hit < ColumnTexts::kSlots || column.since_hit % ColumnTexts::kSlots == 0;
  ++column.since_hit;
  if (!look) return WriteNumberText(out, value);
  const uint64_t bits = std::bit_cast<uint64_t>(value);
  const std::size_t slot = (bits * 0x9E3779B97F4A7C15u) >> 56;
  const bool again = column.values[slot] == bits;
  if (again && column.lengths[slot] > 0) {
    // A fixed-size copy is cheaper than one of the exact length; the row has room for it.
    std::memcpy(out, column.texts[slot].data(), kFieldRoom);
    column.since_hit = 0;
    return out + column.lengths[slot];
  }
  char* end = WriteNumberText(out, value);
  column.values[slot] = bits;
  column.lengths[slot] = 0;
  // A text is kept once its value comes back: copying the bytes just written costs a stall, not
  // worth paying for values met once.
  if (again) {
    column.lengths[slot] = static_cast<uint8_t>(end - out);
    std::memcpy(column.texts[slot].data(), out, kFieldRoom);
  }
  return end;
}

// The number and time of consecutive lines, counted on in their own texts: a save of a million
// lines would otherwise make both afresh, divisions and all, a million times. Digits sit at the
// right end of their buffers, so a carry into a new leading digit costs nothing.
class LineStamp {
 public:
  explicit LineStamp(std::size_t n) { Start(n); }

  std::string_view Number() const { return Digits(number_, number_first_); }
  std::string_view Time() const { return Digits(time_, time_first_); }

  void Next() {
    ++n_;
    // Past the largest count a time text is made for, FormatHMS's own wrap decides the text.
    if (n_ > static_cast<std::size_t>(INT32_MAX)) {
      Start(n_);
      return;
    }
    AddOne(number_, number_first_, kRoom);
    // "H:MM:SS": seconds, then minutes, then the hours.
    char* end = time_ + kRoom;
    if (Step(end[-1], '9') || Step(end[-2], '5') || Step(end[-4], '9') || Step(end[-5], '5')) {
      return;
    }
    AddOne(time_, time_first_, kRoom - 6);
  }

 private:
  static constexpr int kRoom = 24;

  void Start(std::size_t n) {
    n_ = n;
    number_first_ = Place(number_, std::to_chars(number_, number_ + kRoom, n).ptr - number_);
    const std::string time = FormatHMS(static_cast<int32_t>(n));
    std::copy(time.begin(), time.end(), time_);
    time_first_ = Place(time_, static_cast<int>(time.size()));
  }

  static std::string_view Digits(const char* buffer, int first) {
    return {buffer + first, static_cast<std::size_t>(kRoom - first)};
  }

  // Moves `length` characters from the start of `buffer` to its right end; returns where they
  // start.
  static int Place(char* buffer, std::ptrdiff_t length) {
    std::copy_backward(buffer, buffer + length, buffer + kRoom);
    return kRoom - static_cast<int>(length);
  }

  // One digit up, false when it wraps to 0 past `top`.
  static bool Step(char& digit, char top) {
    if (digit != top) {
      ++digit;
      return true;
    }
    digit = '0';
    return false;
  }

  // One up on the decimal digits [first, last) of `buffer`.
  static void AddOne(char* buffer, int& first, int last) {
    for (int i = last - 1; i >= first; --i) {
      if (Step(buffer[i], '9')) return;
    }
    buffer[--first] = '1';
  }

  std::size_t n_ = 0;
  char number_[kRoom];
  char time_[kRoom];
  int number_first_ = kRoom;
  int time_first_ = kRoom;
};

// Rows made in a room of their own, with the texts their columns keep. Each thread that makes rows
// has its own maker.
struct RowMaker {
  std::vector<ColumnTexts> columns;
  std::vector<char> room;
  std::size_t used = 0;

  std::string_view Text() const { return {room.data(), used}; }
};

// Makes `head` and then data lines [first, end) in the maker's room.
void MakeRows(RowMaker& maker, std::string_view head, const LoggingBuffer& log,
              const std::vector<int>& channels, std::size_t first, std::size_t end) {
  maker.columns.resize(2 * channels.size());
  // Grown only: the room is cleared once, not for every part.
  const std::size_t room = head.size() + (end - first) * RowRoom(2 * channels.size());
  maker.room.resize(std::max(maker.room.size(), room));
  char* out = std::copy(head.begin(), head.end(), maker.room.data());
  LineStamp stamp(first);
  for (std::size_t n = first; n < end; ++n, stamp.Next()) {
    const std::string_view number = stamp.Number();
    out = std::copy(number.begin(), number.end(), out);
    out = WriteField(out, stamp.Time());
    for (std::size_t i = 0; i < channels.size(); ++i) {
      out = WriteValue(out, maker.columns[2 * i], log.SvSamples[n][channels[i]]);
      out = WriteValue(out, maker.columns[2 * i + 1], log.PvSamples[n][channels[i]]);
    }
    out = std::copy(kCrLf.begin(), kCrLf.end(), out);
  }
  maker.used = static_cast<std::size_t>(out - maker.room.data());
}

std::string YearText(int year) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d", year);
  return text;
}

std::filesystem::path DataYearFolder(Station& station) {
  std::filesystem::path year =
      station.platform.ProgramFolder() / "DATA" / YearText(station.platform.Now().year);
  // The program folder may come with "/" from the toolkit; the operator sees the system's own.
  return year.make_preferred();
}

}  // namespace

std::string DataLoggingHeader(std::string_view name) {
  std::vector<int> channels = ChannelsOfName(name);
  if (channels.empty()) return "";
  return std::string(channels.size() == 1 ? kChannelHeader : kAllHeader) + std::string(kCrLf);
}

std::string DataLoggingRow(const LoggingBuffer& log, std::string_view name, std::size_t n) {
  std::vector<int> channels = ChannelsOfName(name);
  if (channels.empty() || n >= log.PvSamples.size() || n >= log.SvSamples.size()) return "";
  RowMaker maker;
  MakeRows(maker, "", log, channels, n, n + 1);
  return std::string(maker.Text());
}

std::filesystem::path DataLoggingFilePath(Station& station, std::string_view name) {
  std::string file = "[" + std::string(name) + "]" + station.Logging.StartStamp + ".CSV";
  return DataYearFolder(station) / file;
}

std::filesystem::path MakeDataYearFolder(Station& station) {
  std::filesystem::path year = DataYearFolder(station);
  EnsureFolder(year.parent_path());
  EnsureFolder(year);
  return year;
}

void WriteDataLoggingFile(const LoggingBuffer& log, std::string_view name,
                          const std::filesystem::path& path) {
  if (log.SvSamples.size() < log.PvSamples.size()) throw SubscriptError();
  const std::vector<int> channels = ChannelsOfName(name);
  const std::size_t rows = channels.empty() ? 0 : log.PvSamples.size();
  const std::size_t part_rows = kPartRoom / RowRoom(2 * channels.size());
  const std::string header = DataLoggingHeader(name);
  // Making the texts takes longer than writing them: a second thread makes every other part while
  // this one makes the rest, and this one hands them all to the file in order. Where no thread can
  // be started, the other part is made here when it is due.
  RowMaker own, other;
  std::size_t n = 0;
  std::future<void> other_part;  // declared last: a failed write waits for it before the makers go
  ReplaceFile(path, [&](std::string_view& part) {
    if (other_part.valid()) {
      other_part.get();
      part = other.Text();
      return n < rows;
    }
    const std::size_t first = n;
    const std::size_t middle = std::min(rows, first + part_rows);
    n = std::min(rows, middle + part_rows);
    if (middle < n) {
      other_part = std::async(std::launch::async | std::launch::deferred, [&, middle, end = n] {
        MakeRows(other, "", log, channels, middle, end);
      });
    }
    MakeRows(own, first == 0 ? std::string_view(header) : "", log, channels, first, middle);
    part = own.Text();
    return other_part.valid() || n < rows;
  });
}

bool SaveDataLoggingFile(Station& station, std::string& name) {
  std::erase(name, ' ');
  try {
    MakeDataYearFolder(station);
    WriteDataLoggingFile(station.Logging, name, DataLoggingFilePath(station, name));
    return true;
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("SaveDataLoggingFile", error));
    return false;
  }
}
