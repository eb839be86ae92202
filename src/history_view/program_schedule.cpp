// SPDX-License-Identifier: MIT
#include "history_view/program_schedule.h"

#include <algorithm>

#include "common/number_text.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {

// Turns the selected channels' programs into one event list ordered by time and feeds it to the
// controller, at most one event per call. Build_Program_Schedule fills the list and restarts the
// clock; Run_Program_Step then scans it from the front with the current program time. Its early
// stop needs the time order, so ShiftLoop puts repeated events back at their sorted places.
constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;

}  // namespace

// 1:01:30 gives 3600 + 60 + 30 = 3690; 10:00:00 gives 36000, more than 16 signed bits can hold.
int32_t StepTime(const SequenceStep& step) {
  return int32_t{step.HH} * kSecondsPerHour + int32_t{step.MM} * kSecondsPerMinute +
         int32_t{step.SS};
}

void Build_Program_Schedule(ProgramSchedule& schedule, const ProgramTable& programs,
                            const std::array<bool, kChannelCount>& selected) {
  std::vector<ProgramEvent> events;
  for (int s = 0; s < kStepCount; ++s) {
    for (int16_t c = 0; c < kChannelCount; ++c) {
      if (!selected[c]) continue;
      const SequenceStep& step = programs[c][s];
      const int32_t t = StepTime(step);
      // A loop mark on a step that is never sent would loop its channel on the spot.
      if (t <= 0) continue;
      events.push_back({t, c, NumberText(step.SV), step.FL, step.LO, false});
      // A channel without a loop mark keeps its old period. ShiftLoop reads a period only after a
      // loop-marked event, and such an event has set it here.
      if (step.LO) schedule.LoopPeriod[c] = t;
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const ProgramEvent& a, const ProgramEvent& b) {
    return a.EventTime < b.EventTime;
  });
  schedule.EventList = std::move(events);
  schedule.ProgramClock = 0;
  schedule.ProgramHeld = false;
}

bool ProgramWaiting(const ProgramSchedule& schedule) {
  return std::any_of(schedule.EventList.begin(), schedule.EventList.end(),
                     [](const ProgramEvent& event) { return !event.EventDone; });
}

namespace {

// The channel's events one loop period on and due again, each in its place of the list. One that
// would stand ahead of another channel's event already waiting goes behind it, so a loop never
// keeps an event waiting for good.
void ShiftLoop(ProgramSchedule& schedule, int16_t channel, int32_t program_time) {
  const int32_t period = schedule.LoopPeriod[channel];
  std::vector<ProgramEvent>& list = schedule.EventList;
  const auto waiting = std::find_if(list.rbegin(), list.rend(), [&](const ProgramEvent& event) {
    return event.EventChannel != channel && !event.EventDone && event.EventTime < program_time;
  });
  std::stable_partition(list.begin(), waiting.base(),
                        [&](const ProgramEvent& event) { return event.EventChannel != channel; });
  for (ProgramEvent& event : list) {
    if (event.EventChannel != channel) continue;
    event.EventTime += period;
    event.EventDone = false;
  }
}

}  // namespace

std::optional<ProgramEvent> Run_Program_Step(Station& station, ProgramSchedule& schedule,
                                             int32_t program_time) {
  for (ProgramEvent& event : schedule.EventList) {
    if (event.EventDone || event.EventTime >= program_time) continue;
    const SendResult result =
        CTRL_SV_FLOW_SET(station, event.EventChannel, event.EventSV, event.EventFlow);
    if (result == SendResult::PortFailed) return std::nullopt;
    event.EventDone = true;
    const ProgramEvent sent = event;
    if (sent.EventLoop) ShiftLoop(schedule, sent.EventChannel, program_time);
    if (result == SendResult::Refused) return std::nullopt;
    return sent;
  }
  return std::nullopt;
}
