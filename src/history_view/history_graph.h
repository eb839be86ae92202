// SPDX-License-Identifier: MIT
#pragma once

#include <array>

#include "station/channel_table.h"
#include "ui_layout/canvas.h"

struct Station;

// The history view's trend of every selected channel on a width x height surface: the value scale
// of VIEW_X over 500 pixels, ten pixels per logged second with the newest sample at the right, PV
// three pixels wide in the channel colour and, with `sv_line_view`, SV in its light shade.
void Draw_History_Graph(Canvas& canvas, int width, int height, const Station& station,
                        const std::array<bool, kChannelCount>& selected, bool sv_line_view);
