// SPDX-License-Identifier: MIT
#pragma once

#include "ui_layout/draw_control_frame.h"

// The main window's design sizes that its layout reads.
struct MainLayoutInput {
  int inner_width = 0;
  ControlRect BT_BOX[3];
  ControlRect TEXT_BOX[2];
  ControlRect Label[3];  // sized to their text
  ControlRect Combo1;
  ControlRect Combo2;
};

// Where the main window's controls go. Each button overhangs its box by two pixels all round and
// each text box by two sideways, so the boxes clip their borders away.
struct MainWindowLayout {
  ControlRect BT_BOX[3];
  ControlRect BT[3];  // in its box
  ControlRect TEXT_BOX[2];
  ControlRect Text[2];  // in its box
  ControlRect Label[3];
  ControlRect Lab_Ver;
  ControlRect Combo1;
  ControlRect Combo2;
  // The device the picked port reaches: a line above the port controls, ending where the "Port
  // Open" button ends, clear of everything else.
  ControlRect Lab_Device;
};

MainWindowLayout LayoutMainWindow(const MainLayoutInput& in);
