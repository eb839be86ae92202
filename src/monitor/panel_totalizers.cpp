// SPDX-License-Identifier: MIT
#include "monitor/panel_totalizers.h"

bool CountTotalizerSecond(PanelTotalizers& totalizers, int second) {
  // Repeated ticks within one second count once, and a jump from 10 to 13 adds only one.
  if (second == totalizers.LastSecond) return false;
  for (int i = 0; i < kChannelCount; ++i) {
    if (totalizers.PanelSumRunning[i]) ++totalizers.PanelSumSeconds[i];
  }
  totalizers.LastSecond = static_cast<int16_t>(second);
  return true;
}
