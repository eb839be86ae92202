// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "common/run_time_error.h"

enum class SerialParity { kNone, kEven, kOdd, kMark, kSpace };
enum class SerialStopBits { kOne, kOneAndHalf, kTwo };

// The line settings of a serial port; the defaults are " 9600,n,8,1".
struct SerialSettings {
  int32_t baud = 9600;
  SerialParity parity = SerialParity::kNone;
  int data_bits = 8;
  SerialStopBits stop_bits = SerialStopBits::kOne;

  bool operator==(const SerialSettings&) const = default;
};

inline constexpr int kErrInvalidPropertyValue = 380;

// Reads "baud,parity,data,stop" such as " 9600,n,8,1": blanks round each field are ignored, the
// parity is one of n e o m s in either case, data bits 5 to 8, stop bits 1, 1.5 or 2. Anything else
// raises 380 "Invalid property value".
SerialSettings ParseSerialSettings(std::string_view text);

// The settings text the station opens its port with: the baud in the general number form with one
// leading sign position (a blank when positive), then ",n,8,1".
std::string SerialSettingsText(double baud);
