// SPDX-License-Identifier: MIT
#include "historian/spool_records.h"

#include "common/crc32.h"

namespace {

// Packs a message into one self-checking byte string and takes it back out. The body is built
// first because its length and CRC-32 go in front of it, and on the way back both are checked
// before a field inside is read.
constexpr std::size_t kHead = 8;          // length, CRC-32
constexpr std::size_t kBodyHead = 8 + 4;  // received, topic length

void Put(std::string& out, uint64_t value, int bytes) {
  // Low byte first whatever the machine's own order: 300 in four bytes goes out as 2C 01 00 00.
  for (int i = 0; i < bytes; ++i) out += static_cast<char>((value >> (8 * i)) & 0xFF);
}

uint64_t Get(std::string_view in, std::size_t at, int bytes) {
  uint64_t value = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    value = (value << 8) | static_cast<unsigned char>(in[at + static_cast<std::size_t>(i)]);
  }
  return value;
}

}  // namespace

std::string SpoolRecord(int64_t received, std::string_view topic, std::string_view payload) {
  std::string body;
  body.reserve(kBodyHead + topic.size() + payload.size());
  Put(body, static_cast<uint64_t>(received), 8);
  Put(body, topic.size(), 4);
  body += topic;
  body += payload;
  std::string record;
  record.reserve(kHead + body.size());
  Put(record, body.size(), 4);
  Put(record, Crc32(body), 4);
  return record + body;
}

SpoolTake TakeSpoolRecord(std::string_view bytes, SpooledMessage& message, std::size_t& used) {
  if (bytes.size() < kHead) return SpoolTake::Short;
  const uint64_t length = Get(bytes, 0, 4);
  // Tested before the size, so a damaged length is Broken at once instead of Short, which would
  // ask for bytes that never come.
  if (length < kBodyHead || length > kLongestSpoolBody) return SpoolTake::Broken;
  if (bytes.size() - kHead < length) return SpoolTake::Short;
  const std::string_view body = bytes.substr(kHead, length);
  if (Crc32(body) != Get(bytes, 4, 4)) return SpoolTake::Broken;
  const uint64_t topic = Get(body, 8, 4);
  // Keeps the payload's start within the body, past which substr throws; equality is an empty
  // payload.
  if (topic > length - kBodyHead) return SpoolTake::Broken;
  message.received = static_cast<int64_t>(Get(body, 0, 8));
  message.topic = std::string(body.substr(kBodyHead, topic));
  message.payload = std::string(body.substr(kBodyHead + topic));
  used = kHead + length;
  return SpoolTake::Whole;
}
