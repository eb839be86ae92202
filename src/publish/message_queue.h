// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <optional>

#include "publish/publish_messages.h"
#include "station/channel_table.h"

// A day of one station logging: eight channel states and an event each second, with room to spare.
inline constexpr std::size_t kQueueBound = 1'000'000;
static_assert(kQueueBound >= 86'400 * (kChannelCount + 1), "a day of one station logging");

// The messages waiting for the broker, in the order they were made. The station adds on its own
// thread and the client takes on its own; past the bound the oldest go and are counted.
class MessageQueue {
 public:
  explicit MessageQueue(std::size_t bound = kQueueBound) : bound_(bound) {}

  void Push(OutMessage message);
  // Takes the oldest message out.
  std::optional<OutMessage> TakeFront();
  std::size_t Size() const;
  // The messages dropped since the last call.
  uint64_t TakeDropped();

 private:
  mutable std::mutex mutex_;
  std::deque<OutMessage> messages_;
  std::size_t bound_;
  uint64_t dropped_ = 0;
};
