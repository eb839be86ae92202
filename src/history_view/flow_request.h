// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>

#include "protocol/frames.h"
#include "station/channel_table.h"

// The history view's Flow buttons: the request being served and the two ticks of the report timer
// that follow a flow command (or the window's load).
struct FlowRequest {
  bool FlowRequestPending = false;  // further Flow clicks only beep
  int16_t FlowChannel = 0;
  bool FlowSwitchOn = false;  // CTRL_FLOW_ON, else CTRL_FLOW_OFF
  bool FlowSecondTick = false;
};

// One tick of the report timer. The second tick ends the sequence: the request is served and the
// timer is to stop. True at that tick.
bool FlowTimerTick(FlowRequest& flow);

struct Station;

enum class FlowClick {
  Beep,         // a request is being served already
  NextReceive,  // logging runs: the next receive tick sends it
  SendNow,
};

// A click on channel `channel`'s Flow button: the request to switch the flow to the other state
// the channel table shows, unless one is pending.
FlowClick BeginFlowRequest(FlowRequest& flow, const ChannelTable& channels, int16_t channel,
                           bool logging);

// The pending request's command: CTRL_FLOW_ON or CTRL_FLOW_OFF for its channel.
SendResult SendFlowCommand(Station& station, const FlowRequest& flow);

// A request served outside logging: the command, 500 ms, the pending window events, the bytes that
// came meanwhile dropped with their trace, and the report request whose two report ticks end it.
// True when the report was asked for. When the port is closed or a step fails, or the window
// closes while the events are processed, the request is cleared instead, so the Flow buttons work
// again once the port is back.
bool SendFlowRequestNow(Station& station, FlowRequest& flow,
                        const std::function<bool()>& window_closing);
