// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "history_view/program_schedule.h"
#include "polling/set_value_ramp.h"

struct Station;

// The programs' one command a second, shared between the schedule's events and the ramps under
// way. Whatever has waited longest goes first: an event from the second after its time, a ramp's
// next value from the second after its last command; an event goes before a ramp that waited as
// long. So several channels ramping at once take turns and each moves in coarser steps, and each
// still ends on its step's SV as soon as its turn comes.

// What one second of the programs sent.
struct ProgramSecond {
  std::optional<ProgramEvent> event;  // a program event went out
  // A ramp's command went out: the first of an event's ramp (with `event`), or its next value.
  std::optional<RampCommand> ramp;
};

// An event is left to send, or a ramp is under way.
bool ProgramsWaiting(const ProgramSchedule& schedule);

// One second of program time `program_time` (the ticks that talked to the controller, this one
// counted): at most one command. An event of a step with a ramp begins it from the SV the channel
// last reported, its first command carrying the step's flow state; any event of a channel cuts the
// ramp it had under way.
ProgramSecond RunProgramSecond(Station& station, ProgramSchedule& schedule, int32_t program_time);
