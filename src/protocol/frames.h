// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "protocol/send_result.h"
#include "station/serial_port.h"

struct Station;

enum class Command {
  SAFE_ON,
  SAFE_OFF,
  SUM_PLAY,
  SUM_STOP,
  SUM_RESET,
  FLOW_ON,
  FLOW_OFF,
  SV_SET,
  FV_SET,
  SV_FLOW_SET,
  UNIT_SET,
  REQUEST_CH_DATA,
  REQUEST_ALL_DATA,
};

// What a command carries besides its channel.
struct CommandArgs {
  std::string value;      // typed text of SV_SET, FV_SET, SV_FLOW_SET
  std::string flow;       // "ON" or "OFF" for SV_FLOW_SET
  int16_t unit = 0;       // UNIT_SET argument
  int16_t scale = 1;      // the channel's Scale, for SV frames
  int16_t unit_code = 0;  // the channel's UnitCode, for KVX-200 SV_FLOW_SET
};

// "CTRL_SAFE_ON", ..., "REQUEST_CH_DATA", "REQUEST_ALL_DATA".
std::string_view CommandName(Command command);

// The frame of `command` in the family `model` (0 KVX-200, 1 KVX-1000), checksum and ETX in place.
// No frame shape exists for other models: nullopt. A value that does not fit raises RunTimeError.
std::optional<Bytes> BuildFrame(int16_t model, Command command, int16_t channel,
                                const CommandArgs& args = {});

// What an SV frame carries for `args` (its value at its scale): the number the controller gets,
// before the range check of the frame's two bytes. The scales 10, 100 and 1000 multiply the value;
// any other leaves it as it is.
int16_t SetValueMultiplier(int16_t scale);
double DeviceSetValue(const CommandArgs& args);

// The flow state a CTRL_SV_FLOW_SET frame of `model` carries for the flow text: "ON" or "OFF", or
// empty for the KVX-1000's "unchanged". Only "ON" is on in either family.
std::string_view FlowCarried(int16_t model, std::string_view flow);

// The divisor a decimal code stands for: F3 1000, F2 100, F1 10, any other byte 1.
int16_t DivisorOfDecimalCode(uint8_t code);

uint8_t AddCheckSum(const Bytes& frame);
uint8_t XorCheckSum(const Bytes& frame);
std::string HexDumpFrame(const Bytes& bytes);
std::string HexDumpRecords(const Bytes& bytes);

// The command procedures: SendControlCommand, then the box of a command that did not go out
// (ShowUnsent). Channels are 0 to 7.
SendResult CTRL_SAFE_ON(Station& station, int16_t channel);
SendResult CTRL_SAFE_OFF(Station& station, int16_t channel);
SendResult CTRL_SUM_PLAY(Station& station, int16_t channel);
SendResult CTRL_SUM_STOP(Station& station, int16_t channel);
SendResult CTRL_SUM_RESET(Station& station, int16_t channel);
SendResult CTRL_FLOW_ON(Station& station, int16_t channel);
SendResult CTRL_FLOW_OFF(Station& station, int16_t channel);
SendResult CTRL_SV_SET(Station& station, int16_t channel, const std::string& value);
SendResult CTRL_FV_SET(Station& station, int16_t channel, const std::string& value);
SendResult CTRL_SV_FLOW_SET(Station& station, int16_t channel, const std::string& value,
                            const std::string& flow);
SendResult CTRL_UNIT_SET(Station& station, int16_t channel, int16_t unit);

// The common steps of every CTRL_ procedure above, for a command chosen at run time: check the
// port, build, trace into Text_Debug2, send and tell the followers; its own errors come back in the
// result, shown to nobody. SV frames take Scale and UnitCode from the channel table whatever `args`
// holds.
SendResult SendControlCommand(Station& station, Command command, int16_t channel, CommandArgs args);

// The requests trap nothing: errors reach the caller's trap.
void REQUEST_ALL_DATA(Station& station);
void REQUEST_CH_DATA(Station& station, int16_t channel);
