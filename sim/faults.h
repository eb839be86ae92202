// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <random>
#include <string>

#include "station/serial_port.h"

// Line and device faults to show the station; 0 switches a fault off.
struct FaultConfig {
  int drop_every = 0;         // the Nth, 2Nth, ... reply is never sent
  int late_ms = 0;            // every reply leaves this long after its request instead of the delay
  int cut_short = 0;          // every reply is cut to its first N bytes
  int corrupt_every = 0;      // one byte of the Nth, 2Nth, ... reply is inverted
  int noise_ms = 0;           // a burst of random bytes this often while no reply is under way
  double vanish_after_s = 0;  // the device vanishes like a pulled cable this long after start
  int stuck_channel = -1;     // 0 to 7: this channel's plant stops following its SV ...
  double stuck_after_s = 0;   // ... this long after start ...
  double stuck_for_s = 0;     // ... for this long (0: to the end)
};

// Whether the stuck channel's plant is stuck `elapsed_s` after start.
inline bool StuckAt(const FaultConfig& config, double elapsed_s) {
  if (config.stuck_channel < 0 || elapsed_s < config.stuck_after_s) return false;
  return config.stuck_for_s <= 0 || elapsed_s < config.stuck_after_s + config.stuck_for_s;
};

struct FaultState {
  FaultConfig config;
  int replies = 0;
  std::mt19937 random{1};
};

// A reply as it will leave: possibly altered, possibly not at all.
struct PlannedReply {
  Bytes bytes;
  int delay_ms = 0;
  bool dropped = false;
  std::string fault;  // what was done to it, "" when nothing
};

PlannedReply PlanReply(FaultState& faults, Bytes reply, int delay_ms);
// One to eight random bytes of line noise.
Bytes NoiseBurst(FaultState& faults);
