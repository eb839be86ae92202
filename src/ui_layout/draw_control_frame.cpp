// SPDX-License-Identifier: MIT
#include "ui_layout/draw_control_frame.h"

#include <algorithm>

// Frames a child control by drawing four lines just outside `place` on the container and tinting
// the child's own corners. The colour arguments are also results: a caller reusing the variables
// starts the next frame from the lightened colour.
void DrawControlFrame(Canvas& container, Canvas& child, Rgb child_back, ControlRect place, int& red,
                      int& green, int& blue) {
  child.Clear(child_back);

  const int l = place.left;
  const int t = place.top;
  const int w = place.width;
  const int h = place.height;
  // Copied before the components are raised, so the frame keeps the caller's colour: 230 stays 230
  // here, while the corners get 255.
  const Rgb frame{red, green, blue};
  container.Line(l, t - 1, l + w - 1, t - 1, frame);
  container.Line(l, t + h, l + w - 1, t + h, frame);
  container.Line(l - 1, t, l - 1, t + h - 1, frame);
  container.Line(l + w, t, l + w, t + h - 1, frame);

  red = std::min(red + 40, 255);
  green = std::min(green + 40, 255);
  blue = std::min(blue + 40, 255);
  const Rgb corner{red, green, blue};
  child.Pixel(0, 0, corner);
  child.Pixel(0, h - 1, corner);
  child.Pixel(w - 1, h - 1, corner);
  child.Pixel(w - 1, 0, corner);
}
