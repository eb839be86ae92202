#include "history_view/flow_request.h"

bool FlowTimerTick(FlowRequest& flow) {
  if (!flow.FlowSecondTick) {
    flow.FlowSecondTick = true;
    return false;
  }
  flow.FlowSecondTick = false;
  flow.FlowRequestPending = false;
  return true;
}
