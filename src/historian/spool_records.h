// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// One message as the spool keeps it between the broker and the database: when it was heard, its
// topic and payload. A record is its length, a CRC-32 of its body, then the body, so a record cut
// short by a crash or damaged on disk is known and never read as a message.
struct SpooledMessage {
  int64_t received = 0;  // UTC milliseconds
  std::string topic;
  std::string payload;
};

std::string SpoolRecord(int64_t received, std::string_view topic, std::string_view payload);

enum class SpoolTake {
  Whole,   // `message` holds the record, `used` its length
  Short,   // the bytes end inside a record (it is still being written, or a crash cut it)
  Broken,  // the bytes are no record: what follows cannot be trusted
};

SpoolTake TakeSpoolRecord(std::string_view bytes, SpooledMessage& message, std::size_t& used);

// The longest body a record may claim: more is taken for damage, not a message.
inline constexpr std::size_t kLongestSpoolBody = 16 << 20;
