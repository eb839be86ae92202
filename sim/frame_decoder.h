#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "protocol/frames.h"

// One command as the controller understands it; numbers in device units, as the frame carries them.
struct DeviceCommand {
  Command command = Command::REQUEST_ALL_DATA;
  int channel = 0;           // 0 to 7
  uint16_t value = 0;        // SV_SET, SV_FLOW_SET
  uint32_t full_scale = 0;   // FV_SET
  uint8_t decimal_code = 0;  // FV_SET: 00 or F0 to F3 (KVX-1000: derived from the divisor)
  uint16_t divisor = 1;      // FV_SET: 1, 10, 100 or 1000 (KVX-200: derived from the code)
  uint8_t unit = 0;          // UNIT_SET: 0 to 2; SV_FLOW_SET on KVX-200: the raw unit byte
  uint8_t flow = 0;          // SV_FLOW_SET: 0 off, 1 on, 2 leave as it is

  bool operator==(const DeviceCommand&) const = default;
};

enum class DecodeKind { Accepted, Rejected, Garbage };

struct DecodeEvent {
  DecodeKind kind = DecodeKind::Garbage;
  Bytes bytes;
  std::string reason;     // Rejected: why
  DeviceCommand command;  // Accepted
};

// The controller's receiver: `model` is the family it plays (0 KVX-200, 1 KVX-1000). It holds at
// most one unfinished frame between feeds.
struct FrameDecoder {
  int model = 1;
  Bytes pending;
};

// Takes the next bytes of the stream and returns, in stream order, what they complete. Frames are
// found by STX and their family's length rules, so any split or join of the stream decodes alike.
std::vector<DecodeEvent> FeedDecoder(FrameDecoder& decoder, const uint8_t* data, size_t size);

// "02 00 4D 4D 03": one line, for the frame log.
std::string HexLine(const Bytes& bytes);

// "CTRL_SV_SET CH3 value 125" and the like.
std::string DescribeCommand(const DeviceCommand& command);
