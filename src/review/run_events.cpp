// SPDX-License-Identifier: MIT
#include "review/run_events.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>
#include <string_view>

#include "common/run_time_error.h"
#include "review/line_reader.h"
#include "station/log_events.h"
#include "storage/logging_journal.h"

namespace {

constexpr std::string_view kPortLost = "port lost";
constexpr std::string_view kPortBack = "port back";

void AddSample(std::vector<SampleSpan>& spans, int64_t sample) {
  // Grows the last span when the sample lies in it or just after it: 5, 6, 7 and 9 become 5..7 and
  // 9..9. A sample before the last span opens a new one, so spans keep the order of the calls.
  if (!spans.empty() && sample >= spans.back().first && sample <= spans.back().last + 1) {
    spans.back().last = std::max(spans.back().last, sample);
    return;
  }
  spans.push_back({sample, sample});
}

// The value of "key=" in `text`, up to the next blank; none when the key is missing.
std::optional<std::string_view> Field(std::string_view text, std::string_view key) {
  for (std::size_t at = 0; at < text.size();) {
    std::size_t end = text.find(' ', at);
    if (end == std::string_view::npos) end = text.size();
    const std::string_view item = text.substr(at, end - at);
    // Whole blank-separated items are compared, so a key is not found inside a longer word. The
    // size test comes first because item[key.size()] must exist; "unit=" gives an empty value, not
    // a missing one.
    if (item.size() > key.size() && item.starts_with(key) && item[key.size()] == '=') {
      // A view into the caller's text, so it must be copied to outlive it.
      return item.substr(key.size() + 1);
    }
    at = end + 1;
  }
  return std::nullopt;
}

template <typename T>
bool ReadNumber(std::string_view text, T& value) {
  // The number must take up the whole text: "10x" stops at the x and is refused.
  return !text.empty() && std::from_chars(text.data(), text.data() + text.size(), value).ptr ==
                              text.data() + text.size();
}

// "channel CH1 unit=sccm full_scale=1000 decimal_scale=10"
std::optional<ChannelMeta> ReadChannelInfo(std::string_view text) {
  // Relies on the caller having checked that the text starts with this prefix.
  text.remove_prefix(kChannelInfoPrefix.size());
  if (text.size() < 4 || !text.starts_with("CH") || text[2] < '1' || text[2] > '8' ||
      text[3] != ' ') {
    return std::nullopt;
  }
  ChannelMeta meta;
  // Channels count from 0 inside and from 1 in the file: CH6 becomes 5.
  meta.channel = text[2] - '1';
  const auto unit = Field(text, "unit");
  const auto full_scale = Field(text, "full_scale");
  const auto decimal_scale = Field(text, "decimal_scale");
  // std::from_chars reads "inf" and "nan" as numbers, hence the separate test for a finite full
  // scale.
  if (!unit || !full_scale || !decimal_scale || !ReadNumber(*full_scale, meta.full_scale) ||
      !std::isfinite(meta.full_scale) || !ReadNumber(*decimal_scale, meta.decimal_scale)) {
    return std::nullopt;
  }
  // A unit is a word of printable ASCII: bytes beyond it would be written to a terminal as they
  // are.
  if (std::any_of(unit->begin(), unit->end(), [](char c) { return c < '!' || c > '~'; })) {
    return std::nullopt;
  }
  meta.unit = *unit;
  // The scale's zeros are the decimals: 100 gives 2. A scale not listed here shows whole numbers.
  meta.decimals = meta.decimal_scale == 10     ? 1
                  : meta.decimal_scale == 100  ? 2
                  : meta.decimal_scale == 1000 ? 3
                                               : 0;
  return meta;
}

// "run model=KVX-1000 version=3.1.1 port=COM3", the port to the end of the line.
bool ReadRunInfo(std::string_view text, RunMeta& meta) {
  const auto model = Field(text, "model");
  const auto version = Field(text, "version");
  // Searched for directly, since Field would cut a port name at its first blank.
  const std::size_t port = text.find(" port=");
  if (!model || !version || port == std::string_view::npos) return false;
  meta.model = *model;
  meta.version = *version;
  // The 6 is the length of " port=".
  meta.port = text.substr(port + 6);
  return true;
}

void AddChannelInfo(RunEvents& events, int64_t sample, const ChannelMeta& meta) {
  // The first description of a channel is kept without its sample and so holds from the run's
  // start, even if its line came later; further ones count from their own sample.
  if (MetaOf(events, meta.channel)) {
    events.meta_changes.push_back({sample, meta});
  } else {
    events.meta.channels.push_back(meta);
  }
}

}  // namespace

