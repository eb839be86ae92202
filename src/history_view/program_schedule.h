// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/channel_table.h"
#include "station/program_table.h"

struct Station;

// One program step on the all-channel time line: at or after EventTime seconds of program time,
// channel EventChannel gets EventSV and EventFlow.
struct ProgramEvent {
  int32_t EventTime = 0;
  int16_t EventChannel = 0;
  std::string EventSV;    // general number text of the step's SV
  std::string EventFlow;  // "ON", "OFF" or empty
  bool EventLoop = false;
  bool EventDone = false;  // its frame went out (or can never go) in the current cycle

  bool operator==(const ProgramEvent&) const = default;
};

// The programs of the selected channels as one time line, built when logging starts.
struct ProgramSchedule {
  std::vector<ProgramEvent> EventList;  // by time at the start; EventCount is its size
  // The time of each channel's loop-marked step; kept from run to run.
  std::array<int32_t, kChannelCount> LoopPeriod{};
  // Program time: the receive ticks since the start that could talk to the controller. Ticks of a
  // lost port leave it standing, so every step keeps its length.
  int32_t ProgramClock = 0;
  // "program held" is noted for the current loss of the port.
  bool ProgramHeld = false;
};

// A step's time in seconds: HH x 3600 + MM x 60 + SS in 32 bits.
int32_t StepTime(const SequenceStep& step);

// Collects every step with a time above 0 of the channels selected, step by step and within a
// step channel by channel, and sorts them by time keeping that order for equal times. A step's time
// is HH x 3600 + MM x 60 + SS in 32 bits, so steps after 9:06:07 are scheduled as well. The last
// loop-marked step of a channel, in step order, sets its loop period.
void Build_Program_Schedule(ProgramSchedule& schedule, const ProgramTable& programs,
                            const std::array<bool, kChannelCount>& selected);

// Whether an event is left to send in this run.
bool ProgramWaiting(const ProgramSchedule& schedule);

// Sends the first event of the list, not yet sent, whose time lies below `program_time` (the
// ticks that talked to the controller, this one counted), at most one per call, with
// CTRL_SV_FLOW_SET. It is done only when its frame went out: one the port did not take stays due
// for the next tick; one whose value has no frame uses up the tick, is passed over for this cycle
// and is never reported as sent. A loop-marked event moves every event of its channel one loop
// period on and makes them due again in their places of the list, except that none stays ahead of
// another channel's event already waiting then. Returns the event sent.
std::optional<ProgramEvent> Run_Program_Step(Station& station, ProgramSchedule& schedule,
                                             int32_t program_time);
