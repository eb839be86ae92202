// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "ui_layout/canvas.h"

struct Station;

// The single channel view's trend: the viewed channel's logged PV (and SV when asked) on a surface
// of width x height pixels, one sample every 10 pixels, the last drawn sample `last` in view, the
// 30 samples of the table's page marked by a band.

// The top of the value axis for a full scale: 50, 100, 500, 1000, 2000, 3000, 4000 or 5000.
int GraphTop(double full_scale);

// Redraws the whole surface. Only the samples that fit are drawn. A sample the buffer does not
// hold raises a subscript error where the drawing has got to.
void DrawChannelGraph(Canvas& canvas, const Station& station, int width, int height, int32_t last,
                      bool sv_line);

// Everything a drawing of the graph depends on, the samples in view included.
struct ChannelGraphInputs {
  int width = 0;
  int height = 0;
  int32_t last = 0;
  bool sv_line = false;
  double full_scale = 0;
  Rgb colour{};
  std::vector<double> pv, sv;  // the samples in view, the first at the value axis

  bool operator==(const ChannelGraphInputs&) const = default;
};

// The inputs of a drawing; a sample the buffer does not hold raises a subscript error.
ChannelGraphInputs GraphInputs(const Station& station, int width, int height, int32_t last,
                               bool sv_line);

// The columns, first to last, a drawing from `now` can differ in from a drawing from `before`
// where `now` is `before` with one sample more; nothing when the whole drawing may differ (any
// other change, or a graph that is full and moves left).
struct GraphColumns {
  int first;
  int last;
};
std::optional<GraphColumns> ColumnsChangedByOneSample(const ChannelGraphInputs& before,
                                                      const ChannelGraphInputs& now);