const ChannelMeta* MetaOf(const RunEvents& events, int channel) {
  for (const ChannelMeta& meta : events.meta.channels) {
    // The pointer looks into `events` and is valid while its channel list is not changed.
    if (meta.channel == channel) return &meta;
  }
  return nullptr;
}

bool ChannelAbsent(const RunEvents& events, int channel) {
  // With no description at all nothing is known of the channels, so none counts as absent.
  return !events.meta.channels.empty() && MetaOf(events, channel) == nullptr;
}

const ChannelMeta* MetaAt(const RunEvents& events, int channel, int64_t sample) {
  const ChannelMeta* found = MetaOf(events, channel);
  for (const MetaChange& change : events.meta_changes) {
    // The last match in file order wins, so of two lines at one sample the later stands.
    if (change.meta.channel == channel && change.sample <= sample) found = &change.meta;
  }
  return found;
}

std::vector<MetaPart> MetaParts(const RunEvents& events, int channel, int64_t first, int64_t last) {
  std::vector<MetaPart> parts;
  const ChannelMeta* meta = MetaOf(events, channel);
  if (meta == nullptr || last < first) return parts;
  // The first description is entered as if it were a change at `first`, so that the loop below has
  // a part to start from.
  std::vector<MetaChange> changes = {{first, *meta}};
  for (const MetaChange& change : events.meta_changes) {
    if (change.meta.channel != channel || change.sample > last) continue;
    // A change before the range is moved to its start, where it replaces the one already there:
    // for a range from 100, sccm at first, slpm at 40 and sccm at 150 give slpm 100..149 and sccm
    // from 150.
    changes.push_back({std::max(change.sample, first), change.meta});
  }
  // The file's order among lines of one sample: the later stands.
  std::stable_sort(changes.begin(), changes.end(),
                   [](const MetaChange& a, const MetaChange& b) { return a.sample < b.sample; });
  auto same_scale = [](const ChannelMeta& a, const ChannelMeta& b) {
    return a.unit == b.unit && a.full_scale == b.full_scale;
  };
  for (const MetaChange& change : changes) {
    // A new part opens only at a new sample with another unit or full scale; it runs to `last`
    // until the next one cuts it short, so the parts cover the range without gaps.
    if (parts.empty() ||
        (parts.back().first != change.sample && !same_scale(parts.back().meta, change.meta))) {
      if (!parts.empty()) parts.back().last = change.sample - 1;
      parts.push_back({change.sample, last, change.meta});
      continue;
    }
    // A later line of the same sample, or a change of the decimals alone: the part keeps its
    // measure and takes the later description, which may make it one with the part before.
    parts.back().meta = change.meta;
    // With sccm before, slpm and then sccm again at sample 50, the part opened at 50 matches its
    // predecessor; it is removed and the predecessor runs to `last` again.
    if (parts.size() > 1 && same_scale(parts[parts.size() - 2].meta, change.meta)) {
      parts.pop_back();
      parts.back().meta = change.meta;
      parts.back().last = last;
    }
  }
  return parts;
}

std::vector<LoggingStart> Restarts(const RunEvents& events) {
  std::vector<LoggingStart> restarts;
  // Begins at 1, as the first start is the run's own and no restart.
  for (std::size_t i = 1; i < events.starts.size(); ++i) {
    // A start line carries the sample before the pause, so the first one logged after it is one
    // more: 599 gives 600.
    restarts.push_back({events.starts[i].sample + 1, events.starts[i].time});
  }
  return restarts;
}

bool SameMeasure(const ChannelMeta& a, const ChannelMeta& b) {
  // Full scale matters for percent alone, where it sets what the figure means; sccm stays sccm
  // under another full scale.
  return a.unit == b.unit && (a.unit != "per" || a.full_scale == b.full_scale);
}

