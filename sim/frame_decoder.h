// SPDX-License-Identifier: MIT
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

// Accepted: a frame of the family played. Rejected: bytes shaped like a frame that is not one to
// act on. Garbage: bytes that start no frame, up to the next STX: a run without STX, or an STX
// whose next bytes fit neither family, with the bytes after it.
enum class DecodeKind { Accepted, Rejected, Garbage };

// Why bytes were rejected, kept as data: a noisy line brings many an STX that starts nothing, and
// the words are made only when the reason is shown (ReasonText).
struct Reason {
  enum Code : uint8_t {
    None,
    NoStx,
    Kvx200Channel,   // a: the channel byte
    Kvx200Kind,      // a: byte 2
    ReadRequest,     //
    Quantity,        // a: the quantity byte
    DataCount,       // a: the count, b: the quantity
    Kvx1000Channel,  // a: the channel byte
    CommandCode,     // a: the code
    DataRequest,     //
    OtherFamily,     // a: the frame's family, b: the family played
    NoEtx,           // a: the ETX's place, b: the length
    CheckSum,        // a: the checksum sent, b: the one expected
    QuantityData,    // a: the quantity
    CommandData,     // a: the command code
    Unfinished,      //
  } code = None;
  uint8_t a = 0;
  uint8_t b = 0;

  bool operator==(const Reason&) const = default;
};

struct DecodeEvent {
  DecodeKind kind = DecodeKind::Garbage;
  Bytes bytes;
  Reason reason;          // Rejected and Garbage: why
  DeviceCommand command;  // Accepted
};

// "checksum AF, expected AE" and the like, for the frame log.
std::string ReasonText(const Reason& reason);

// The controller's receiver: `model` is the family it plays (0 KVX-200, 1 KVX-1000). It holds at
// most one unfinished frame between feeds.
struct FrameDecoder {
  int model = 1;
  Bytes pending;
};

// Takes the next bytes of the stream and appends to `events`, in stream order, what they complete.
// Frames are found by STX and their family's length rules, so any split or join of the stream
// decodes alike.
void FeedDecoder(FrameDecoder& decoder, const uint8_t* data, size_t size,
                 std::vector<DecodeEvent>& events);

// The line went quiet with a frame unfinished: rejects it and decodes what stood behind it, as a
// controller's inter-byte timeout would, appending to `events`. Leaves the decoder empty.
void ExpireDecoder(FrameDecoder& decoder, std::vector<DecodeEvent>& events);

// "02 00 4D 4D 03": one line, for the frame log.
std::string HexLine(const Bytes& bytes);

// "CTRL_SV_SET CH3 value 125" and the like.
std::string DescribeCommand(const DeviceCommand& command);
