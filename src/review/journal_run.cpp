// SPDX-License-Identifier: MIT
#include "review/journal_run.h"

#include <array>
#include <charconv>
#include <cmath>
#include <optional>

#include "review/line_reader.h"

namespace {

// Turns a comma-separated journal into a run held in columns, with its events. ReadLines drives a
// lambda that splits each line and goes by its first field: header, event or sample. The header
// must come first, as it sizes the columns that samples are appended to. Events are collected
// apart and finished after the last line, when the number of samples is known.
constexpr std::string_view kMark = "KVX-JOURNAL";
// The letter, the sample's index and 16 values: an SV and a PV for each of eight channels.
constexpr std::size_t kSampleFields = 18;

// The fields of a line one after the other; none once the line is used up.
struct FieldCursor {
  std::string_view rest;
  bool done = false;
  std::optional<std::string_view> Next() {
    if (done) return std::nullopt;
    const std::size_t comma = rest.find(',');
    const std::string_view field = rest.substr(0, comma);
    // Ends only after a field with no comma behind it, so "a," gives "a" and then an empty field.
    done = comma == std::string_view::npos;
    rest = done ? std::string_view() : rest.substr(comma + 1);
    return field;
  }
};

template <typename T>
bool Read(std::string_view text, T& value) {
  const char* end = text.data() + text.size();
  auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // The whole field must be used up: "12x" stops at the x and is refused.
  return ec == std::errc() && ptr == end && !text.empty();
}

// "ALL" holds every channel, "CH1".."CH8" one.
std::optional<std::vector<int>> ChannelsOfName(std::string_view name) {
  if (name == "ALL") return std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7};
  if (name.size() == 3 && name.starts_with("CH") && name[2] >= '1' && name[2] <= '8') {
    return std::vector<int>{name[2] - '1'};
  }
  return std::nullopt;
}

}  // namespace

bool IsJournalFile(const std::filesystem::path& path) {
  return path.extension() == ".journal";
}

JournalRun ReadJournalRun(const std::filesystem::path& path) {
  JournalRun journal;
  RunData& run = journal.run;
  run.path = path;
  const std::string shown = path.filename().string();
  bool samples_end = false;
  EventsRead events;
  std::vector<double> values(16);
  ReadLines(path, [&](std::string_view line, std::size_t number, bool ended) {
    if (!ended) return false;
    // One field more than a sample holds tells a line that is none.
    std::array<std::string_view, kSampleFields + 1> f;
    std::size_t count = 0;
    FieldCursor cursor{line};
    while (count < f.size()) {
      const std::optional<std::string_view> field = cursor.Next();
      if (!field) break;
      f[count++] = *field;
    }
    if (number == 1) {
      std::optional<std::vector<int>> channels;
      if (count == 3 && f[0] == kMark) channels = ChannelsOfName(f[1]);
      if (!channels) throw RunFileError(shown + ": line 1, column 1: not a KVX logging journal");
      run.channels = *channels;
      run.start = StartOfFileName("[" + std::string(f[1]) + "]" + std::string(f[2]));
      run.sv.assign(run.channels.size(), {});
      run.pv.assign(run.channels.size(), {});
      return true;
    }
    // Tested before samples_end, so events are still taken after the samples have ended.
    if (count == 4 && f[0] == "E") {
      int64_t sample = 0;
      if (Read(f[1], sample) && sample >= 0) {
        AddRunEvent(events, sample, f[2], f[3]);
      } else {
        ++events.events.skipped_lines;
      }
      return true;
    }
    if (count != kSampleFields || f[0] != "S" || samples_end) return true;
    std::size_t sample = 0;
    // The index must equal the samples held so far: after 0, 1 and 2 only 3 goes on, while a
    // repeat or a gap ends them.
    bool read = Read(f[1], sample) && sample == run.Samples();
    // All 16 must read before one is appended, which keeps the columns equally long.
    for (std::size_t v = 0; read && v < 16; ++v) read = Read(f[2 + v], values[v]);
    if (!read) {
      samples_end = true;
      return true;
    }
    for (std::size_t c = 0; c < run.channels.size(); ++c) {
      // CH3 is channel 2: its SV is values[4], its PV values[5].
      const auto channel = static_cast<std::size_t>(run.channels[c]);
      run.sv[c].push_back(values[2 * channel]);
      run.pv[c].push_back(values[2 * channel + 1]);
    }
    return true;
  });
  if (run.channels.empty()) throw RunFileError(shown + ": line 1, column 1: the file is empty");
  if (run.Samples() == 0) throw RunFileError(shown + ": no sample in the journal yet");
  // The last sample's index, 99 for 100 samples; the check above keeps it from being -1.
  journal.events = EventsOf(std::move(events), static_cast<int64_t>(run.Samples()) - 1);
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    run.sv_blocks.push_back(BlocksOf(run.sv[c]));
    run.pv_blocks.push_back(BlocksOf(run.pv[c]));
  }
  return journal;
}
