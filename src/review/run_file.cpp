// SPDX-License-Identifier: MIT
#include "review/run_file.h"

#include <algorithm>
#include <functional>
#include <new>

#include "common/side_by_side.h"
#include "review/file_parts.h"
#include "review/run_rows.h"
#include "storage/data_logging_file.h"

namespace {

// Cuts the line end so the result compares equal to a line from ReadLines. The header must hold at
// least these two characters, or the new size would wrap around.
std::string HeaderText(std::string_view name) {
  std::string header = DataLoggingHeader(name);
  header.resize(header.size() - 2);  // CR LF
  return header;
}

// The channels of the file's first line, or the refusal of a file that is not ours.
std::vector<int> ChannelsOf(const LineAt& header, const std::string& shown) {
  if (header.text == HeaderText("ALL")) return {0, 1, 2, 3, 4, 5, 6, 7};
  if (header.text == HeaderText("CH1")) return {ChannelOfFileName(shown).value_or(0)};
  throw RunFileError(shown + ": line 1, column 1: not a KVX logging file (its first line is " +
                     Quoted(header.text) + ")");
}

// The run of a file whose first `start` bytes are given, `size` in all; the rest is read from
// `file`, or `start` is all of it.
std::optional<RunData> ReadRun(std::string_view start, std::size_t size,
                               const std::filesystem::path* file, const std::filesystem::path& path,
                               const ReadProgress& progress) {
  RunData run;
  run.path = path;
  const std::string shown = path.filename().string();
  run.start = StartOfFileName(shown);
  if (size == 0) throw RunFileError(shown + ": line 1, column 1: the file is empty");
  const LineAt header = LineFrom(start, 0);
  run.channels = ChannelsOf(header, shown);
  // A sample number can be no larger than the shortest rows ("0,0:00:00" and ",0" per value,
  // CR LF) the bytes can hold.
  const std::size_t limit = size / (11 + 4 * run.channels.size()) + 1;
  const std::size_t rows_at = std::min(header.next, size);
  const RowSource rows{file == nullptr ? start.substr(rows_at) : std::string_view(), file, rows_at,
                       size - rows_at};
  try {
    if (!ReadRows(rows, 2, limit, run, progress)) return std::nullopt;
  } catch (const std::bad_alloc&) {
    // The columns are taken at their full size at the start, so this is told before any waiting.
    throw RunFileError(shown + ": too many rows for this computer's memory");
  }
  if (run.Samples() == 0) {
    throw RunFileError(shown + ": no row could be read" +
                       (run.first_skipped.empty() ? "" : "; " + run.first_skipped));
  }
  const std::size_t columns = run.channels.size();
  run.sv_blocks.resize(columns);
  run.pv_blocks.resize(columns);
  const std::size_t threads = std::min(ThreadsFor(size), 2 * columns);
  SideBySide(threads, [&](std::size_t n) {
    for (std::size_t c = n; c < 2 * columns; c += threads) {
      if (c < columns) {
        run.sv_blocks[c] = BlocksOf(run.sv[c]);
      } else {
        run.pv_blocks[c - columns] = BlocksOf(run.pv[c - columns]);
      }
    }
  });
  return run;
}

}  // namespace

int RunData::ColumnOf(int channel) const {
  auto it = std::find(channels.begin(), channels.end(), channel);
  return it == channels.end() ? -1 : static_cast<int>(it - channels.begin());
}

std::optional<int> ChannelOfFileName(const std::string& name) {
  if (name.size() >= 5 && name.starts_with("[CH") && name[4] == ']' && name[3] >= '1' &&
      name[3] <= '8') {
    return name[3] - '1';
  }
  return std::nullopt;
}

std::optional<LocalTime> StartOfFileName(const std::string& name) {
  const std::size_t close = name.find(']');
  if (!name.starts_with('[') || close == std::string::npos) return std::nullopt;
  // close + 1 is at most the length of the name, so substr cannot throw; a name that ends early
  // gives a short stamp, which the size test refuses.
  const std::string stamp = name.substr(close + 1, 19);
  constexpr std::string_view kPicture = "0000-00-00 00_00_00";
  if (stamp.size() != kPicture.size()) return std::nullopt;
  for (std::size_t i = 0; i < stamp.size(); ++i) {
    const bool digit = stamp[i] >= '0' && stamp[i] <= '9';
    if (kPicture[i] == '0' ? !digit : stamp[i] != kPicture[i]) return std::nullopt;
  }
  // The picture has left only digits at these places, so stoi cannot throw.
  auto at = [&](std::size_t pos, std::size_t len) { return std::stoi(stamp.substr(pos, len)); };
  LocalTime t{at(0, 4), at(5, 2), at(8, 2), at(11, 2), at(14, 2), at(17, 2)};
  if (t.month < 1 || t.month > 12 || t.day < 1 || t.day > 31 || t.hour > 23 || t.minute > 59 ||
      t.second > 59) {
    return std::nullopt;
  }
  return t;
}

std::optional<LocalTime> LocalTimeOfEvent(std::string time) {
  std::replace(time.begin(), time.end(), ':', '_');
  return StartOfFileName("[]" + time);
}

std::optional<RunData> ReadRunFile(const std::filesystem::path& path,
                                   const ReadProgress& progress) {
  // The first line decides before the rest is read: a file that is not ours costs a few kB.
  const OpenFile file = OpenForReading(path);
  const std::size_t size = SizeOf(file.get());
  std::string start(std::min<std::size_t>(size, 2 * kMaxLineLength), '\0');
  start.resize(ReadAt(file.get(), 0, start.data(), start.size()));
  if (start.size() == size) return ReadRun(start, size, nullptr, path, progress);
  return ReadRun(start, size, &path, path, progress);
}

std::optional<RunData> ReadRunBytes(std::string_view bytes, const std::filesystem::path& path,
                                    const ReadProgress& progress) {
  return ReadRun(bytes, bytes.size(), nullptr, path, progress);
}

// A row skipped between two good ones can show in both parts: once as skipped, and once as a
// second without a row.
std::string SkippedRowsNote(const RunData& run) {
  std::string note;
  if (run.skipped_rows > 0) {
    note = std::to_string(run.skipped_rows) + (run.skipped_rows == 1 ? " row" : " rows") +
           " skipped; the first at " + run.first_skipped;
  }
  if (run.empty_samples > 0) {
    note += (note.empty() ? "" : "; ") + std::to_string(run.empty_samples) +
            (run.empty_samples == 1 ? " second has" : " seconds have") + " no row";
  }
  return note;
}
