// SPDX-License-Identifier: MIT
#include "protocol/frames.h"

#include <array>
#include <utility>
#include <vector>

#include "common/messages.h"
#include "common/number_text.h"
#include "common/run_time_error.h"
#include "station/log_events.h"
#include "station/station.h"

namespace {

// Turns a command and its typed arguments into the bytes of one of two controller families and
// writes them to the station's port. The CTRL_ functions go through Send to SendControlCommand,
// which reads the value, checks the port, has BuildFrame make the frame and logs the command once
// it is out; the two requests take the shorter way through SendRequest. BuildFrame works from
// tables: FamilyOf picks the family, its shape for the command lists the parts, and AppendField
// turns each part into bytes. Scale and unit code come from the station's channel state, so set
// values follow what that state holds at the moment of sending.
constexpr uint8_t kStx = 0x02;
constexpr uint8_t kEtx = 0x03;

// One piece of a frame between STX and the checksum: a fixed byte or a field taken from the
// channel and the command's arguments.
enum class Field : uint8_t {
  Byte,
  ChannelDigit,   // "1" to "8"
  ChannelRaw,     // 00 to 07
  SetValue16,     // Vh Vl
  DecimalCode,    // D of the typed full scale
  FullScale16,    // Fh Fl
  FullScale24,    // F2 F1 F0
  Divisor16,      // Kh Kl
  UnitOfChannel,  // F0 + the channel's UnitCode
  FlowKvx200,     // F1 for "ON", else F0
  FlowKvx1000,    // 01 "ON", 00 "OFF", else 02
  UnitKvx200,     // F0, F1, else F2
  UnitRaw,        // the unit argument itself
};

// `byte` counts only when `field` is Field::Byte; for the other fields AppendField works the bytes
// out from the channel and the arguments.
struct Part {
  Field field;
  uint8_t byte = 0;
};

constexpr Part B(uint8_t byte) {
  return {Field::Byte, byte};
}
constexpr Part F(Field field) {
  return {field, 0};
}

struct Shape {
  Command command;
  std::vector<Part> parts;
  // When false, ETX follows the last part directly and BuildFrame adds no byte of its own before
  // it.
  bool checksum = true;
};

struct Family {
  std::vector<Shape> shapes;
  uint8_t (*checksum)(const Bytes&);
};

// SAFE_ON for channel 2 becomes 02 33 53 37 02 00 F1 B0 03. In the shapes that set something, the
// fourth part equals the number of bytes between it and the checksum: FV_SET has 04, then 00, D,
// Fh and Fl. The table is built once, on the first call.
const Family& Kvx200() {
  static const Part A = F(Field::ChannelDigit);
  static const Family family{
      {
          {Command::SAFE_ON, {A, B(0x53), B(0x37), B(0x02), B(0x00), B(0xF1)}},
          {Command::SAFE_OFF, {A, B(0x53), B(0x37), B(0x02), B(0x00), B(0xF0)}},
          {Command::SUM_PLAY, {A, B(0x53), B(0x38), B(0x02), B(0x00), B(0xF1)}},
          {Command::SUM_STOP, {A, B(0x53), B(0x38), B(0x02), B(0x00), B(0xF0)}},
          {Command::SUM_RESET, {A, B(0x53), B(0x38), B(0x02), B(0x00), B(0xF2)}},
          {Command::FLOW_ON, {A, B(0x53), B(0x36), B(0x02), B(0x00), B(0xF1)}},
          {Command::FLOW_OFF, {A, B(0x53), B(0x36), B(0x02), B(0x00), B(0xF0)}},
          {Command::SV_SET, {A, B(0x53), B(0x34), B(0x02), F(Field::SetValue16)}},
          {Command::FV_SET,
           {A, B(0x53), B(0x32), B(0x04), B(0x00), F(Field::DecimalCode), F(Field::FullScale16)}},
          {Command::SV_FLOW_SET,
           {A, B(0x53), B(0x34), B(0x06), F(Field::SetValue16), B(0x00), F(Field::UnitOfChannel),
            B(0x00), F(Field::FlowKvx200)}},
          {Command::UNIT_SET, {A, B(0x53), B(0x35), B(0x02), B(0x00), F(Field::UnitKvx200)}},
          {Command::REQUEST_CH_DATA, {A, B(0x52), B(0x30), B(0x14)}},
      },
      AddCheckSum};
  return family;
}

// The channel goes out as a raw number and the checksum is an XOR: SAFE_ON for channel 2 becomes
// 02 02 D0 01 D3 03.
const Family& Kvx1000() {
  static const Part C = F(Field::ChannelRaw);
  static const Family family{
      {
          {Command::SAFE_ON, {C, B(0xD0), B(0x01)}},
          {Command::SAFE_OFF, {C, B(0xD0), B(0x00)}},
          {Command::SUM_PLAY, {C, B(0x73), B(0x01)}},
          {Command::SUM_STOP, {C, B(0x73), B(0x02)}},
          {Command::SUM_RESET, {C, B(0x73), B(0x00)}},
          {Command::FLOW_ON, {C, B(0xF0), B(0x01)}},
          {Command::FLOW_OFF, {C, B(0xF0), B(0x00)}},
          {Command::SV_SET, {C, B(0xA0), F(Field::SetValue16)}},
          {Command::FV_SET, {C, B(0xE0), B(0x00), F(Field::FullScale24), F(Field::Divisor16)}},
          {Command::SV_FLOW_SET, {C, B(0xF5), F(Field::SetValue16), F(Field::FlowKvx1000)}},
          {Command::UNIT_SET, {C, B(0xE2), F(Field::UnitRaw)}},
          {Command::REQUEST_ALL_DATA, {B(0x00), B(0x4D), B(0x4D)}, false},
      },
      XorCheckSum};
  return family;
}

// The requests keep one shape whatever MODEL_NO holds.
const Family* FamilyOf(int16_t model, Command command) {
  // The requests are decided before the model is looked at, because each of them stands in one
  // family's table only.
  if (command == Command::REQUEST_CH_DATA) return &Kvx200();
  if (command == Command::REQUEST_ALL_DATA) return &Kvx1000();
  if (model == 0) return &Kvx200();
  if (model == 1) return &Kvx1000();
  // A model other than 0 or 1 has no family; BuildFrame then returns nullopt and
  // SendControlCommand refuses the command.
  return nullptr;
}

// A value as `width` big-endian bytes; anything that does not fit is an overflow.
void AppendBigEndian(Bytes& frame, double value, int width) {
  // The limit is 256 to the power of `width`: with two bytes 65535 still fits and 65536 throws.
  double limit = 1;
  for (int i = 0; i < width; ++i) limit *= 256;
  // Written as a negated range so that a NaN, which fails both comparisons, throws as well instead
  // of reaching the cast.
  if (!(value >= 0 && value < limit)) throw OverflowError();
  // The cast drops any fraction, so callers pass values already rounded. 1000 in two bytes gives
  // 03 E8.
  auto v = static_cast<uint32_t>(value);
  for (int shift = 8 * (width - 1); shift >= 0; shift -= 8) {
    frame.push_back(static_cast<uint8_t>(v >> shift));
  }
}

// The typed full-scale text sets its own decimals: the position of its last "." from the end.
struct FullScaleText {
  uint8_t code = 0x00;
  int divisor = 1;
  double digits = 0;
};

// "12.5" gives code F1, divisor 10 and digits 125; "100", without a point, gives code 00, divisor
// 1 and digits 100.
FullScaleText ReadFullScale(const std::string& text) {
  FullScaleText fs;
  auto point = text.rfind('.');
  if (point != std::string::npos) {
    // `p` counts the point itself, so there are p - 1 decimals: "100." has p = 1, which gives code
    // F0 and divisor 1.
    std::size_t p = text.size() - point;
    if (p <= 4) {
      static constexpr std::array<int, 4> kDivisors{1, 10, 100, 1000};
      fs.code = static_cast<uint8_t>(0xF0 + p - 1);
      fs.divisor = kDivisors[p - 1];
    }
  }
  std::string digits;
  for (char c : text) {
    if (c != '.') digits += c;
  }
  fs.digits = RoundHalfEven(TextToNumber(digits));
  return fs;
}

// Keeps nothing between calls: the code, digits and divisor of one full scale are each read again
// from the same text, so they agree with each other.
void AppendField(Bytes& frame, Part part, int16_t channel, const CommandArgs& args) {
  switch (part.field) {
    case Field::Byte:
      frame.push_back(part.byte);
      break;
    case Field::ChannelDigit:
      frame.push_back(ToByte(0x31 + channel));
      break;
    case Field::ChannelRaw:
      frame.push_back(ToByte(channel));
      break;
    case Field::SetValue16:
      // "12.5" on a channel with scale 10 is sent as 125, bytes 00 7D.
      AppendBigEndian(frame, DeviceSetValue(args), 2);
      break;
    case Field::DecimalCode:
      frame.push_back(ReadFullScale(args.value).code);
      break;
    case Field::FullScale16:
      AppendBigEndian(frame, ReadFullScale(args.value).digits, 2);
      break;
    case Field::FullScale24:
      AppendBigEndian(frame, ReadFullScale(args.value).digits, 3);
      break;
    case Field::Divisor16:
      AppendBigEndian(frame, ReadFullScale(args.value).divisor, 2);
      break;
    case Field::UnitOfChannel:
      frame.push_back(ToByte(0xF0 + args.unit_code));
      break;
    case Field::FlowKvx200:
      frame.push_back(FlowCarried(0, args.flow) == "ON" ? 0xF1 : 0xF0);
      break;
    case Field::FlowKvx1000: {
      const std::string_view flow = FlowCarried(1, args.flow);
      frame.push_back(flow == "ON" ? 0x01 : flow == "OFF" ? 0x00 : 0x02);
      break;
    }
    case Field::UnitKvx200:
      frame.push_back(args.unit == 0 ? 0xF0 : args.unit == 1 ? 0xF1 : 0xF2);
      break;
    case Field::UnitRaw:
      frame.push_back(ToByte(args.unit));
      break;
  }
}

// Indexed by the numeric value of Command, so the order here must match the order of the enum; a
// command added in one place needs its name at the same position in the other.
constexpr std::array<std::string_view, 13> kCommandNames{
    "CTRL_SAFE_ON",  "CTRL_SAFE_OFF",   "CTRL_SUM_PLAY",   "CTRL_SUM_STOP", "CTRL_SUM_RESET",
    "CTRL_FLOW_ON",  "CTRL_FLOW_OFF",   "CTRL_SV_SET",     "CTRL_FV_SET",   "CTRL_SV_FLOW_SET",
    "CTRL_UNIT_SET", "REQUEST_CH_DATA", "REQUEST_ALL_DATA"};

void AppendHex(std::string& text, uint8_t byte) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  text += kDigits[byte >> 4];
  text += kDigits[byte & 0x0F];
  text += ' ';
}

