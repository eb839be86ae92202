// SPDX-License-Identifier: MIT
#include "channel_view/totalizer_check.h"

#include "channel_view/control_panel.h"
#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "station/station.h"

namespace {

// Keeps the totalizer's running flag and run time in ChannelViewState and sends the matching
// commands for the viewed channel. SumPlay and SumStop change the flag before sending, and
// TotalizerTick uses SumStop for its automatic stop.
constexpr SumLook kRunning{{0, 180, 50}, false, 1, true, 0};
constexpr SumLook kStopped{{80, 80, 80}, true, 0, false, 1};

}  // namespace

SumLook SumLookOf(bool running) {
  return running ? kRunning : kStopped;
}

bool SumPlay(Station& station, ChannelViewState& state) {
  if (state.SumRunning) return false;
  state.SumRunning = true;
  CTRL_SUM_PLAY(station, ViewedChannel(station));
  return true;
}

bool SumStop(Station& station, ChannelViewState& state) {
  if (!state.SumRunning) return false;
  state.SumRunning = false;
  CTRL_SUM_STOP(station, ViewedChannel(station));
  return true;
}

void SumReset(Station& station, ChannelViewState& state) {
  state.SumSeconds = 0;
  CTRL_SUM_RESET(station, ViewedChannel(station));
}

SumTick TotalizerTick(Station& station, ChannelViewState& state, bool auto_stop, int second) {
  SumTick tick;
  if (!state.SumRunning) return tick;
  tick.running = true;
  // The stop waits for a port that takes it: refused, it would be lost while the totalizer runs on.
  if (auto_stop && station.Channels[ViewedChannel(station)].Sum > CheckValue(station) &&
      PortTakesCommands(station)) {
    // tick.running stays true on this tick, and the second check below still runs, so the stopping
    // tick can also count a second.
    tick.auto_stopped = SumStop(station, state);
  }
  // Testing for a difference rather than an increase lets 59 to 0 count. Several ticks within one
  // second count once, and a tick that comes three seconds late also adds just one.
  if (second != state.LastTotalSecond) {
    ++state.SumSeconds;
    state.LastTotalSecond = static_cast<int16_t>(second);
    tick.counted = true;
  }
  return tick;
}

double& CheckValue(Station& station) {
  return station.TOTALFLOW_CHECK[ViewedChannel(station)];
}
