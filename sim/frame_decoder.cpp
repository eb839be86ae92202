// SPDX-License-Identifier: MIT
#include "frame_decoder.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <span>

namespace {

constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;

using View = std::span<const uint8_t>;

std::string Hex(uint8_t byte) {
  char text[3];
  // Two digits and the terminating zero fill the three characters.
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

// What the first bytes of a candidate frame say about its length in one family.
struct Shape {
  // NeedMore means the bytes so far fit but do not settle the length, NoMatch that they cannot
  // start a frame of this family, and Length that the whole frame is `length` bytes, STX and ETX
  // included.
  enum Kind { NeedMore, NoMatch, Length } kind;
  size_t length = 0;
  // Filled only for NoMatch.
  Reason why;
};

Shape NeedMore() {
  return {Shape::NeedMore, 0, {}};
}
Shape NoMatch(Reason::Code code, uint8_t a = 0, uint8_t b = 0) {
  return {Shape::NoMatch, 0, {code, a, b}};
}
Shape LengthOf(size_t n) {
  return {Shape::Length, n, {}};
}

// KVX-200: byte 2 is "S" (command) or "R" (read request); in commands byte 3 picks the quantity and
// byte 4 counts the data bytes, which must be what that quantity carries.
Shape Kvx200Shape(View b) {
  // Each byte is judged as soon as it is there, so a wrong channel byte is refused after two bytes
  // instead of waiting for a frame that cannot come.
  if (b.size() < 2) return NeedMore();
  if (b[1] < 0x31 || b[1] > 0x38) return NoMatch(Reason::Kvx200Channel, b[1]);
  if (b.size() < 3) return NeedMore();
  if (b[2] != 0x53 && b[2] != 0x52) return NoMatch(Reason::Kvx200Kind, b[2]);
  // Both the read request and the commands look at bytes 3 and 4 next.
  if (b.size() < 5) return NeedMore();
  if (b[2] == 0x52) {
    if (b[3] != 0x30 || b[4] != 0x14) return NoMatch(Reason::ReadRequest);
    return LengthOf(7);
  }
  struct Quantity {
    uint8_t code;
    uint8_t counts[2];
  };
  // A quantity with one allowed count lists it twice. Only 0x34 has two: 2 bytes for a value
  // alone, 6 for a value with unit and flow, which Kvx200Command tells apart by the same count.
  static constexpr Quantity kQuantities[] = {{0x37, {2, 2}}, {0x38, {2, 2}}, {0x36, {2, 2}},
                                             {0x34, {2, 6}}, {0x32, {4, 4}}, {0x35, {2, 2}}};
  const auto* q = std::find_if(std::begin(kQuantities), std::end(kQuantities),
                               [&](const Quantity& k) { return k.code == b[3]; });
  if (q == std::end(kQuantities)) return NoMatch(Reason::Quantity, b[3]);
  if (b[4] != q->counts[0] && b[4] != q->counts[1]) return NoMatch(Reason::DataCount, b[4], b[3]);
  // Five bytes stand before the data, checksum and ETX after it: a count of 2 makes 9 bytes, a
  // count of 6 makes 13.
  return LengthOf(b[4] + 7u);
}

// KVX-1000: byte 2 is the command code, which fixes the length.
Shape Kvx1000Shape(View b) {
  if (b.size() < 2) return NeedMore();
  if (b[1] > 0x07) return NoMatch(Reason::Kvx1000Channel, b[1]);
  if (b.size() < 3) return NeedMore();
  struct Code {
    uint8_t code;
    size_t length;
  };
  static constexpr Code kCodes[] = {{0xD0, 6}, {0x73, 6},  {0xF0, 6}, {0xA0, 7},
                                    {0xF5, 8}, {0xE0, 11}, {0xE2, 6}, {0x4D, 5}};
  const auto* c = std::find_if(std::begin(kCodes), std::end(kCodes),
                               [&](const Code& k) { return k.code == b[2]; });
  if (c == std::end(kCodes)) return NoMatch(Reason::CommandCode, b[2]);
  // The data request is matched on its fixed bytes here because it has no checksum to prove it
  // later.
  if (c->code == 0x4D) {
    if (b.size() < 4) return NeedMore();
    if (b[1] != 0x00 || b[3] != 0x4D) return NoMatch(Reason::DataRequest);
  }
  return LengthOf(c->length);
}

// Model 0 is the KVX-200; any other number is read as a KVX-1000.
Shape ShapeOf(int model, View b) {
  return model == 0 ? Kvx200Shape(b) : Kvx1000Shape(b);
}

// The checksum the family puts at n-2; the data request carries none.
std::optional<uint8_t> ExpectedCheckSum(int model, const Bytes& frame) {
  if (model == 1 && frame[2] == 0x4D) return std::nullopt;
  return model == 0 ? AddCheckSum(frame) : XorCheckSum(frame);
}

// Empty when the checksum is right and also when the frame carries none. The reason holds the byte
// received, then the byte expected.
std::optional<Reason> CheckSumError(int model, const Bytes& frame) {
  const auto expected = ExpectedCheckSum(model, frame);
  if (!expected || frame[frame.size() - 2] == *expected) return std::nullopt;
  return Reason{Reason::CheckSum, frame[frame.size() - 2], *expected};
}

// The low digit of the code is the power of ten, so 100 gives F2. A divisor such as 50 has no
// code, and the command carrying it is refused.
std::optional<uint8_t> CodeOfDivisor(uint16_t divisor) {
  switch (divisor) {
    case 1:
      return 0xF0;
    case 10:
      return 0xF1;
    case 100:
      return 0xF2;
    case 1000:
      return 0xF3;
    default:
      return std::nullopt;
  }
}

// High byte first: 01 F4 is 500.
uint16_t Word(const Bytes& b, size_t at) {
  return uint16_t(b[at] << 8 | b[at + 1]);
}

// Picks the command from a switch byte: `states` pairs each allowed byte with its command.
struct Switch {
  uint8_t byte;
  Command command;
};
template <size_t N>
std::optional<Command> Pick(const Switch (&states)[N], uint8_t byte) {
  for (const auto& s : states)
    if (s.byte == byte) return s.command;
  // An unlisted byte gives no command, which the callers turn into a refusal with a reason.
  return std::nullopt;
}

// Reads a well-formed KVX-200 frame; an unknown state byte is a refusal, not a guess.
std::optional<DeviceCommand> Kvx200Command(const Bytes& f, Reason& reason) {
  DeviceCommand c;
  // The shape check has already limited this byte to 31 to 38, so the channel is 0 to 7.
  c.channel = f[1] - 0x31;
  if (f[2] == 0x52) {
    c.command = Command::REQUEST_CH_DATA;
    return c;
  }
  static constexpr Switch kSafe[] = {{0xF1, Command::SAFE_ON}, {0xF0, Command::SAFE_OFF}};
  static constexpr Switch kSum[] = {
      {0xF1, Command::SUM_PLAY}, {0xF0, Command::SUM_STOP}, {0xF2, Command::SUM_RESET}};
  static constexpr Switch kFlow[] = {{0xF1, Command::FLOW_ON}, {0xF0, Command::FLOW_OFF}};
  // Stays empty unless the data is recognised; the one test after the switch then refuses the
  // frame.
  std::optional<Command> picked;
  switch (f[3]) {
    case 0x37:
      // The data starts at f[5]; the switch byte is the second one, f[6].
      picked = Pick(kSafe, f[6]);
      break;
    case 0x38:
      picked = Pick(kSum, f[6]);
      break;
    case 0x36:
      picked = Pick(kFlow, f[6]);
      break;
    case 0x34:
      // Filled before the form is known, which does no harm: if no command is picked, `c` is
      // thrown away. In the long form the unit is at f[8] and the flow switch at f[10].
      c.value = Word(f, 5);
      if (f[4] == 2) {
        picked = Command::SV_SET;
      } else if (f[10] == 0xF0 || f[10] == 0xF1) {
        picked = Command::SV_FLOW_SET;
        c.unit = f[8];
        c.flow = f[10] == 0xF1 ? 1 : 0;
      }
      break;
    case 0x32:
      // A plain 00 is accepted beside F0 to F3. The code is kept as sent, along with the divisor
      // it stands for.
      if (f[6] == 0x00 || (f[6] >= 0xF0 && f[6] <= 0xF3)) {
        picked = Command::FV_SET;
        c.decimal_code = f[6];
        c.divisor = static_cast<uint16_t>(DivisorOfDecimalCode(f[6]));
        c.full_scale = Word(f, 7);
      }
      break;
    case 0x35:
      if (f[6] >= 0xF0 && f[6] <= 0xF2) {
        picked = Command::UNIT_SET;
        c.unit = f[6] - 0xF0;
      }
      break;
  }
  if (!picked) {
    reason = {Reason::QuantityData, f[3]};
    return std::nullopt;
  }
  c.command = *picked;
  return c;
}

std::optional<DeviceCommand> Kvx1000Command(const Bytes& f, Reason& reason) {
  DeviceCommand c;
  // This family numbers channels from 0 on the line, so nothing is subtracted.
  c.channel = f[1];
  static constexpr Switch kSafe[] = {{0x01, Command::SAFE_ON}, {0x00, Command::SAFE_OFF}};
  static constexpr Switch kSum[] = {
      {0x01, Command::SUM_PLAY}, {0x02, Command::SUM_STOP}, {0x00, Command::SUM_RESET}};
  static constexpr Switch kFlow[] = {{0x01, Command::FLOW_ON}, {0x00, Command::FLOW_OFF}};
  std::optional<Command> picked;
  switch (f[2]) {
    case 0x4D:
      picked = Command::REQUEST_ALL_DATA;
      break;
    case 0xD0:
      picked = Pick(kSafe, f[3]);
      break;
    case 0x73:
      picked = Pick(kSum, f[3]);
      break;
    case 0xF0:
      picked = Pick(kFlow, f[3]);
      break;
    case 0xA0:
      picked = Command::SV_SET;
      c.value = Word(f, 3);
      break;
    case 0xF5:
      // 0 and 1 switch the flow; 2 is passed on as it is and described as "unchanged".
      if (f[5] <= 0x02) {
        picked = Command::SV_FLOW_SET;
        c.value = Word(f, 3);
        c.flow = f[5];
      }
      break;
    case 0xE0:
      // A 24-bit number, high byte first: 01 86 A0 is 100000.
      c.full_scale = uint32_t(f[4]) << 16 | uint32_t(f[5]) << 8 | f[6];
      c.divisor = Word(f, 7);
      // Here the divisor travels as a number and the code is derived from it, the reverse of the
      // KVX-200.
      if (const auto code = CodeOfDivisor(c.divisor)) {
        picked = Command::FV_SET;
        c.decimal_code = *code;
      }
      break;
    case 0xE2:
      if (f[3] <= 2) {
        picked = Command::UNIT_SET;
        c.unit = f[3];
      }
      break;
  }
  if (!picked) {
    reason = {Reason::CommandData, f[2]};
    return std::nullopt;
  }
  c.command = *picked;
  return c;
}

// The outcome of looking at the candidate frame at the front of `b` (b[0] is STX).
struct Verdict {
  // Wait is the default, so a bare `return {}` asks for more bytes and consumes nothing.
  enum Kind { Wait, Event } kind = Wait;
  DecodeEvent event;
  size_t consumed = 0;  // bytes taken from the front
};

// `consumed` is separate from the size of `bytes` because a frame can be shown whole while fewer
// bytes are taken from the stream.
Verdict Rejected(Bytes bytes, Reason reason, size_t consumed) {
  return {Verdict::Event, {DecodeKind::Rejected, std::move(bytes), reason, {}}, consumed};
}

// Bytes that start no frame, up to the next STX, as one event.
Verdict Garbage(View b, Reason reason) {
  // The search starts behind the first byte, which may itself be an STX, so at least one byte is
  // consumed and the feeding loop moves on. 02 99 41 02 gives up three bytes and leaves the last
  // STX.
  const auto end = std::find(b.begin() + 1, b.end(), kStx);
  return {Verdict::Event,
          {DecodeKind::Garbage, Bytes(b.begin(), end), reason, {}},
          size_t(end - b.begin())};
}

// A frame of the other family is named as such; an STX that starts no frame of either family is
// garbage with the bytes after it, and only those: a real frame hidden behind it is still found.
Verdict JudgeForeign(int model, View b, const Reason& own) {
  // Works only for models 0 and 1.
  const int other = 1 - model;
  const Shape shape = ShapeOf(other, b);
  // The own family has already ruled the bytes out, but no verdict is given while they could still
  // become a frame of the other one.
  if (shape.kind == Shape::NeedMore) return {};
  if (shape.kind == Shape::Length) {
    if (b.size() < shape.length) return {};
    Bytes frame(b.begin(), b.begin() + shape.length);
    // Both ETX and checksum must fit before the bytes are called a foreign frame; otherwise they
    // become garbage with the reason the own family gave.
    if (frame.back() == kEtx && !CheckSumError(other, frame))
      return Rejected(std::move(frame), {Reason::OtherFamily, uint8_t(other), uint8_t(model)},
                      shape.length);
  }
  return Garbage(b, own);
}

Verdict Judge(int model, View b) {
  const Shape shape = ShapeOf(model, b);
  if (shape.kind == Shape::NeedMore) return {};
  if (shape.kind == Shape::NoMatch) return JudgeForeign(model, b, shape.why);
  const size_t n = shape.length;
  if (b.size() < n) return {};
  Bytes frame(b.begin(), b.begin() + n);
  // Without an ETX the length itself is in doubt, so the event shows all n bytes but only the STX
  // is consumed. The rest is read again, and a frame that began inside is still found.
  if (frame.back() != kEtx)
    return Rejected(std::move(frame), {Reason::NoEtx, uint8_t(n - 1), uint8_t(n)}, 1);
  // With the ETX in place the frame's limits are accepted, so a bad checksum or unknown data
  // consumes the whole frame.
  if (auto error = CheckSumError(model, frame)) return Rejected(std::move(frame), *error, n);
  Reason reason;
  const auto command = model == 0 ? Kvx200Command(frame, reason) : Kvx1000Command(frame, reason);
  if (!command) return Rejected(std::move(frame), reason, n);
  return {Verdict::Event, {DecodeKind::Accepted, std::move(frame), {}, *command}, n};
}

}  // namespace

// Appends to `events` without clearing them. Between calls `pending` is empty or begins with an
// STX, since only a candidate frame can wait.
void FeedDecoder(FrameDecoder& decoder, const uint8_t* data, size_t size,
                 std::vector<DecodeEvent>& events) {
  Bytes& pending = decoder.pending;
  // With nothing unfinished the new bytes are read where they are; only an unfinished frame at
  // their end is kept.
  const bool in_place = pending.empty();
  if (!in_place) pending.insert(pending.end(), data, data + size);
  // Taken after the insert, which may move the buffer the view points into.
  const View stream = in_place ? View(data, size) : View(pending);
  size_t at = 0;
  while (at < stream.size()) {
    const View b = stream.subspan(at);
    // Garbage never waits: it ends at the next STX or at the end of the bytes at hand, so one run
    // of noise cut over two calls makes two events.
    Verdict verdict = b[0] == kStx ? Judge(decoder.model, b) : Garbage(b, {Reason::NoStx});
    if (verdict.kind == Verdict::Wait) break;
    events.push_back(std::move(verdict.event));
    at += verdict.consumed;
  }
  if (in_place) {
    pending.assign(stream.begin() + at, stream.end());
  } else {
    // `stream` and `b` look into `pending`, so it may be shortened only once the loop is done with
    // them.
    pending.erase(pending.begin(), pending.begin() + at);
  }
}

// Call this when the line has gone silent, as the missing bytes will not come. The unfinished
// bytes are reported whole, then all but their STX are decoded again in case a frame hides among
// them. 02 31 53 gives one rejection, then 31 53 as garbage. Each round is at least one byte
// shorter, so the loop ends.
void ExpireDecoder(FrameDecoder& decoder, std::vector<DecodeEvent>& events) {
  while (!decoder.pending.empty()) {
    // The bytes are moved out first because FeedDecoder rewrites `pending` while it reads them.
    // The clear makes the moved-from buffer surely empty.
    const Bytes stale = std::move(decoder.pending);
    decoder.pending.clear();
    events.push_back({DecodeKind::Rejected, stale, {Reason::Unfinished}, {}});
    FeedDecoder(decoder, stale.data() + 1, stale.size() - 1, events);
  }
}

std::string DescribeCommand(const DeviceCommand& c) {
  std::string text(CommandName(c.command));
  // Channels are counted from 0 inside and from 1 in the text.
  if (c.command != Command::REQUEST_ALL_DATA) text += " CH" + std::to_string(c.channel + 1);
  switch (c.command) {
    case Command::SV_SET:
      text += " value " + std::to_string(c.value);
      break;
    case Command::SV_FLOW_SET:
      text += " value " + std::to_string(c.value) + " flow " +
              (c.flow == 1   ? "ON"
               : c.flow == 0 ? "OFF"
                             : "unchanged");
      break;
    case Command::FV_SET:
      text += " full scale " + std::to_string(c.full_scale) + " code " + Hex(c.decimal_code) +
              " divisor " + std::to_string(c.divisor);
      break;
    case Command::UNIT_SET:
      text += " unit " + std::to_string(c.unit);
      break;
    default:
      break;
  }
  return text;
}

std::string HexLine(const Bytes& bytes) {
  std::string text;
  for (uint8_t b : bytes) text += (text.empty() ? "" : " ") + Hex(b);
  return text;
}

// What a and b mean depends on the code: raw bytes for most, a position and a length for NoEtx,
// and the two model numbers for OtherFamily. The order here must match the order in which the
// decoder fills them.
std::string ReasonText(const Reason& r) {
  const auto family = [](uint8_t model) { return model == 0 ? "KVX-200" : "KVX-1000"; };
  switch (r.code) {
    case Reason::None:
      return "";
    case Reason::NoStx:
      return "no STX";
    case Reason::Kvx200Channel:
      return "channel byte " + Hex(r.a) + " is not 31 to 38";
    case Reason::Kvx200Kind:
      return "byte 2 " + Hex(r.a) + " is neither 53 nor 52";
    case Reason::ReadRequest:
      return "read request without 30 14";
    case Reason::Quantity:
      return "unknown quantity " + Hex(r.a);
    case Reason::DataCount:
      return "data count " + std::to_string(r.a) + " does not fit quantity " + Hex(r.b);
    case Reason::Kvx1000Channel:
      return "channel byte " + Hex(r.a) + " is not 00 to 07";
    case Reason::CommandCode:
      return "unknown command code " + Hex(r.a);
    case Reason::DataRequest:
      return "data request is not 02 00 4D 4D 03";
    case Reason::OtherFamily:
      return std::string("frame of the ") + family(r.a) + " family, this is a " + family(r.b);
    case Reason::NoEtx:
      // The position counts from 0, so a frame of length 9 is missing its ETX at byte 8.
      return "no ETX at byte " + std::to_string(r.a) + " (length " + std::to_string(r.b) + ")";
    case Reason::CheckSum:
      return "checksum " + Hex(r.a) + ", expected " + Hex(r.b);
    case Reason::QuantityData:
      return "unknown data for quantity " + Hex(r.a);
    case Reason::CommandData:
      return "unknown data for command code " + Hex(r.a);
    case Reason::Unfinished:
      return "unfinished frame, then silence";
  }
  return "";
}
