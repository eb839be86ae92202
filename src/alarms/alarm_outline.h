// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "station/alarm_board.h"
#include "station/rgb.h"
#include "ui_layout/canvas.h"
#include "ui_layout/draw_control_frame.h"

inline constexpr Rgb kAlarmRed{230, 0, 0};
inline constexpr int kAlarmOutlineWidth = 3;
inline constexpr int kAlarmNameHeight = 14;

// The short name of the channel's first active rule, empty while none is active.
std::string ShownAlarmName(const ChannelAlarmStates& states);

// One line for a window that names alarms of all channels in one place: the first active one as
// "CH3 NO FLOW", with " +2" when two more are active; empty while none is.
std::string AlarmSummaryText(const AlarmBoard& board);

// A red outline along the inside edge of `panel` (in the canvas' pixels) while `active`, else the
// same band in `back`, so an ended alarm leaves nothing behind. The four corner pixels are not
// drawn: they belong to the frame the layout pass draws round the panel.
void DrawAlarmOutline(Canvas& canvas, const ControlRect& panel, bool active, Rgb back);

// `name` in red on a strip of `back` (an empty name leaves the strip blank). The strip must lie
// where no control is.
void DrawAlarmName(Canvas& canvas, const ControlRect& strip, const std::string& name, Rgb back);

// Whether a click at (x, y) on the panel, in its own pixels, hits the outline.
bool OnAlarmOutline(const ControlRect& panel, int x, int y);

// Whether a window shows anything for the channel: one of its rules is on, or an alarm is still
// active.
bool ChannelWatched(const ChannelAlarmRules& rules, const ChannelAlarmStates& states);
