// SPDX-License-Identifier: MIT
#pragma once

#include "ui_layout/canvas.h"

// A child control's place in its container's pixel coordinates.
struct ControlRect {
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
};

// Draws a one-pixel frame of (red, green, blue) round `place` on `container`, then lightens the
// caller's colour by 40 per component (capped at 255) and sets the child's four corner pixels in
// it. The child's earlier drawing is cleared to `child_back` first.
void DrawControlFrame(Canvas& container, Canvas& child, Rgb child_back, ControlRect place, int& red,
                      int& green, int& blue);
