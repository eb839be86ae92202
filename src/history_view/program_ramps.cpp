// SPDX-License-Identifier: MIT
#include "history_view/program_ramps.h"

#include <algorithm>

#include "station/station.h"

namespace {

// The channel of the ramp that has waited longest for its due command, if any.
std::optional<int16_t> DueRamp(const Station& station, ProgramSchedule& schedule,
                               int32_t program_time) {
  std::optional<int16_t> due;
  for (int16_t c = 0; c < kChannelCount; ++c) {
    SetValueRamp& ramp = schedule.Ramps[c];
    if (!DueRampCommand(station, ramp, program_time)) continue;
    if (!due || ramp.last_sent_at < schedule.Ramps[*due].last_sent_at) due = c;
  }
  return due;
}

ProgramSecond SendEvent(Station& station, ProgramSchedule& schedule, std::size_t k,
                        int32_t program_time) {
  const ProgramEvent& event = schedule.EventList[k];
  const int16_t channel = event.EventChannel;
  ProgramSecond second;
  if (event.EventRamp <= 0 || !RampCanRun(station, channel, event.EventSV)) {
    // A step without a ramp goes out as every program step does; `k` is the event it finds due.
    second.event = Run_Program_Step(station, schedule, program_time);
    if (second.event) schedule.Ramps[channel].active = false;
    return second;
  }
  SetValueRamp ramp =
      BeginRamp(station, channel, event.EventSV, event.EventFlow, event.EventRamp, program_time);
  std::optional<RampCommand> first = DueRampCommand(station, ramp, program_time);
  second.event = SendProgramEvent(station, schedule, k, first->value, program_time);
  if (!second.event) return second;
  ramp.flow_sent = true;
  ramp.last_sent = first->value;
  ramp.last_sent_at = program_time;
  schedule.Ramps[channel] = ramp;
  second.ramp = first;
  return second;
}

}  // namespace

bool ProgramsWaiting(const ProgramSchedule& schedule) {
  return ProgramWaiting(schedule) ||
         std::any_of(schedule.Ramps.begin(), schedule.Ramps.end(),
                     [](const SetValueRamp& ramp) { return ramp.active; });
}

ProgramSecond RunProgramSecond(Station& station, ProgramSchedule& schedule, int32_t program_time) {
  const std::optional<std::size_t> k = DueProgramEvent(schedule, program_time);
  const std::optional<int16_t> ramp = DueRamp(station, schedule, program_time);
  // An event is due from the second after its time; a ramp's value from the second after its
  // last command.
  if (k && (!ramp || schedule.EventList[*k].EventTime <= schedule.Ramps[*ramp].last_sent_at)) {
    return SendEvent(station, schedule, *k, program_time);
  }
  ProgramSecond second;
  if (ramp) second.ramp = SendRampCommand(station, schedule.Ramps[*ramp], program_time);
  return second;
}
