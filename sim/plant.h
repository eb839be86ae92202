// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "frame_decoder.h"

// One flow channel of the controller, numbers in device units (display value x divisor).
struct SimChannel {
  bool present = false;
  bool flow_on = false;
  bool safe_on = false;
  bool relay_on = false;
  bool sum_running = false;
  uint8_t unit = 0;             // 0 sccm, 1 slpm, 2 per
  uint8_t decimal_code = 0xF0;  // 00 or F0 to F3, as the KVX-200 record carries it
  uint16_t divisor = 1;         // 1, 10, 100 or 1000
  uint32_t full_scale = 0;
  uint32_t sv = 0;
  double pv = 0;   // noise-free
  double sum = 0;  // display units x minutes while the totalizer runs
  // The plant stopped following SV (an empty cylinder, a stuck valve): PV falls to 0 while SV and
  // flow stay as commanded.
  bool stuck = false;
};

struct Plant {
  std::array<SimChannel, 8> channels{};
  std::mt19937 noise{1};
};

inline constexpr double kPvTimeConstantS = 1.0;
// Noise amplitude while flowing, as a fraction of full scale.
inline constexpr double kPvNoiseFraction = 0.002;
// The relay closes while flow is on and PV is within this fraction of full scale of its target.
inline constexpr double kRelayBandFraction = 0.02;

// Six present channels (1, 2, 3, 5, 6, 8) with mixed units and scales; 4 and 7 absent.
Plant DemoPlant(uint32_t seed);
// Makes exactly `channels` (0 to 7) present.
void SetPresentChannels(Plant& plant, const std::vector<int>& channels);
// Advances PV, totalizer and relay by `seconds`.
void StepPlant(Plant& plant, double seconds);
// Applies a command as the controller would. Returns why it was refused, or "" when applied.
std::string ApplyCommand(Plant& plant, const DeviceCommand& command);
// PV as the controller reports it: rounded, with a little noise while flowing, never negative.
uint32_t ReportedPV(Plant& plant, int channel);
