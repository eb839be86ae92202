// SPDX-License-Identifier: MIT
#include "history_view/flow_request.h"

#include "common/messages.h"
#include "polling/poll_cycle.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {
// Takes a click on a channel's flow switch through to its command, one request at a time.
// FlowRequestPending is the lock: BeginFlowRequest sets it, further clicks beep while it stands,
// and the timer's second tick, a failed immediate send or the logging tick that sent the command
// releases it.
constexpr int kCommandSettleMs = 500;
}  // namespace

// Acts on every second call: the first only sets FlowSecondTick, the next resets it, drops the
// request and returns true.
bool FlowTimerTick(FlowRequest& flow) {
  if (!flow.FlowSecondTick) {
    flow.FlowSecondTick = true;
    return false;
  }
  flow.FlowSecondTick = false;
  flow.FlowRequestPending = false;
  return true;
}

FlowClick BeginFlowRequest(FlowRequest& flow, const ChannelTable& channels, int16_t channel,
                           bool logging) {
  if (flow.FlowRequestPending) return FlowClick::Beep;
  flow.FlowRequestPending = true;
  flow.FlowChannel = channel;
  // The direction is fixed at the click from the table's state: a channel shown as on gets the off
  // command, even if the table changes before sending.
  flow.FlowSwitchOn = !channels[channel].FlowOn;
  return logging ? FlowClick::NextReceive : FlowClick::SendNow;
}

SendResult SendFlowCommand(Station& station, const FlowRequest& flow) {
  return flow.FlowSwitchOn ? CTRL_FLOW_ON(station, flow.FlowChannel)
                           : CTRL_FLOW_OFF(station, flow.FlowChannel);
}

bool SendFlowRequestNow(Station& station, FlowRequest& flow,
                        const std::function<bool()>& window_closing) {
  try {
    SendFlowCommand(station, flow);
    station.platform.Sleep(kCommandSettleMs);
    station.platform.DoEvents();
    // DoEvents may have let the window close or the port shut, so both are checked after it and
    // before the port is used again.
    if (!window_closing() && station.MSComm1.PortOpen()) {
      ClearReceiveBufferNewestFirst(station);
      REQUEST_ALL_DATA(station);
      // The request stays pending on success, so clicks keep beeping until it is released
      // elsewhere.
      return true;
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("BT_FLOW_Click", error));
  }
  flow.FlowRequestPending = false;
  return false;
}
