// SPDX-License-Identifier: MIT
#include "history_view/history_graph.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "common/number_text.h"
#include "station/station.h"
#include "trend/trend_drawing.h"

namespace {

constexpr Rgb kBack{22, 49, 99};
constexpr int kTop = 20;
constexpr int kPixelsPerSample = 10;
constexpr int kDivisions = 100;
constexpr int kDivisionPixels = 5;
// A value far beyond the scale is drawn this far off the surface at most, so every point stays a
// pixel coordinate.
constexpr double kFarOff = 1e6;

double Y(double base, double value_per_pixel, double value) {
  const double y = base - value / value_per_pixel;
  if (std::isnan(y)) return base;
  return std::clamp(y, -kFarOff, kFarOff);
}

int Pixel(double v) {
  return static_cast<int>(RoundHalfEven(v));
}

// The value label with the number text's own leading blank for a value that is not negative, and
// the blanks that line the labels up on the right.
std::string ValueLabel(double value) {
  return RightAligned(value, (value >= 0 ? " " : "") + NumberText(value));
}

}  // namespace

void Draw_History_Graph(Canvas& canvas, int width, int height, const Station& station,
                        const std::array<bool, kChannelCount>& selected, bool sv_line_view) {
  const double h = station.VIEW_X / 100.0;
  const int axis_y = height - 50;
  canvas.Clear(kBack);
  DrawValueAxis(canvas, width, axis_y, kTop, kDivisions, kDivisionPixels,
                [h](int i) { return ValueLabel(h * i); });

  const LoggingBuffer& log = station.Logging;
  const double base = axis_y;
  const auto shown = static_cast<std::size_t>(
      std::max(0.0, RoundHalfEven(RoundHalfEven(width - 110.0) / kPixelsPerSample)));
  const std::size_t count = std::min(log.PvSamples.size(), log.SvSamples.size());
  if (count < 2) return;
  const std::size_t last = count - 1;
  const std::size_t first = shown < last ? last - shown : 0;
  const double value_per_pixel = h / kDivisionPixels;

  for (int c = 0; c < kChannelCount; ++c) {
    if (!selected[c]) continue;
    const Rgb colour = station.ChannelColorTable[c];
    const Rgb light = LightShade(colour);
    int x_prev = kValueAxisX;
    double pv_prev = Y(base, value_per_pixel, log.PvSamples[first][c]);
    double sv_prev = Y(base, value_per_pixel, log.SvSamples[first][c]);
    for (std::size_t j = first + 1; j <= last; ++j) {
      const int x = kValueAxisX + kPixelsPerSample * static_cast<int>(j - first);
      DrawTimeColumn(canvas, x, static_cast<int32_t>(j), axis_y, kTop);
      const double pv = Y(base, value_per_pixel, log.PvSamples[j][c]);
      DrawTraceStep(canvas, x_prev, pv_prev, x, pv, colour);
      const double sv = RoundHalfEven(Y(base, value_per_pixel, log.SvSamples[j][c]));
      if (sv_line_view) canvas.Line(x_prev, Pixel(sv_prev), x, Pixel(sv), light);
      x_prev = x;
      pv_prev = pv;
      sv_prev = sv;
    }
  }
}
