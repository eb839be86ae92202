// SPDX-License-Identifier: MIT
// Typed value, flow and unit text into the frame builder and the command procedures of both
// families.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Joins two bytes high byte first, so FF FE gives -2; the caller must have checked that both bytes
// exist.
int16_t Int16(const uint8_t* p) {
  return static_cast<int16_t>(p[0] << 8 | p[1]);
}

// Both ends of the frame are checked for each command, the checksum byte only where there is one:
// REQUEST_ALL_DATA stops after the framing test. The sum is additive for model 0 and for
// REQUEST_CH_DATA under any model; other commands of a non-zero model carry the XOR.
void CheckFrame(int16_t model, Command command, const Bytes& frame) {
  Check(frame.size() >= 5 && frame.front() == 0x02 && frame.back() == 0x03);
  if (command == Command::REQUEST_ALL_DATA) return;
  const bool add = command == Command::REQUEST_CH_DATA || model == 0;
  Check(frame[frame.size() - 2] == (add ? AddCheckSum(frame) : XorCheckSum(frame)));
}

// Hands each procedure only the arguments it takes. The scale and unit code are not among them and
// reach the station through its channel table instead.
void Send(Station& station, Command command, int16_t channel, const CommandArgs& args) {
  switch (command) {
    case Command::SAFE_ON:
      CTRL_SAFE_ON(station, channel);
      return;
    case Command::SAFE_OFF:
      CTRL_SAFE_OFF(station, channel);
      return;
    case Command::SUM_PLAY:
      CTRL_SUM_PLAY(station, channel);
      return;
    case Command::SUM_STOP:
      CTRL_SUM_STOP(station, channel);
      return;
    case Command::SUM_RESET:
      CTRL_SUM_RESET(station, channel);
      return;
    case Command::FLOW_ON:
      CTRL_FLOW_ON(station, channel);
      return;
    case Command::FLOW_OFF:
      CTRL_FLOW_OFF(station, channel);
      return;
    case Command::SV_SET:
      CTRL_SV_SET(station, channel, args.value);
      return;
    case Command::FV_SET:
      CTRL_FV_SET(station, channel, args.value);
      return;
    case Command::SV_FLOW_SET:
      CTRL_SV_FLOW_SET(station, channel, args.value, args.flow);
      return;
    case Command::UNIT_SET:
      CTRL_UNIT_SET(station, channel, args.unit);
      return;
    case Command::REQUEST_CH_DATA:
      REQUEST_CH_DATA(station, channel);
      return;
    case Command::REQUEST_ALL_DATA:
      REQUEST_ALL_DATA(station);
      return;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Nine bytes are the fixed part: three selectors and three 16-bit numbers. With exactly nine the
  // text is empty, which is a valid case.
  if (size < 9) return 0;
  // Gives 0 to 2, so a model number other than 0 and 1 is tried too.
  const int16_t model = static_cast<int16_t>(data[0] % 3);
  // The modulus must equal the number of commands Send handles, so a new command needs both
  // changed.
  const auto command = static_cast<Command>(data[1] % 13);
  const int16_t channel = static_cast<int16_t>(data[2] % 10) - 1;  // -1 to 8
  CommandArgs args;
  args.scale = Int16(data + 3);
  args.unit_code = Int16(data + 5);
  args.unit = Int16(data + 7);
  const std::string text(reinterpret_cast<const char*>(data + 9), size - 9);
  const auto split = text.find('\n');
  // The first newline parts value from flow: "12\n5" gives "12" and "5". Without one the whole
  // text is the value, and later newlines stay in the flow.
  args.value = text.substr(0, split);
  args.flow = split == std::string::npos ? "" : text.substr(split + 1);

  try {
    // No frame and a RunTimeError are both accepted answers; only a frame that was built is
    // checked.
    if (auto frame = BuildFrame(model, command, channel, args)) CheckFrame(model, command, *frame);
  } catch (const RunTimeError&) {
  }

  TestPlatform platform;
  FakeSerialPort port(&platform);
  port.Open();
  Station station(port, platform);
  station.MODEL_NO = model;
  for (ChannelState& state : station.Channels) {
    state.Scale = args.scale;
    state.UnitCode = args.unit_code;
  }
  bool raised = false;
  try {
    Send(station, command, channel, args);
  } catch (const RunTimeError&) {
    // Only the requests let errors through.
    Check(command == Command::REQUEST_CH_DATA || command == Command::REQUEST_ALL_DATA);
    raised = true;
  }
  // Each command must leave exactly one trace, a sent frame or a message to the operator. A
  // request that raised must have left neither.
  Check(port.sent.size() + platform.messages.size() == (raised ? 0u : 1u));
  for (const auto& sent : port.sent) CheckFrame(model, command, sent.frame);
  return 0;
}
