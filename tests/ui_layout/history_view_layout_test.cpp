// SPDX-License-Identifier: MIT
#include "ui_layout/history_view_layout.h"

#include <gtest/gtest.h>

#include <tuple>

// Pins the history window's geometry: the graph's size and place by window width, the buttons set
// around it, and the rows of the timer panel. The window layout takes the graph's present
// rectangle as well as the width, because below a certain width the graph keeps the size it has.
// The expected numbers are written out in pixels, so a change of spacing shows up as a failed
// comparison.
static bool operator==(const ControlRect& a, const ControlRect& b) {
  return std::tie(a.left, a.top, a.width, a.height) == std::tie(b.left, b.top, b.width, b.height);
}

namespace {

TEST(HistoryViewLayout, TheGraphTakesOneOfThreeSizesByTheInnerWidth) {
  const ControlRect design{0, 0, 1000, 600};
  // The graph is centred and then moved 75 to the right, in whole pixels: (1286 - 1000) / 2 + 75 =
  // 218. The widths sit at the switches: 1260 keeps the old size, 1261 takes the small one, 1581
  // the middle one and 1901 the large one.
  const struct {
    int inner_width;
    ControlRect bb;  // from this size
    ControlRect want;
  } cases[] = {
      {1286, design, {218, 70, 1000, 600}},
      {1261, {0, 0, 1400, 760}, {205, 70, 1000, 600}},
      {1260, {0, 0, 1400, 760}, {5, 70, 1400, 760}},  // keeps its size
      {1581, design, {165, 70, 1400, 760}},
      {1900, design, {325, 70, 1400, 760}},
      {1901, design, {125, 70, 1800, 920}},
      {2560, design, {455, 70, 1800, 920}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LayoutHistoryWindow(c.inner_width, c.bb).BB, c.want) << c.inner_width;
  }
}

TEST(HistoryViewLayout, WindowControlsAtTheSizeAfterLoad) {
  const HistoryWindowLayout w = LayoutHistoryWindow(1286, {0, 0, 1000, 600});
  // The top buttons run leftwards from 20 pixels inside the right edge, 10 apart: 1136 + 130 =
  // 1266, and 948 + 178 = 1126.
  EXPECT_EQ(w.BTBOX[1], (ControlRect{1136, 18, 130, 35}));
  EXPECT_EQ(w.BTBOX[0], (ControlRect{948, 18, 178, 35}));
  EXPECT_EQ(w.BTBOX[2], (ControlRect{809, 18, 129, 35}));
  EXPECT_EQ(w.Check2, (ControlRect{618, 51, 89, 17}));
  EXPECT_EQ(w.Label2.left, 218);
  EXPECT_EQ(w.Label2.top, 680);
  EXPECT_EQ(w.Label2.width, 1000);
  EXPECT_EQ(w.Label3.left, 218);
  EXPECT_EQ(w.Label3.top, 5);
  for (int i = 0; i < 8; ++i) {
    // The left-hand columns follow the graph: with its left at 218 they start at 78, 143 and 188,
    // with 5 pixels between one control and the next.
    EXPECT_EQ(w.BTBOX_CH[i], (ControlRect{78, 85 + 45 * i, 60, 35})) << i;
    EXPECT_EQ(w.BTBOX_FLOW[i], (ControlRect{143, 85 + 45 * i, 40, 35})) << i;
    EXPECT_EQ(w.IMG_Time_Set[i].left, 188) << i;
    EXPECT_EQ(w.IMG_Time_Set[i].top, 84 + 45 * i) << i;
  }
  for (int k = 0; k < 6; ++k)
    EXPECT_EQ(w.BTBOX_X[k], (ControlRect{78, 455 + 31 * k, 130, 26})) << k;
}

TEST(HistoryViewLayout, TimerSetPanelRows) {
  const TimerSetPanelLayout p = LayoutTimerSetPanel();
  EXPECT_EQ(p.Timer_Set_BG, (ControlRect{8, 10, 316, 480}));
  EXPECT_EQ(p.BT_SAVE_BOX, (ControlRect{160, 8, 49, 21}));
  EXPECT_EQ(p.BT_CLOSE_BOX, (ControlRect{216, 8, 49, 21}));
  EXPECT_EQ(p.Lab_Setting.left, 8);
  EXPECT_EQ(p.Lab_Setting.top, 8);
  const ControlRect titles[] = {p.Lab_HH, p.Lab_MM, p.Lab_SS, p.Lab_SV, p.Lab_Flow, p.Lab_Loop};
  // The titles share the left edge of their boxes, except the flow and loop titles, which start 4
  // pixels further left.
  const int title_lefts[] = {32, 72, 104, 136, 173, 268};
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(titles[k].left, title_lefts[k]);
    EXPECT_EQ(titles[k].top, 33);
  }
  // The first, a middle and the last row are enough to catch a wrong start or a wrong step of 21
  // pixels.
  for (int r : {0, 7, 19}) {
    const int top = 21 * r + 52;
    EXPECT_EQ(p.Lab_NUM[r].top, top);
    EXPECT_EQ(p.Lab_NUM[r].left, 5);
    EXPECT_EQ(p.Lab_NUM[r].width, 20);
    EXPECT_EQ(p.BOX_HH[r], (ControlRect{32, top - 2, 33, 16}));
    EXPECT_EQ(p.BOX_MM[r], (ControlRect{72, top - 2, 25, 16}));
    EXPECT_EQ(p.BOX_SS[r], (ControlRect{104, top - 2, 25, 16}));
    EXPECT_EQ(p.BOX_SV[r], (ControlRect{136, top - 2, 35, 16}));
    EXPECT_EQ(p.BOX_FLOW[r], (ControlRect{177, top - 2, 25, 16}));
    EXPECT_EQ(p.BT_ON_BOX[r], (ControlRect{208, top - 2, 25, 16}));
    EXPECT_EQ(p.BT_OFF_BOX[r], (ControlRect{240, top - 2, 25, 16}));
    EXPECT_EQ(p.BOX_LOOP[r], (ControlRect{272, top - 2, 25, 16}));
  }
  // The last row ends inside the panel.
  EXPECT_LT(p.BOX_LOOP[19].top + p.BOX_LOOP[19].height, p.Timer_Set_BG.height);
  // The text area loses one pixel on each side, two at the top and one at the bottom: 35 by 16
  // becomes 33 by 13.
  EXPECT_EQ(TextInBox(p.BOX_SV[0]), (ControlRect{1, 2, 33, 13}));
  EXPECT_EQ(TextInBox(p.BOX_FLOW[0]), (ControlRect{1, 2, 23, 13}));
}

}  // namespace
