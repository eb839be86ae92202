// SPDX-License-Identifier: MIT
#pragma once

#include "ui_layout/draw_control_frame.h"

// Where the Channel Monitor's controls go, in pixels. Panel controls are relative to their panel.
struct MonitorPanelLayout {
  ControlRect Label_LED1, Label_LED2, Label_LED3, Label_LED4;
  ControlRect Pic_PV, Label_PV, Pic_SV, Label_SV, Lab_Unit;
  ControlRect Pic_FV, Label_FV, Pic_SUM, Label_SUM, Label_Sum_Time;
  ControlRect IMG_BT_RESET, IMG_BT_STOP, IMG_BT_PLAY;
};

struct MonitorWindowLayout {
  ControlRect Image1;
  ControlRect Label1_Model, Label1_Title;
  ControlRect BTBOX_History;
  ControlRect Lab_PortStatus;  // right of the title
  ControlRect Pic_CH[8];
  ControlRect Label_CH[8];
};

inline constexpr int kMonitorWidth = 1286;
inline constexpr int kMonitorHeight = 748;
inline constexpr int kMonitorPanelWidth = 240;
inline constexpr int kMonitorPanelHeight = 280;
// Design heights of the value text boxes; each frame is 7 pixels lower and hides the box's edges.
inline constexpr int kTextPvHeight = 43;
inline constexpr int kTextSvHeight = 43;
inline constexpr int kTextFvHeight = 37;
inline constexpr int kTextSumHeight = 37;
inline constexpr int kSetBoxWidth = 33;
inline constexpr int kSetBoxHeight = 27;
// The PLAY, STOP and RESET pictures are drawn at this size so they are shown unscaled.
inline constexpr int kTotalizerImageSize = 18;

MonitorPanelLayout LayoutMonitorPanel(int panel_width);
MonitorWindowLayout LayoutMonitorWindow(int window_width, int panel_width);

// A value text box inside its frame: 2 pixels wider on each side and 7 pixels lower than the frame.
ControlRect ValueBoxInFrame(const ControlRect& frame);

// The "Set" box of an edit: its left 20 pixels left of the panel's right edge, 1 pixel below the
// edited frame's top (both in window pixels) and 1 pixel lower than that frame.
ControlRect SetBoxForEdit(const ControlRect& panel, const ControlRect& frame_in_panel);

// A button filling its box: 2 pixels beyond the box on every side.
ControlRect ButtonInBox(const ControlRect& box);

// Lamp centres on a panel.
struct LampPoint {
  int x;
  int y;
};
inline constexpr int kLampRadius = 6;
LampPoint UpperLampCentre(const ControlRect& label);  // REMOTE, RELAY, SAFE
LampPoint FlowLampCentre(const ControlRect& label);   // FLOW