// "CTRL_SV_FLOW_SET CH3 10 ON": the command as the run's event file shows it.
std::string CommandEventText(Command command, int16_t channel, const CommandArgs& args) {
  // Channels count from 0 in the code and from 1 in what people read.
  std::string text = std::string(CommandName(command)) + " CH" + std::to_string(channel + 1);
  if (command == Command::SV_SET || command == Command::FV_SET || command == Command::SV_FLOW_SET) {
    text += " " + args.value;
  }
  if (command == Command::SV_FLOW_SET) text += " " + args.flow;
  if (command == Command::UNIT_SET) text += " " + std::to_string(args.unit);
  return text;
}

// Reads the typed value as the command will (a number too large for any reading fails here),
// before the port is asked.
void ReadValue(Command command, const CommandArgs& args) {
  // The results are thrown away; the calls are made for the error they raise on a text that cannot
  // be read.
  if (command == Command::SV_SET || command == Command::SV_FLOW_SET) DeviceSetValue(args);
  if (command == Command::FV_SET) ReadFullScale(args.value);
}

void SendRequest(Station& station, Command command, int16_t channel) {
  if (!station.MSComm1.PortOpen()) {
    station.platform.ShowMessage(PortClosedMessage(CommandName(Command::REQUEST_ALL_DATA)));
    return;
  }
  // The optional can be dereferenced without a test because FamilyOf finds a family for both
  // requests under any MODEL_NO, and that family has the shape. This would not hold for other
  // commands.
  Bytes frame = *BuildFrame(station.MODEL_NO, command, channel);
  station.Text_Debug2 = HexDumpFrame(frame);
  station.platform.DoEvents();
  // A RunTimeError raised here is not caught, unlike in SendControlCommand, and goes on to the
  // caller.
  station.MSComm1.Output(frame);
}

