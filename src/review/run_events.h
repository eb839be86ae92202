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

struct RunEvents {
  std::vector<SampleSpan> no_report;  // samples that repeat the last values
  std::vector<SampleSpan> port_lost;  // from "port lost" to "port back" (or the last sample)
  std::vector<CommandMark> commands;
  std::size_t skipped_lines = 0;
};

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
