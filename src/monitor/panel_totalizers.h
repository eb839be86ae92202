// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "station/channel_table.h"

// The monitor's own totalizer clocks, one per panel; they count wall-clock seconds while running.
struct PanelTotalizers {
  std::array<bool, kChannelCount> PanelSumRunning{};
  std::array<int32_t, kChannelCount> PanelSumSeconds{};
  int16_t LastSecond = 0;
};

// One Timer_SUM step with the seconds (0 to 59) of the current time: each running clock gains a
// second when that second differs from the last one seen. True when the clocks were counted.
bool CountTotalizerSecond(PanelTotalizers& totalizers, int second);