// A command of the station's own: the operator sees its box as soon as it did not go out.
SendResult Send(Station& station, Command command, int16_t channel, CommandArgs args) {
  return ShowUnsent(station, SendControlCommand(station, command, channel, std::move(args)));
}

}  // namespace

// Any scale other than 10, 100 or 1000, zero included, counts as 1, so a set value is never
// multiplied by an unexpected number.
int16_t SetValueMultiplier(int16_t scale) {
  return scale == 1000 || scale == 100 || scale == 10 ? scale : 1;
}

// Scales first and rounds after, so the channel's decimals survive: "12.5" at scale 10 gives 125.
// Halves go to the even neighbour: "0.25" at scale 10 is 2.5 and gives 2.
double DeviceSetValue(const CommandArgs& args) {
  return RoundHalfEven(TextToNumber(args.value) * SetValueMultiplier(args.scale));
}

// Model 1 has a third state: a flow that is neither "ON" nor "OFF" comes back empty and is sent as
// 02. Elsewhere such a flow counts as "OFF". The views returned point at literals, so they outlive
// the argument.
std::string_view FlowCarried(int16_t model, std::string_view flow) {
  if (flow == "ON") return "ON";
  return model == 1 && flow != "OFF" ? "" : "OFF";
}

// The order of the checks decides which failure is reported: an unreadable value is Refused even
// with the port closed, while a value too large for its field is found only after the port check.
SendResult SendControlCommand(Station& station, Command command, int16_t channel,
                              CommandArgs args) {
  const std::string_view name = CommandName(command);
  std::optional<Bytes> frame;
  try {
    if (command == Command::SV_SET || command == Command::SV_FLOW_SET) {
      // Tested before Channels is indexed; the error is caught below and comes back as Refused.
      if (channel < 0 || channel >= kChannelCount) throw SubscriptError();
      const ChannelState& state = station.Channels[channel];
      // Replaces whatever scale and unit code the caller put in `args`.
      args.scale = state.Scale;
      args.unit_code = state.UnitCode;
    }
    ReadValue(command, args);
    if (!station.MSComm1.PortOpen()) return {SendResult::PortFailed, PortClosedMessage(name)};
    // The value's range is the frame's to check, after the port.
    frame = BuildFrame(station.MODEL_NO, command, channel, args);
  } catch (const RunTimeError& error) {
    return {SendResult::Refused, ErrMessage(name, error)};
  }
  // No frame means MODEL_NO is neither 0 nor 1.
  if (!frame) {
    return {SendResult::Refused,
            "[" + std::string(name) + "] Unknown MODEL_NO " + std::to_string(station.MODEL_NO)};
  }
  try {
    // Set before the output, so the dump shows the frame even when the port then fails.
    station.Text_Debug2 = HexDumpFrame(*frame);
    station.MSComm1.Output(*frame);
  } catch (const RunTimeError& error) {
    return {SendResult::PortFailed, ErrMessage(name, error)};
  }
  // Reached only when the output raised no error, so the event log holds no command that failed.
  // The value is logged as typed, not as scaled.
  NoteLogEvent(station, CommandEventText(command, channel, args));
  if (command == Command::SV_FLOW_SET) {
    // Pending events run both before and after the timer is armed, so handlers may change the
    // station before this returns.
    station.platform.DoEvents();
    station.ArmBeepTimer();
    station.platform.DoEvents();
  }
  return {};
}

