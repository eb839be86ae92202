#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/channel_table.h"
#include "station/program_table.h"

struct Station;

// One program step on the all-channel time line: at or after EventTime seconds from the start of
// logging, channel EventChannel gets EventSV and EventFlow.
struct ProgramEvent {
  int32_t EventTime = 0;
  int16_t EventChannel = 0;
  std::string EventSV;    // general number text of the step's SV
  std::string EventFlow;  // "ON", "OFF" or empty
  bool EventLoop = false;
  bool EventDone = false;  // sent in the current cycle

  bool operator==(const ProgramEvent&) const = default;
};

// The programs of the selected channels as one time line, built when logging starts.
struct ProgramSchedule {
  std::vector<ProgramEvent> EventList;  // by time; EventCount is its size
  // The time of each channel's loop-marked step; kept from run to run.
  std::array<int32_t, kChannelCount> LoopPeriod{};
};

// Collects every step with a time above 0 of the channels selected, step by step and within a
// step channel by channel, and sorts them by time keeping that order for equal times. A step's time
// is HH x 3600 + MM x 60 + SS in 32 bits, so steps after 9:06:07 are scheduled as well. The last
// loop-marked step of a channel, in step order, sets its loop period.
void Build_Program_Schedule(ProgramSchedule& schedule, const ProgramTable& programs,
                            const std::array<bool, kChannelCount>& selected);

// Sends the first event not yet sent whose time lies below `sample_count`, the number of samples
// taken with the current one, at most one per call, with CTRL_SV_FLOW_SET. A loop-marked event
// moves every event of its channel one loop period on and makes them due again. Returns the event
// sent.
std::optional<ProgramEvent> Run_Program_Step(Station& station, ProgramSchedule& schedule,
                                             int32_t sample_count);
