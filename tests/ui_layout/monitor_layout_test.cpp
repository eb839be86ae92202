// SPDX-License-Identifier: MIT
#include "ui_layout/monitor_layout.h"

#include <gtest/gtest.h>

#include <tuple>

// Pins the monitor window's eight panels and the controls inside one panel. Panel positions count
// from the window and control positions from their panel, so placing an edit box over a panel's
// value has to add the two. Rectangles are equal when all four numbers match.
static bool operator==(const ControlRect& a, const ControlRect& b) {
  return std::tie(a.left, a.top, a.width, a.height) == std::tie(b.left, b.top, b.width, b.height);
}

TEST(MonitorLayout, PanelsSitInTwoRowsOfFourWhateverTheWindowWidth) {
  // The panels stay put even at 900, where the last column starts past the window's edge at 945;
  // the history button alone is checked to follow the width.
  for (int window_width : {1286, 900, 2000}) {
    MonitorWindowLayout w = LayoutMonitorWindow(window_width, 240);
    const int lefts[] = {105, 385, 665, 945};
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(w.Pic_CH[i], (ControlRect{lefts[i % 4], i < 4 ? 100 : 416, 240, 280})) << i;
      EXPECT_EQ(w.Label_CH[i].left, lefts[i % 4] + 5);
      EXPECT_EQ(w.Label_CH[i].top + w.Label_CH[i].height + 5, w.Pic_CH[i].top);
    }
    EXPECT_EQ(w.BTBOX_History.left + w.BTBOX_History.width + 20, window_width);
  }
}

TEST(MonitorLayout, PanelControlsAndLampsSitWhereTheOperatorExpectsThem) {
  MonitorPanelLayout p = LayoutMonitorPanel(240);
  EXPECT_EQ(p.Label_LED2, (ControlRect{80, 25, 80, p.Label_LED1.height}));
  EXPECT_EQ(p.Pic_PV, (ControlRect{80, 50, 140, 36}));
  EXPECT_EQ(p.Pic_SV, (ControlRect{80, 96, 140, 36}));
  EXPECT_EQ(p.Pic_FV, (ControlRect{20, 176, 200, 30}));
  EXPECT_EQ(p.Pic_SUM, (ControlRect{20, 231, 200, 30}));
  EXPECT_EQ(p.Lab_Unit.top, 132);
  // The buttons are chained leftwards from 220, 5 pixels apart.
  EXPECT_EQ(p.IMG_BT_RESET.left + p.IMG_BT_RESET.width, 220);
  EXPECT_EQ(p.IMG_BT_STOP.left + p.IMG_BT_STOP.width + 5, p.IMG_BT_RESET.left);
  EXPECT_EQ(p.IMG_BT_PLAY.left + p.IMG_BT_PLAY.width + 5, p.IMG_BT_STOP.left);
  EXPECT_EQ(p.IMG_BT_RESET.top + p.IMG_BT_RESET.height + 2, 231);
  // The run time must not run under the totalizer buttons.
  EXPECT_LT(p.Label_Sum_Time.left + p.Label_Sum_Time.width, p.IMG_BT_PLAY.left);

  EXPECT_EQ(FlowLampCentre(p.Label_LED4).x, 171);
  EXPECT_EQ(FlowLampCentre(p.Label_LED4).y, 155);
  EXPECT_EQ(UpperLampCentre(p.Label_LED1).x, 40);
  EXPECT_EQ(UpperLampCentre(p.Label_LED3).x, 200);
  EXPECT_EQ(UpperLampCentre(p.Label_LED3).y, 15);

  // The value box is larger than its 140 by 36 frame: 4 wider, 7 higher and starting 2 to the
  // left.
  EXPECT_EQ(ValueBoxInFrame(p.Pic_PV), (ControlRect{-2, 0, 144, 43}));
  const ControlRect panel{385, 100, 240, 280};
  // The box starts where the set value ends: 385 + 80 + 140 = 605, and 100 + 96 + 1 = 197.
  EXPECT_EQ(SetBoxForEdit(panel, p.Pic_SV), (ControlRect{605, 197, 33, 35}));
}
