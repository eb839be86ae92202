// SPDX-License-Identifier: MIT
#include "protocol/send_result.h"

#include "station/station.h"

// Hands the result back unchanged, so a caller can show and test it in one expression.
SendResult ShowUnsent(Station& station, SendResult result) {
  if (result.outcome != SendResult::Sent) station.platform.ShowMessage(result.message);
  return result;
}
