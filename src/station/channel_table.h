// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

inline constexpr int kChannelCount = 8;

// The latest state the controller reported for one channel. FullScale, SV and PV are in display
// units (received integer / Scale); Sum is kept exactly as received.
struct ChannelState {
  bool Present = false;
  bool FlowOn = false;
  bool SafeOn = false;
  int16_t UnitCode = 0;
  bool RelayOn = false;
  double FullScale = 0;
  double SV = 0;
  int16_t Scale = 0;
  double PV = 0;
  double Sum = 0;
};

using ChannelTable = std::array<ChannelState, kChannelCount>;
