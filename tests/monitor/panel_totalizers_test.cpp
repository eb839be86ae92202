// SPDX-License-Identifier: MIT
#include "monitor/panel_totalizers.h"

#include <gtest/gtest.h>

// Feeds CountTotalizerSecond a series of wall-clock seconds and checks that running panels advance
// while a stopped one stays at zero.
TEST(PanelTotalizers, RunningClocksGainOneSecondPerChangeOfTheWallClockSecond) {
  PanelTotalizers t;
  t.PanelSumRunning[2] = true;
  t.PanelSumRunning[5] = true;
  t.PanelSumSeconds[5] = 10;

  // Many ticks inside one second count once.
  const int seconds[] = {0, 1, 1, 1, 2, 2, 3, 59, 0};
  int counted = 0;
  for (int s : seconds) counted += CountTotalizerSecond(t, s) ? 1 : 0;
  // The jump from 3 to 59 adds one, not 56, and so does the wrap to 0.
  EXPECT_EQ(counted, 5);
  EXPECT_EQ(t.PanelSumSeconds[2], 5);
  EXPECT_EQ(t.PanelSumSeconds[5], 15);
  EXPECT_EQ(t.PanelSumSeconds[0], 0);
  EXPECT_EQ(t.LastSecond, 0);
}