void AddRunEvent(EventsRead& read, int64_t sample, std::string_view time, std::string_view text) {
  RunEvents& events = read.events;
  // Entered before the text is understood; the two description branches take it out again when
  // theirs does not read.
  events.lines.push_back({sample, std::string(time), std::string(text)});
  // The run's description; a line of it that does not read counts as skipped.
  if (text.starts_with(kChannelInfoPrefix)) {
    const std::optional<ChannelMeta> meta = ReadChannelInfo(text);
    if (meta) {
      AddChannelInfo(events, sample, *meta);
    } else {
      events.lines.pop_back();
      ++events.skipped_lines;
    }
    return;
  }
  if (text.starts_with(kRunInfoPrefix)) {
    if (!ReadRunInfo(text, events.meta)) {
      events.lines.pop_back();
      ++events.skipped_lines;
    }
    return;
  }
  if (text == kLoggingStartEvent) {
    events.starts.push_back({sample, std::string(time)});
    return;
  }
  // The run's stop and save are no commands to mark.
  if (IsRunMark(text)) return;
  if (text == kNoReportEvent) {
    AddSample(events.no_report, sample);
  } else if (text == kPortLost) {
    // Repeated "port lost" lines do not move the beginning of the loss.
    if (!read.lost_since) read.lost_since = sample;
  } else if (text == kPortBack) {
    // A "port back" with no loss open adds no span.
    if (read.lost_since) events.port_lost.push_back({*read.lost_since, sample});
    read.lost_since.reset();
  } else {
    // What none of the tests above recognised is taken as a command.
    events.commands.push_back({sample, std::string(time) + "  " + std::string(text)});
  }
}

RunEvents EventsOf(EventsRead read, int64_t last_sample) {
  // A loss still open at the end is closed at the run's last sample, but not before its own
  // beginning if the event lies past that sample.
  if (read.lost_since) {
    read.events.port_lost.push_back({*read.lost_since, std::max(*read.lost_since, last_sample)});
  }
  // A member of a parameter is not moved by itself on return; without std::move the lists would be
  // copied.
  return std::move(read.events);
}

RunEvents ReadRunEvents(const std::filesystem::path& csv, int64_t last_sample) {
  EventsRead read;
  const std::filesystem::path path = EventFilePath(csv);
  std::error_code ec;
  // When the event path is the run's own path, the run must not be read as events. The error_code
  // form makes a failed lookup count as no file instead of throwing.
  if (path == csv || !std::filesystem::is_regular_file(path, ec)) return {};
  try {
    ReadLines(path, [&](std::string_view line, std::size_t number, bool ended) {
      if (number == 1) return true;  // the header
      // "n,H:MM:SS,YYYY-MM-DD hh:mm:ss,text"
      const std::size_t c1 = line.find(',');
      // Adding 1 to npos would wrap to 0 and search from the line's start again; passing npos on
      // keeps a missing comma missing, so testing c3 covers all three.
      const std::size_t c2 = line.find(',', c1 == std::string_view::npos ? c1 : c1 + 1);
      const std::size_t c3 = line.find(',', c2 == std::string_view::npos ? c2 : c2 + 1);
      int64_t sample = -1;
      // The c3 test must come before c1 is used as a length. An empty number leaves sample at -1
      // and is caught by the last condition.
      if (!ended || c3 == std::string_view::npos ||
          std::from_chars(line.data(), line.data() + c1, sample).ptr != line.data() + c1 ||
          sample < 0) {
        ++read.events.skipped_lines;
        return true;
      }
      // The text is all that follows the third comma, so it may hold commas itself.
      AddRunEvent(read, sample, line.substr(c2 + 1, c3 - c2 - 1), line.substr(c3 + 1));
      return true;
    });
  } catch (const RunTimeError&) {
    // An event file that cannot be read leaves the curves as they are.
    ++read.events.skipped_lines;
  }
  // `read` stands outside the try, so events taken before a read error are kept and an open port
  // loss is still closed.
  return EventsOf(std::move(read), last_sample);
}
