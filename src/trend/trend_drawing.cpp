// SPDX-License-Identifier: MIT
#include "trend/trend_drawing.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "common/number_text.h"
#include "station/station.h"
#include "values/value_formats.h"

namespace {

// Draws the axes, ticks, labels and trace strokes that the trend graphs share, and supplies the
// channel colours they use. Nothing is kept between calls: the caller passes geometry in pixels,
// and the functions turn it into Canvas strokes. Stroke order matters, because later strokes cover
// earlier ones where they share pixels.
constexpr std::array<Rgb, 8> kChannelColors{{{255, 80, 80},
                                             {255, 150, 80},
                                             {250, 250, 80},
                                             {80, 255, 80},
                                             {80, 190, 255},
                                             {60, 100, 255},
                                             {200, 80, 255},
                                             {255, 120, 190}}};
constexpr Rgb kAxis{255, 255, 255};
constexpr Rgb kGrid{20, 30, 20};
constexpr Rgb kTick{250, 250, 250};
constexpr Rgb kShortTick{150, 150, 150};
constexpr Rgb kLabel{200, 200, 200};
constexpr int kShade = 80;

// Shading can leave the range 0 to 255: 60 - 80 = -20 becomes 0, and 250 + 80 = 330 becomes 255.
int Component(int value) {
  return std::clamp(value, 0, 255);
}

// Rounds before the cast, which alone would cut 2.7 down to 2.
int Pixel(double v) {
  return static_cast<int>(RoundHalfEven(v));
}

}  // namespace

const std::array<Rgb, 8>& ChannelColours() {
  return kChannelColors;
}

void FillChannelColorTable(Station& station) {
  station.ChannelColorTable = kChannelColors;
}

Rgb DarkShade(Rgb c) {
  return {Component(c.r - kShade), Component(c.g - kShade), Component(c.b - kShade)};
}

Rgb LightShade(Rgb c) {
  return {Component(c.r + kShade), Component(c.g + kShade), Component(c.b + kShade)};
}

// The padding follows `value`, not the length of `text`, so the two must describe the same number.
// Negative values get three blanks, NaN none.
std::string RightAligned(double value, const std::string& text) {
  if (value < 10) return "   " + text;
  if (value < 100) return "  " + text;
  if (value < 1000) return " " + text;
  return text;
}

void DrawValueAxis(Canvas& canvas, int width, int axis_y, int top, int divisions,
                   int division_pixels, const std::function<std::string(int)>& label) {
  canvas.Line(kValueAxisX, axis_y, kValueAxisX, top, kAxis);
  for (int k = 0; k <= divisions; ++k) {
    // Pixel y grows downward, so steps are subtracted: axis_y 400 with 30-pixel divisions puts
    // step 5 at y 250.
    const int y = axis_y - division_pixels * k;
    if (k % 5 == 0) {
      canvas.Line(kValueAxisX, y, width - 20, y, kGrid);
      canvas.Line(kValueAxisX, y, kValueAxisX - 10, y, kTick);
      canvas.Text(15, y - 5, label(k), kLabel);
    } else {
      canvas.Line(kValueAxisX, y, kValueAxisX - 5, y, kShortTick);
    }
  }
  // Drawn last because step 0 has laid a grid line over these same pixels.
  canvas.Line(kValueAxisX, axis_y, width - 20, axis_y, kAxis);
}

void DrawTimeColumn(Canvas& canvas, int x, int32_t sample, int axis_y, int grid_top) {
  // Tens are tested first, since they are multiples of five too and would otherwise get just the
  // short tick.
  if (sample % 10 == 0) {
    canvas.Line(x, axis_y, x, grid_top, kGrid);
    canvas.Line(x, axis_y, x, axis_y + 10, kTick);
    canvas.Text(x - 20, axis_y + 20, FormatHMS(sample), kLabel);
  } else if (sample % 5 == 0) {
    canvas.Line(x, axis_y, x, axis_y + 5, kTick);
  }
}

void DrawTraceStep(Canvas& canvas, double x1, double y1, double x2, double y2, Rgb colour) {
  const Rgb dark = DarkShade(colour);
  const int a = Pixel(x1), b = Pixel(y1), c = Pixel(x2), d = Pixel(y2);
  // Compares the unrounded extents; a tie counts as steep. From (10, 50) to (12, 80) the edges are
  // offset sideways, starting at x 9 and 11.
  if (std::abs(x2 - x1) > std::abs(y2 - y1)) {
    canvas.Line(a, b - 1, c, d - 1, dark);
    canvas.Line(a, b + 1, c, d + 1, dark);
  } else {
    canvas.Line(a - 1, b, c - 1, d, dark);
    canvas.Line(a + 1, b, c + 1, d, dark);
  }
  // Comes after the dark strokes so that they cannot cover the channel colour.
  canvas.Line(a, b, c, d, colour);
}
