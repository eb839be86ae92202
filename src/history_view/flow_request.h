#pragma once

#include <cstdint>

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
