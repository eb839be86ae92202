// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "faults.h"
#include "frame_decoder.h"
#include "plant.h"
#include "pty_link.h"
#include "reports.h"

struct SimOptions {
  std::filesystem::path folder;
  int port = 1;
  int model = 1;                             // 0 KVX-200, 1 KVX-1000
  std::optional<std::vector<int>> channels;  // present channels 0 to 7; the demo set when empty
  uint32_t seed = 1;
  int delay_ms = 20;  // request to first reply byte
  int pace_baud = 0;  // 0: a reply leaves in one write
  FaultConfig faults;
  bool replace_link = false;  // take over a COMN that kvx-sim did not make
};

using SimClock = std::chrono::steady_clock;

// Silence after which an unfinished frame is given up; frames leave the station in one write.
inline constexpr std::chrono::milliseconds kInterByteTimeout{30};

// A reply waiting for its time, or leaving byte by byte at the line's pace.
struct OutgoingReply {
  Bytes bytes;
  SimClock::time_point due;
  std::optional<SimClock::time_point> started;
  size_t sent = 0;
};

// The controller on its pseudo-terminal. The atomics may be set from another thread or a signal
// handler; everything else belongs to the thread in RunSimulator.
struct Simulator {
  explicit Simulator(SimOptions options) : options(std::move(options)) {}

  SimOptions options;
  Plant plant;
  FrameDecoder decoder;
  FaultState faults;
  PtyLink pty;
  std::deque<OutgoingReply> outgoing;
  bool vanished = false;
  SimClock::time_point last_received{};
  // One line per event, without its line end.
  std::function<void(const std::string&)> log = [](const std::string&) {};

  std::atomic<bool> stop{false};
  std::atomic<bool> vanish{false};     // pull the cable
  std::atomic<bool> come_back{false};  // plug it back in
};

// Builds the plant and opens the pseudo-terminal and its link; throws when they cannot be made.
void OpenSimulator(Simulator& sim);
// Serves the line until `stop`, then closes the pseudo-terminal and removes the link.
void RunSimulator(Simulator& sim);
// The bytes an accepted request is answered with now; empty when it gets no answer.
Bytes ReplyTo(Simulator& sim, const DeviceCommand& command);
