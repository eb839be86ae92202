// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

// SV or PV of all eight channels at one logging second.
using LogSample = std::array<double, 8>;

// One sample per logging second; both arrays always hold at least one element.
struct LoggingBuffer {
  std::vector<LogSample> PvSamples{LogSample{}};
  std::vector<LogSample> SvSamples{LogSample{}};
  // The samples taken: moved on only by the logged second (TakeLoggedSecond), back to 0 by a
  // reset, read back from a journal. The arrays hold as many, or their one zero sample while none
  // is taken, so their size alone cannot tell 0 from 1.
  int32_t SampleCount = 0;
  std::string StartStamp;  // "YYYY-MM-DD HH_MM_SS"
};
