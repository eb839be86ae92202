// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "station/channel_table.h"
#include "ui_layout/canvas.h"
#include "ui_layout/monitor_layout.h"

// The two looks of a panel's lamps: the layout pass draws plain red/green with black outlines and
// greys an absent channel; the refresh of a present channel draws softer colours with white
// outlines.
enum class LampLook { Layout, Refresh };

// REMOTE, RELAY and SAFE (KVX-1000 only) and FLOW (every family) on the panel's canvas.
void DrawPanelLamps(Canvas& panel, LampLook look, int16_t model, const ChannelState& channel,
                    const MonitorPanelLayout& layout);
