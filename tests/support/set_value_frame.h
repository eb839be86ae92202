// SPDX-License-Identifier: MIT
#pragma once

#include <string>

#include "station/serial_port.h"

// A KVX-1000 set-value frame as "CH3 20" (SV_SET) or "CH3 20 ON" (SV_FLOW_SET; "-" for a flow
// left as it is), the value in the controller's units.
inline std::string DescribeSetValueFrame(const Bytes& frame) {
  std::string text =
      "CH" + std::to_string(frame[1] + 1) + " " + std::to_string(frame[3] * 256 + frame[4]);
  if (frame[2] == 0xF5) text += frame[5] == 1 ? " ON" : frame[5] == 0 ? " OFF" : " -";
  return text;
}
