// SPDX-License-Identifier: MIT
#include "publish/message_queue.h"

#include <utility>

// A bounded first-in, first-out queue whose methods each hold the mutex throughout, so that two
// threads can share it; a full queue gives up its oldest messages.
void MessageQueue::Push(OutMessage message) {
  std::lock_guard lock(mutex_);
  // Without this case the loop below would pop from an empty deque.
  if (bound_ == 0) {
    ++dropped_;
    return;
  }
  while (messages_.size() >= bound_) {
    messages_.pop_front();
    ++dropped_;
  }
  messages_.push_back(std::move(message));
}

std::optional<OutMessage> MessageQueue::TakeFront() {
  std::lock_guard lock(mutex_);
  if (messages_.empty()) return std::nullopt;
  OutMessage message = std::move(messages_.front());
  messages_.pop_front();
  return message;
}

std::size_t MessageQueue::Size() const {
  std::lock_guard lock(mutex_);
  return messages_.size();
}

uint64_t MessageQueue::TakeDropped() {
  std::lock_guard lock(mutex_);
  return std::exchange(dropped_, 0);
}
