// SPDX-License-Identifier: MIT
#include "storage/data_logging_file.h"

#include <algorithm>
#include <array>
#include <bit>
#include <condition_variable>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

#include "common/messages.h"
#include "common/number_text.h"
#include "station/station.h"
#include "storage/file_io.h"
#include "storage/line_stamp.h"
#include "values/value_formats.h"

namespace {

constexpr std::string_view kAllHeader =
    "NUM, Time, CH1-SV, CH1-PV, CH2-SV, CH2-PV, CH3-SV, CH3-PV, CH4-SV, CH4-PV, CH5-SV, CH5-PV, "
    "CH6-SV, CH6-PV, CH7-SV, CH7-PV, CH8-SV, CH8-PV";
constexpr std::string_view kChannelHeader = "NUM, Time, SV, PV";
// A part of the file is as many rows as fit this room at their longest; readings fill a sixth to a
// third of it.
constexpr std::size_t kPartRoom = 4 << 20;
// Threads that make parts, at most: beyond them the disk or the memory is the limit.
constexpr std::size_t kMakers = 6;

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

static_assert(kFieldRoom >= LineStamp::kCopy);

// Rows made in a room of their own, with the texts their columns keep. Each thread that makes rows
// has its own maker.
struct RowMaker {
  std::vector<ColumnTexts> columns;
  std::unique_ptr<char[]> room;
  std::size_t size = 0;
  std::size_t used = 0;

  std::string_view Text() const { return {room.get(), used}; }
};

// Makes `head` and then data lines [first, end) in the maker's room.
void MakeRows(RowMaker& maker, std::string_view head, const LoggingBuffer& log,
              const std::vector<int>& channels, std::size_t first, std::size_t end) {
  maker.columns.resize(2 * channels.size());
  // Grown only, and never cleared: every byte used is written first.
  const std::size_t room = head.size() + (end - first) * RowRoom(2 * channels.size());
  if (maker.size < room) {
    maker.room = std::make_unique_for_overwrite<char[]>(room);
    maker.size = room;
  }
  char* out = std::copy(head.begin(), head.end(), maker.room.get());
  LineStamp stamp(first);
  for (std::size_t n = first; n < end; ++n, stamp.Next()) {
    out = stamp.WriteNumber(out);
    *out++ = ',';
    out = stamp.WriteTime(out);
    for (std::size_t i = 0; i < channels.size(); ++i) {
      out = WriteValue(out, maker.columns[2 * i], log.SvSamples[n][channels[i]]);
      out = WriteValue(out, maker.columns[2 * i + 1], log.PvSamples[n][channels[i]]);
    }
    out = std::copy(kCrLf.begin(), kCrLf.end(), out);
  }
  maker.used = static_cast<std::size_t>(out - maker.room.get());
}

// The parts of a file, made by threads of their own ahead of the one thread that writes them, in
// a ring of makers: a thread takes the next part due once its maker is free (the part that used it
// before is written) and makes it there; the writer takes the parts in order, each as it is ready.
// Making the texts costs more than writing them, so the writer rarely waits, and the disk is kept
// busy while the rest is made.
class PartRing {
 public:
  using Make = std::function<void(RowMaker& maker, std::size_t part)>;

  PartRing(std::size_t parts, std::size_t threads, Make make)
      : parts_(parts), makers_(threads + 2), make_(std::move(make)) {
    ready_.assign(makers_.size(), kNone);
    // Where no thread can be started, the writer makes each part itself when it is due.
    try {
      for (std::size_t t = 0; t < threads; ++t) threads_.emplace_back([this] { Run(); });
    } catch (const std::system_error&) {
    }
  }

  ~PartRing() {
    {
      const std::lock_guard lock(mutex_);
      stopping_ = true;
    }
    changed_.notify_all();
    for (std::thread& thread : threads_) thread.join();
  }

  PartRing(const PartRing&) = delete;
  PartRing& operator=(const PartRing&) = delete;

  // Part k, which stays put until the next call; the parts before it are written.
  std::string_view Take(std::size_t k) {
    std::unique_lock lock(mutex_);
    written_ = k;
    changed_.notify_all();
    if (threads_.empty()) {
      lock.unlock();
      make_(makers_[k % makers_.size()], k);
      return makers_[k % makers_.size()].Text();
    }
    changed_.wait(lock, [&] { return ready_[k % makers_.size()] == k || failure_; });
    if (failure_) std::rethrow_exception(failure_);
    return makers_[k % makers_.size()].Text();
  }

 private:
  static constexpr std::size_t kNone = SIZE_MAX;

  void Run() {
    std::unique_lock lock(mutex_);
    for (;;) {
      changed_.wait(
          lock, [&] { return stopping_ || next_ >= parts_ || next_ < written_ + makers_.size(); });
      if (stopping_ || next_ >= parts_) return;
      const std::size_t k = next_++;
      lock.unlock();
      std::exception_ptr failure;
      try {
        make_(makers_[k % makers_.size()], k);
      } catch (...) {
        failure = std::current_exception();
      }
      lock.lock();
      if (failure) failure_ = failure;
      ready_[k % makers_.size()] = k;
      changed_.notify_all();
    }
  }

  const std::size_t parts_;
  std::vector<RowMaker> makers_;
  const Make make_;
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<std::size_t> ready_;  // the part each maker holds made
  std::size_t next_ = 0;            // the next part no thread has taken
  std::size_t written_ = 0;         // parts before it are written
  bool stopping_ = false;
  std::exception_ptr failure_;
  std::vector<std::thread> threads_;  // last: they stop before what they use goes
};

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
  const std::size_t parts = std::max<std::size_t>(1, (rows + part_rows - 1) / part_rows);
  const std::string header = DataLoggingHeader(name);
  const std::size_t threads =
      parts == 1 ? 0
                 : std::clamp<std::size_t>(std::thread::hardware_concurrency(), 2, kMakers + 1) - 1;
  PartRing ring(parts, std::min(threads, parts), [&](RowMaker& maker, std::size_t k) {
    const std::size_t first = k * part_rows;
    MakeRows(maker, k == 0 ? std::string_view(header) : "", log, channels, first,
             std::min(rows, first + part_rows));
  });
  std::size_t k = 0;
  ReplaceFile(path, [&](std::string_view& part) {
    part = ring.Take(k);
    return ++k < parts;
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
