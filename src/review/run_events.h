// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The event file beside a saved run, as spans and marks on its time axis.
struct SampleSpan {
  int64_t first = 0;  // samples, both ends included
  int64_t last = 0;
  friend bool operator==(const SampleSpan&, const SampleSpan&) = default;
};

struct CommandMark {
  int64_t sample = 0;
  std::string text;  // the command as noted, with the local time it was sent
  friend bool operator==(const CommandMark&, const CommandMark&) = default;
};

// A channel as the run's event file describes it. `channel` is the index 0 to 7, as in
// RunData::channels; `unit` is "sccm", "slpm", "per" or empty; `decimals` follows from the decimal
// scale as the monitor writes values (10 gives 1, 100 gives 2, 1000 gives 3, any other 0).
struct ChannelMeta {
  int channel = 0;
  std::string unit;
  double full_scale = 0;
  int decimal_scale = 0;
  int decimals = 0;
  friend bool operator==(const ChannelMeta&, const ChannelMeta&) = default;
};

// The run's description: each channel as first described (at the start, or when it first
// answered), and the controller, its port and the station's version. Empty for older files.
struct RunMeta {
  std::vector<ChannelMeta> channels;
  std::string model, port, version;
};

// A channel's description changed during the run, from `sample` on.
struct MetaChange {
  int64_t sample = 0;
  ChannelMeta meta;
  friend bool operator==(const MetaChange&, const MetaChange&) = default;
};

// A "logging start": the run's own (the first) or a start again after a stop, with the local time
// the event file gives it ("2026-12-15 21:18:42").
struct LoggingStart {
  int64_t sample = 0;
  std::string time;
  friend bool operator==(const LoggingStart&, const LoggingStart&) = default;
};

// A line of the event file (or of a journal's events) as it stood: its sample, its local time and
// its text. A range cut from the run copies them.
struct EventLine {
  int64_t sample = 0;
  std::string time;
  std::string text;
  friend bool operator==(const EventLine&, const EventLine&) = default;
};

struct RunEvents {
  std::vector<SampleSpan> no_report;  // samples that repeat the last values
  std::vector<SampleSpan> port_lost;  // from "port lost" to "port back" (or the last sample)
  std::vector<CommandMark> commands;
  RunMeta meta;
  std::vector<MetaChange> meta_changes;  // in the order of the file
  std::vector<LoggingStart> starts;      // in the order of the file
  std::vector<EventLine> lines;          // every line that read, in the order of the file
  std::size_t skipped_lines = 0;
};

// The description of channel index `channel` as the run started, nullptr when the file has none.
const ChannelMeta* MetaOf(const RunEvents& events, int channel);
// A run that describes its channels names every channel that answered; the others held zeros.
bool ChannelAbsent(const RunEvents& events, int channel);
// The description in force at `sample`: the last change at or before it, else the first.
const ChannelMeta* MetaAt(const RunEvents& events, int channel, int64_t sample);

// A stretch of samples, both ends included, over which one description of a channel holds.
struct MetaPart {
  int64_t first = 0;
  int64_t last = 0;
  ChannelMeta meta;
  friend bool operator==(const MetaPart&, const MetaPart&) = default;
};

// The descriptions in force over samples first..last of channel index `channel`, in sample order,
// split where the unit or the full scale changes: a later line stands from its sample on, so of two
// lines at one sample the later holds. Empty when the file does not describe the channel.
std::vector<MetaPart> MetaParts(const RunEvents& events, int channel, int64_t first, int64_t last);

// Whether the values of the two descriptions count in one measure: the same unit, and for percent
// the same full scale.
bool SameMeasure(const ChannelMeta& a, const ChannelMeta& b);

// The starts again after a stop within the run, each with the first sample logged after it: the
// first start is the run's own, and a later one is noted at the last sample before it.
std::vector<LoggingStart> Restarts(const RunEvents& events);

// Reads the event file beside `csv` ("….LOG"); no events when there is none. Lines that do not read
// are counted and left out. `last_sample` ends a port loss that never came back.
RunEvents ReadRunEvents(const std::filesystem::path& csv, int64_t last_sample);

// Events taken one at a time, as the event file or a station's journal holds them.
struct EventsRead {
  RunEvents events;
  std::optional<int64_t> lost_since;
};
void AddRunEvent(EventsRead& read, int64_t sample, std::string_view time, std::string_view text);
// What was taken; `last_sample` ends a port loss that never came back.
RunEvents EventsOf(EventsRead read, int64_t last_sample);
