// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "ui_layout/draw_control_frame.h"

// Where the History View's controls go, in pixels: the window's controls in the window, the
// timer-set panel in the graph, the panel's rows in the panel and each text box in its box.

inline constexpr int kHistoryWidth = 1286;
inline constexpr int kHistoryHeight = 748;
inline constexpr int kHistoryRows = 20;

// Design places the layout does not move.
inline constexpr ControlRect kHistoryImage1{8, 8, 180, 50};
inline constexpr ControlRect kHistoryModelLabel{250, 22, 125, 34};  // "KVX-1000"
inline constexpr ControlRect kHistoryTitleLabel{379, 22, 200, 34};  // "History View"

struct HistoryWindowLayout {
  std::array<ControlRect, 3> BTBOX;  // 0 logging, 1 "Close", 2 "Timer Set Clear"
  ControlRect BB;
  ControlRect Check2;
  ControlRect Label2;
  ControlRect Label3;
  ControlRect Lab_PortStatus;     // right of Label3
  ControlRect Lab_JournalStatus;  // under Label2, as wide
  std::array<ControlRect, 8> BTBOX_CH, BTBOX_FLOW, IMG_Time_Set;
  std::array<ControlRect, 6> BTBOX_X;
};

// The graph's size for the window's inner width: 1800 x 920 above 1900, 1400 x 760 above 1580,
// 1000 x 600 above 1260; a narrower window keeps `bb`'s size.
HistoryWindowLayout LayoutHistoryWindow(int inner_width, const ControlRect& bb);

struct TimerSetPanelLayout {
  ControlRect Timer_Set_BG;  // in BB
  ControlRect Lab_Setting, Lab_HH, Lab_MM, Lab_SS, Lab_SV, Lab_Flow, Lab_Loop;
  ControlRect BT_SAVE_BOX, BT_CLOSE_BOX;
  ControlRect BT_RAMPS_BOX;  // "Ramps…", right of "Close" where the panel has room
  std::array<ControlRect, kHistoryRows> Lab_NUM, BOX_HH, BOX_MM, BOX_SS, BOX_SV, BOX_FLOW, BOX_LOOP,
      BT_ON_BOX, BT_OFF_BOX;
};

TimerSetPanelLayout LayoutTimerSetPanel();

// A row's text box centred in its box, two pixels narrower than the box.
ControlRect TextInBox(const ControlRect& box);
