// SPDX-License-Identifier: MIT
#pragma once

#include "channel_view/channel_view_state.h"
#include "station/rgb.h"

struct Station;

// The single channel view's totalizer panel: start, stop and reset of the viewed channel's
// totalizer, its run time in wall-clock seconds, and the stop once its total passes the check
// value.

// How the panel shows a running or a stopped totalizer.
struct SumLook {
  Rgb run_time_fore;
  bool play_enabled;
  int play_look;  // IMG_PLAY(0) available, IMG_PLAY(1) unavailable
  bool stop_enabled;
  int stop_look;
};
SumLook SumLookOf(bool running);

// PLAY and STOP: false when the click is ignored (already running, or not running); otherwise the
// state changes and the command goes out (a closed port refuses it; the state changes all the
// same).
bool SumPlay(Station& station, ChannelViewState& state);
bool SumStop(Station& station, ChannelViewState& state);
// RESET at any time: the run time back to 0 and the device's total reset; running stays.
void SumReset(Station& station, ChannelViewState& state);

// What one Timer_SUM tick did.
struct SumTick {
  bool running = false;       // the tick found the totalizer running
  bool auto_stopped = false;  // "Auto Stop" stopped it: untick the box, show the stop
  bool counted = false;       // the run time gained a second
};
// One tick with the seconds (0 to 59) of the current time: with "Auto Stop" ticked a total above
// the channel's check value (strictly) stops the totalizer, once the port takes commands; a running
// totalizer counts each change of the wall-clock second.
SumTick TotalizerTick(Station& station, ChannelViewState& state, bool auto_stop, int second);

// The viewed channel's check value, TOTALFLOW_CHECK of its index.
double& CheckValue(Station& station);
