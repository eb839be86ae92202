// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "station/rgb.h"
#include "ui_layout/canvas.h"

struct Station;

// The pieces both trend graphs (the single channel view's and the history view's) draw with.

// The eight channel colours, channel index 0 to 7.
const std::array<Rgb, 8>& ChannelColours();

// Fills Station::ChannelColorTable with the eight channel colours.
void FillChannelColorTable(Station& station);

// The shades of a channel colour: 80 less in each component (at least 0) for a PV line's edges,
// 80 more (at most 255) for the SV line.
Rgb DarkShade(Rgb colour);
Rgb LightShade(Rgb colour);

// A value label padded with blanks in front so labels of up to four digits line up on the right:
// three blanks below 10, two below 100, one below 1000.
std::string RightAligned(double value, const std::string& text);

// Where both graphs draw their value axis and their oldest sample shown.
constexpr int kValueAxisX = 80;

// The value axis from axis_y up to top and the time axis along axis_y to 20 pixels before the
// right edge; `divisions` steps of `division_pixels` on the value axis, every fifth with a grid
// line, a long tick and label(step) beside it, the others with a short tick.
void DrawValueAxis(Canvas& canvas, int width, int axis_y, int top, int divisions,
                   int division_pixels, const std::function<std::string(int)>& label);

// The time axis at sample `sample` drawn at x: every tenth sample a grid line from the x axis
// (axis_y) up to grid_top, a long tick and its elapsed time under the axis; every fifth a short
// tick.
void DrawTimeColumn(Canvas& canvas, int x, int32_t sample, int axis_y, int grid_top);

// One step of a PV line, three pixels wide: two strokes in the dark shade beside it (above and
// below for a flat step, left and right for a steep one), then the step in the channel colour.
// Points are real numbers; they land on the nearest pixel.
void DrawTraceStep(Canvas& canvas, double x1, double y1, double x2, double y2, Rgb colour);
