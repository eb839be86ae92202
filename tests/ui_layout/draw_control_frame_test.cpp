// SPDX-License-Identifier: MIT
#include "ui_layout/draw_control_frame.h"

#include <gtest/gtest.h>

#include "support/recording_canvas.h"

using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

// Checks that a control's frame is drawn on its container while its corner pixels are drawn on the
// control itself. Two canvases keep the targets apart, as each has its own coordinates. The colour
// goes in by reference and comes back lightened, so a caller that reuses its variables gets a
// lighter frame the next time.
TEST(DrawControlFrame, FramesTheChildOnItsContainerAndLightensItsCorners) {
  RecordingCanvas window;
  RecordingCanvas box;
  int r = 100, g = 100, b = 100;
  DrawControlFrame(window, box, {218, 213, 184}, {10, 20, 128, 24}, r, g, b);

  const Rgb frame{100, 100, 100};
  // The lines lie just outside the control: y is 20 - 1 = 19 and 20 + 24 = 44, x is 10 - 1 = 9 and
  // 10 + 128 = 138.
  EXPECT_EQ(window.calls, (std::vector<Call>{
                              {Kind::Line, 10, 19, 137, 19, 0, frame, {}, {}},
                              {Kind::Line, 10, 44, 137, 44, 0, frame, {}, {}},
                              {Kind::Line, 9, 20, 9, 43, 0, frame, {}, {}},
                              {Kind::Line, 138, 20, 138, 43, 0, frame, {}, {}},
                          }));
  const Rgb corner{140, 140, 140};
  // The clear has to come first, or it would wipe out the corner pixels.
  EXPECT_EQ(box.calls, (std::vector<Call>{
                           {Kind::Clear, 0, 0, 0, 0, 0, {218, 213, 184}, {}, {}},
                           {Kind::Pixel, 0, 0, 0, 0, 0, corner, {}, {}},
                           {Kind::Pixel, 0, 23, 0, 0, 0, corner, {}, {}},
                           {Kind::Pixel, 127, 23, 0, 0, 0, corner, {}, {}},
                           {Kind::Pixel, 127, 0, 0, 0, 0, corner, {}, {}},
                       }));
  EXPECT_EQ((Rgb{r, g, b}), corner);
}

TEST(DrawControlFrame, LighteningStopsAt255AndKeepsChangingTheCallersColour) {
  // Each component gains 40 per call and stops at 255 by itself: 200, 10, 215 becomes 240, 50, 255
  // and then 255, 90, 255.
  struct Case {
    Rgb in;
    Rgb after_one;
    Rgb after_two;
  };
  const Case cases[] = {
      {{255, 255, 255}, {255, 255, 255}, {255, 255, 255}},
      {{0, 0, 0}, {40, 40, 40}, {80, 80, 80}},
      {{220, 230, 250}, {255, 255, 255}, {255, 255, 255}},
      {{200, 10, 215}, {240, 50, 255}, {255, 90, 255}},
  };
  for (const Case& c : cases) {
    RecordingCanvas window;
    RecordingCanvas box;
    int r = c.in.r, g = c.in.g, b = c.in.b;
    DrawControlFrame(window, box, {}, {0, 0, 4, 4}, r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), c.after_one);
    DrawControlFrame(window, box, {}, {0, 0, 4, 4}, r, g, b);
    EXPECT_EQ((Rgb{r, g, b}), c.after_two);
    // A frame takes four lines on the window, so entry 4 is the first line of the second frame.
    EXPECT_EQ(window.calls[4].colour, c.after_one) << "second frame drawn in the lightened colour";
  }
}