std::string_view CommandName(Command command) {
  return kCommandNames[static_cast<std::size_t>(command)];
}

std::optional<Bytes> BuildFrame(int16_t model, Command command, int16_t channel,
                                const CommandArgs& args) {
  const Family* family = FamilyOf(model, command);
  if (!family) return std::nullopt;
  for (const Shape& shape : family->shapes) {
    if (shape.command != command) continue;
    Bytes frame{kStx};
    for (Part part : shape.parts) AppendField(frame, part, channel, args);
    if (shape.checksum) {
      frame.push_back(0);  // the checksum's place, so it covers indices 1 to n-3
      frame.push_back(kEtx);
      // The checksum is worked out with its place and ETX already in the frame, because both
      // checksum functions leave out the last two bytes by position.
      frame[frame.size() - 2] = family->checksum(frame);
    } else {
      frame.push_back(kEtx);
    }
    return frame;
  }
  // Each family lacks only the request that FamilyOf sends to the other one, so a command newly
  // added to the enum ends here until it has a shape.
  return std::nullopt;
}

// The way back from the code ReadFullScale makes: F1 gives 10, while F0, 00 and any unknown code
// give 1.
int16_t DivisorOfDecimalCode(uint8_t code) {
  switch (code) {
    case 0xF3:
      return 1000;
    case 0xF2:
      return 100;
    case 0xF1:
      return 10;
    default:
      return 1;
  }
}

