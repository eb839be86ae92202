// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "polling/set_value_ramp.h"
#include "station/program_table.h"

// The single channel view's window-level values. There is one set for the whole run: the window's
// controls are built afresh at each opening, these values are not.
struct ChannelViewState {
  // A setting request waiting for the next receive tick; at most one at a time.
  bool SvSetPending = false;
  bool FsSetPending = false;
  bool UnitSetPending = false;
  // "program held" is noted for the current loss of the port.
  bool ProgramHeld = false;
  // The wall-clock second (0 to 59) of the last poll.
  int16_t LastPollSecond = 0;

  // The logged-data table and the paging buttons show the samples up to PageEnd - 1.
  int32_t PageEnd = 0;

  // Each sequence row's duration as the last refresh of the rows read it; a step's command goes
  // out when its remaining time equals this.
  std::array<int64_t, kStepCount> StepDuration{};
  // The seconds the time sequence has run (its clock stands while it does not), and the ramp of
  // the step last begun, which the next step's command cuts.
  int32_t RampClock = 0;
  SetValueRamp Ramp;
  // The time sequence's last second found no row with time left and did what ends a pass; the
  // seconds of a ramp running on after it only move the ramp.
  bool PassOver = false;

  // The totalizer as started and stopped from the view, and its run time.
  bool SumRunning = false;
  int32_t SumSeconds = 0;
  int16_t LastTotalSecond = 0;
};
