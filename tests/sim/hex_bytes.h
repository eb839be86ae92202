// SPDX-License-Identifier: MIT
#pragma once

#include <sstream>
#include <string>

#include "station/serial_port.h"

// "02 00 4D 4D 03" as bytes, so test tables read like the line.
inline Bytes HexBytes(const std::string& text) {
  Bytes bytes;
  std::istringstream in(text);
  for (unsigned value; in >> std::hex >> value;) bytes.push_back(uint8_t(value));
  return bytes;
}