// Leaves out STX, the checksum's place and ETX. For 33 53 37 02 00 F1 the sum is 432, and 432 mod
// 256 is 176, or B0. Comparing i + 2 with the size keeps the unsigned arithmetic from wrapping on
// a frame shorter than two bytes.
uint8_t AddCheckSum(const Bytes& frame) {
  unsigned sum = 0;
  for (std::size_t i = 1; i + 2 < frame.size(); ++i) sum += frame[i];
  return static_cast<uint8_t>(sum % 256);
}

// Covers the same bytes as AddCheckSum: 02, D0 and 01 give D3.
uint8_t XorCheckSum(const Bytes& frame) {
  uint8_t x = 0;
  for (std::size_t i = 1; i + 2 < frame.size(); ++i) x ^= frame[i];
  return x;
}

std::string HexDumpFrame(const Bytes& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    AppendHex(text, bytes[i]);
    // Breaks after indices 2, 24, 46 and so on: three bytes on the first line, then 22 on each.
    if (i >= 2 && (i - 2) % 22 == 0) text += kCrLf;
  }
  return text;
}

std::string HexDumpRecords(const Bytes& bytes) {
  std::string text;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    AppendHex(text, bytes[i]);
    // Breaks after every 27 bytes, also when the last line is exactly full.
    if ((i + 1) % 27 == 0) text += kCrLf;
  }
  return text;
}

SendResult CTRL_SAFE_ON(Station& station, int16_t channel) {
  return Send(station, Command::SAFE_ON, channel, {});
}
SendResult CTRL_SAFE_OFF(Station& station, int16_t channel) {
  return Send(station, Command::SAFE_OFF, channel, {});
}
SendResult CTRL_SUM_PLAY(Station& station, int16_t channel) {
  return Send(station, Command::SUM_PLAY, channel, {});
}
SendResult CTRL_SUM_STOP(Station& station, int16_t channel) {
  return Send(station, Command::SUM_STOP, channel, {});
}
SendResult CTRL_SUM_RESET(Station& station, int16_t channel) {
  return Send(station, Command::SUM_RESET, channel, {});
}
SendResult CTRL_FLOW_ON(Station& station, int16_t channel) {
  return Send(station, Command::FLOW_ON, channel, {});
}
SendResult CTRL_FLOW_OFF(Station& station, int16_t channel) {
  return Send(station, Command::FLOW_OFF, channel, {});
}
// Only the typed text is passed on; SendControlCommand adds the channel's scale.
SendResult CTRL_SV_SET(Station& station, int16_t channel, const std::string& value) {
  CommandArgs args;
  args.value = value;
  return Send(station, Command::SV_SET, channel, args);
}
// The text's own decimals set the divisor, so the channel's present scale plays no part.
SendResult CTRL_FV_SET(Station& station, int16_t channel, const std::string& value) {
  CommandArgs args;
  args.value = value;
  return Send(station, Command::FV_SET, channel, args);
}
SendResult CTRL_SV_FLOW_SET(Station& station, int16_t channel, const std::string& value,
                            const std::string& flow) {
  CommandArgs args;
  args.value = value;
  args.flow = flow;
  return Send(station, Command::SV_FLOW_SET, channel, args);
}
// Model 0 sends F0 for unit 0, F1 for unit 1 and F2 for any other; model 1 sends the number
// itself.
SendResult CTRL_UNIT_SET(Station& station, int16_t channel, int16_t unit) {
  CommandArgs args;
  args.unit = unit;
  return Send(station, Command::UNIT_SET, channel, args);
}

// The 0 only fills the parameter: this frame has no channel field.
void REQUEST_ALL_DATA(Station& station) {
  SendRequest(station, Command::REQUEST_ALL_DATA, 0);
}
// Channel 2 gives 02 33 52 30 14 C9 03, whatever the model.
void REQUEST_CH_DATA(Station& station, int16_t channel) {
  SendRequest(station, Command::REQUEST_CH_DATA, channel);
}
