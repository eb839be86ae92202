#pragma once

#include <array>
#include <cstdint>

#include "station/channel_table.h"

// The history view's own state that outlives each opening of the window: which channels take part
// and which program the editor shows. Created once beside the Station.
struct HistoryViewState {
  // Drawn in the graph and run by the programs; rebuilt from Present at every load.
  std::array<bool, kChannelCount> ChannelSelected{};
  // The timer-set editor is open, showing the program of TimerSetChannel (0 until one is chosen).
  bool TimerSetOpen = false;
  int16_t TimerSetChannel = 0;
};
