// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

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
