// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "history_view/program_schedule.h"
#include "station/channel_table.h"

// The history view's own state that outlives each opening of the window: which channels take part,
// which program the editor shows and the schedule of the programs. Created once beside the
// Station.
struct HistoryViewState {
  // Drawn in the graph and run by the programs; rebuilt from Present at every load.
  std::array<bool, kChannelCount> ChannelSelected{};
  // The timer-set editor is open, showing the program of TimerSetChannel (0 until one is chosen).
  bool TimerSetOpen = false;
  int16_t TimerSetChannel = 0;
  // The programs of the channels selected when logging started, run by the receive ticks.
  ProgramSchedule Schedule;
};
