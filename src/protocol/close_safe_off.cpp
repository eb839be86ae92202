// SPDX-License-Identifier: MIT
#include "protocol/close_safe_off.h"

#include <string>

#include "protocol/frames.h"
#include "protocol/send_result.h"
#include "station/station.h"

// Sends SAFE OFF channel by channel through SendControlCommand and sorts the results: failures
// that leave the port closed are gathered for one message at the end, and every other result goes
// to ShowUnsent at once.
void SendCloseSafeOffs(Station& station, const std::function<bool(int16_t)>& wanted,
                       const std::function<void()>& between) {
  station.SafeSequence = true;
  std::string missed;
  for (int16_t channel = 0; channel < kChannelCount; ++channel) {
    if (!wanted(channel)) continue;
    SendResult result = SendControlCommand(station, Command::SAFE_OFF, channel, {});
    // PortFailed alone does not decide it, since a send can fail with the port still open.
    // Channels 0 and 2 missed read "1, 3".
    if (result == SendResult::PortFailed && !station.MSComm1.PortOpen()) {
      missed += (missed.empty() ? "" : ", ") + std::to_string(channel + 1);
    } else {
      ShowUnsent(station, std::move(result));
    }
    between();
  }
  if (!missed.empty()) {
    station.platform.ShowMessage(
        "The controller on COM" + std::to_string(station.MSComm1.CommPort()) +
        " was lost during the close: channels " + missed +
        " got no SAFE OFF and may stay in SAFE until the port is opened and closed again.");
  }
}
