// SPDX-License-Identifier: MIT
#include "review/run_file.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <new>

#include "common/run_time_error.h"
#include "storage/data_logging_file.h"

namespace {

// Loads a saved run from its CSV file into one SV and one PV column per channel, and words what
// could not be read. ReadRunFile lets the first line decide the channels, sizes a RowReader from
// the file's size and line count, and passes it the lines that follow. RowReader checks a row
// before it appends anything, so the columns stay equally long and the index in a column is the
// sample number. A gap before a later good row is filled with kMissing.
constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();

// Cuts the text at 24 characters, with dots before the closing quote, since the first line of some
// other kind of file can have any length.
std::string Quoted(std::string_view text) {
  constexpr std::size_t kShown = 24;
  std::string shown;
  for (char c : text.substr(0, kShown)) {
    // Bytes outside printable ASCII are shown as '?', so the message itself stays readable.
    shown += (c >= 0x20 && c < 0x7f) ? c : '?';
  }
  return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

std::string_view Trimmed(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

// The station writes most values as short decimals ("12.5", "-0.25", "1000"). Up to 15 digits
// make an exact integer and 10^k is exact too, so one division rounds exactly as from_chars
// would; anything else (exponents, longer numbers) goes through from_chars.
bool ReadShortDecimal(std::string_view text, double& value) {
  static constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                       1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
  std::size_t i = 0;
  const bool negative = !text.empty() && text[0] == '-';
  if (negative) ++i;
  uint64_t mantissa = 0;
  int digits = 0;
  int decimals = -1;  // none before a point
  for (; i < text.size(); ++i) {
    const char c = text[i];
    if (c >= '0' && c <= '9') {
      // Leading zeros count too; such a number merely takes the way through from_chars.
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
  // "12.50" gives mantissa 1250 and decimals 2, so 1250 / 100 = 12.5. Without a point decimals is
  // still -1, and max picks the divisor 1.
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
  // from_chars also accepts "nan" and "inf"; refusing them keeps NaN in a column for missing
  // samples alone.
  return ec == std::errc() && ptr == end && std::isfinite(value);
}

// A minus sign fails because from_chars takes none for an unsigned type; a number too large for
// size_t fails through ec.
bool ReadCount(std::string_view text, std::size_t& value) {
  text = Trimmed(text);
  if (text.empty()) return false;
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  return ec == std::errc() && ptr == end;
}

// The channel of a "[CHn]" file name; a single-channel file named otherwise is shown as CH1.
int ChannelOfFileName(const std::string& name) {
  if (name.size() >= 5 && name.starts_with("[CH") && name[4] == ']' && name[3] >= '1' &&
      name[3] <= '8') {
    return name[3] - '1';
  }
  return 0;
}

// Cuts the line end so the result compares equal to a line from ReadLines. The header must hold at
// least these two characters, or the new size would wrap around.
std::string HeaderText(std::string_view name) {
  std::string header = DataLoggingHeader(name);
  header.resize(header.size() - 2);  // CR LF
  return header;
}

// Needs run.channels filled before it is built, since the numbers of columns, fields and values
// come from there. It keeps a reference, so the run must outlive it.
class RowReader {
 public:
  RowReader(RunData& run, std::size_t room, std::size_t limit) : run_(run), limit_(limit) {
    const std::size_t columns = run.channels.size();
    run.sv.assign(columns, {});
    run.pv.assign(columns, {});
    for (std::size_t c = 0; c < columns; ++c) {
      run.sv[c].reserve(room);
      run.pv[c].reserve(room);
    }
    fields_.resize(2 + 2 * columns);
    values_.resize(2 * columns);
  }

  void Read(std::string_view line, std::size_t number, bool ended) {
    if (!ended) return Skip(number, 1, "the last row is cut short (no line end)");
    if (line.empty()) return Skip(number, 1, "empty row");
    std::size_t count = 0;
    for (std::size_t start = 0;; ++count) {
      const std::size_t comma = line.find(',', start);
      // At the last field comma is npos, and substr cuts the length at the end of the line.
      // Surplus fields are counted but not stored.
      if (count < fields_.size()) fields_[count] = line.substr(start, comma - start);
      if (comma == std::string_view::npos) break;
      start = comma + 1;
    }
    ++count;
    if (count != fields_.size()) {
      // With 18 fields expected, 10 found points to column 11, the first one missing, and 20 found
      // to column 19, the first one too many.
      return Skip(
          number, std::min(count, fields_.size()) + 1,
          std::to_string(count) + " columns where " + std::to_string(fields_.size()) + " belong");
    }
    std::size_t sample = 0;
    if (!ReadCount(fields_[0], sample)) {
      return Skip(number, 1, Quoted(fields_[0]) + " is not a sample number");
    }
    const std::size_t next = run_.Samples();
    if (sample < next) return Skip(number, 1, "sample " + std::to_string(sample) + " repeats");
    // Without this limit a single damaged sample number could make the resize below ask for an
    // enormous column.
    if (sample >= limit_) {
      return Skip(number, 1, "sample " + std::to_string(sample) + " is beyond the file's rows");
    }
    // The values are gathered in values_ before a column is touched, so a bad one late in the row
    // cannot leave the columns at different lengths.
    for (std::size_t v = 0; v < values_.size(); ++v) {
      if (!ReadDouble(fields_[2 + v], values_[v])) {
        return Skip(number, 3 + v, Quoted(fields_[2 + v]) + " is not a number");
      }
    }
    // With 3 samples held and a row for sample 5, samples 3 and 4 become NaN and empty_samples
    // grows by 2. The loop uses the saved next because Samples() changes with the first push to
    // pv.
    run_.empty_samples += sample - next;
    for (std::size_t c = 0; c < run_.channels.size(); ++c) {
      // Rows that were skipped keep their seconds, empty.
      if (sample > next) {
        run_.sv[c].resize(sample, kMissing);
        run_.pv[c].resize(sample, kMissing);
      }
      run_.sv[c].push_back(values_[2 * c]);
      run_.pv[c].push_back(values_[2 * c + 1]);
    }
  }

 private:
  void Skip(std::size_t line, std::size_t column, const std::string& why) {
    if (run_.skipped_rows++ == 0) {
      run_.first_skipped =
          "line " + std::to_string(line) + ", column " + std::to_string(column) + ": " + why;
    }
  }

  RunData& run_;
  std::size_t limit_;
  std::vector<std::string_view> fields_;
  std::vector<double> values_;
};

}  // namespace

int RunData::ColumnOf(int channel) const {
  auto it = std::find(channels.begin(), channels.end(), channel);
  return it == channels.end() ? -1 : static_cast<int>(it - channels.begin());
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

std::optional<RunData> ReadRunFile(const std::filesystem::path& path,
                                   const ReadProgress& progress) {
  RunData run;
  run.path = path;
  const std::string file_name = path.filename().string();
  run.start = StartOfFileName(file_name);
  const std::string shown = path.filename().string();

  bool header_read = false;
  std::optional<RowReader> rows;
  bool whole = false;
  try {
    whole = ReadLines(
        path,
        [&](std::string_view line, std::size_t number, bool ended) {
          if (number > 1) {
            rows->Read(line, number, ended);
            return true;
          }
          if (line == HeaderText("ALL")) {
            run.channels = {0, 1, 2, 3, 4, 5, 6, 7};
          } else if (line == HeaderText("CH1")) {
            run.channels = {ChannelOfFileName(file_name)};
          } else {
            throw RunFileError(shown +
                               ": line 1, column 1: not a KVX logging file (its first line is " +
                               Quoted(line) + ")");
          }
          header_read = true;
          // The rows are counted first, so each column is allocated once at its final size. A
          // sample number can be no larger than the shortest rows ("0,0:00:00" and ",0" per
          // value, CR LF) the bytes can hold; a file whose numbers jump makes its columns grow.
          std::error_code ec;
          const std::uintmax_t bytes = std::filesystem::file_size(path, ec);
          const std::size_t shortest = 11 + 4 * run.channels.size();
          // One channel makes the shortest row 15 bytes, so a file of 1500 bytes gives 101 and
          // takes samples 0 to 100. When the size cannot be read the limit is 0, which refuses
          // every sample number.
          const std::size_t limit = ec ? 0 : bytes / shortest + 1;
          rows.emplace(run, std::min<std::size_t>(CountLineEnds(path), limit), limit);
          return true;
        },
        progress);
  } catch (const std::bad_alloc&) {
    // The columns are taken at their full size at the start, so this is told before any waiting.
    throw RunFileError(shown + ": too many rows for this computer's memory");
  }
  // Stands before the two tests below, so that a reading stopped early is not reported as a file
  // without rows.
  if (!whole) return std::nullopt;
  if (!header_read) throw RunFileError(shown + ": line 1, column 1: the file is empty");
  if (run.Samples() == 0) {
    throw RunFileError(shown + ": no row could be read" +
                       (run.first_skipped.empty() ? "" : "; " + run.first_skipped));
  }
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    // Capacity beyond the rows (rows skipped at the end) is given back.
    if (run.pv[c].capacity() > run.pv[c].size() + run.pv[c].size() / 8) {
      run.pv[c].shrink_to_fit();
      run.sv[c].shrink_to_fit();
    }
    run.sv_blocks.push_back(BlocksOf(run.sv[c]));
    run.pv_blocks.push_back(BlocksOf(run.pv[c]));
  }
  return run;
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
