// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

inline constexpr int kStepCount = 20;

struct SequenceStep {
  int16_t HH = 0;
  int16_t MM = 0;
  int16_t SS = 0;
  double SV = 0;
  std::string FL;  // "ON", "OFF", or empty when never set
  bool LO = false;

  bool operator==(const SequenceStep&) const = default;
};

using ChannelProgram = std::array<SequenceStep, kStepCount>;
using ProgramTable = std::array<ChannelProgram, 8>;

// Each step's ramp in whole seconds (Ramps.Set), 0 for a step that jumps to its SV.
using ChannelRamps = std::array<int32_t, kStepCount>;
using RampTable = std::array<ChannelRamps, 8>;
