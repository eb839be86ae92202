// SPDX-License-Identifier: MIT
#include "polling/set_value_ramp.h"

#include <algorithm>

#include "common/number_text.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {

double DivisorOf(const ChannelState& channel) {
  const int16_t scale = channel.Scale;
  return scale == 10 || scale == 100 || scale == 1000 ? scale : 1;
}

double WithinFullScale(double value, const ChannelState& channel) {
  return std::clamp(value, 0.0, std::max(channel.FullScale, 0.0));
}

std::string ScaledText(double value, const ChannelState& channel) {
  const double divisor = DivisorOf(channel);
  return NumberText(RoundHalfEven(WithinFullScale(value, channel) * divisor) / divisor);
}

}  // namespace

SetValueRamp BeginRamp(const Station& station, int16_t channel, const std::string& target,
                       std::string flow, int32_t seconds, int32_t now) {
  const ChannelState& state = station.Channels[channel];
  SetValueRamp ramp;
  ramp.active = true;
  ramp.channel = channel;
  ramp.from = WithinFullScale(state.SV, state);
  ramp.to = WithinFullScale(TextToNumber(target), state);
  ramp.start = now;
  ramp.seconds = std::max(seconds, 1);
  ramp.end = now + ramp.seconds;
  ramp.target = target;
  ramp.flow = std::move(flow);
  ramp.losses = station.PortLosses;
  return ramp;
}

std::string RampValueText(const SetValueRamp& ramp, const ChannelState& channel, int32_t now) {
  if (now >= ramp.end || ramp.end <= ramp.start) return ScaledText(ramp.to, channel);
  const double part = static_cast<double>(std::max(now - ramp.start, 0)) / (ramp.end - ramp.start);
  return ScaledText(ramp.from + (ramp.to - ramp.from) * part, channel);
}

std::optional<RampCommand> DueRampCommand(const Station& station, SetValueRamp& ramp, int32_t now) {
  if (!ramp.active) return std::nullopt;
  const ChannelState& channel = station.Channels[ramp.channel];
  if (ramp.redraw || ramp.losses != station.PortLosses) {
    ramp.from = WithinFullScale(channel.SV, channel);
    ramp.start = std::min(now, ramp.end);
    ramp.losses = station.PortLosses;
    ramp.redraw = false;
    // The controller holds the SV in force: repeating it would move nothing.
    if (ramp.flow_sent) ramp.last_sent = ScaledText(channel.SV, channel);
  }
  RampCommand command;
  command.channel = ramp.channel;
  command.value = RampValueText(ramp, channel, now);
  command.first = !ramp.flow_sent;
  command.flow = ramp.flow;
  command.last = now >= ramp.end;
  if (!command.first && command.value == ramp.last_sent) {
    if (command.last) ramp.active = false;
    return std::nullopt;
  }
  return command;
}

std::optional<RampCommand> SendRampCommand(Station& station, SetValueRamp& ramp, int32_t now) {
  std::optional<RampCommand> command = DueRampCommand(station, ramp, now);
  if (!command) return std::nullopt;
  const SendResult result =
      command->first ? CTRL_SV_FLOW_SET(station, command->channel, command->value, command->flow)
                     : CTRL_SV_SET(station, command->channel, command->value);
  if (result == SendResult::PortFailed) return std::nullopt;
  ramp.flow_sent = true;
  ramp.last_sent = command->value;
  ramp.last_sent_at = now;
  // A value no frame can carry is not tried again each second.
  if (command->last || result == SendResult::Refused) ramp.active = false;
  if (result == SendResult::Refused) return std::nullopt;
  return command;
}

void HoldRamp(SetValueRamp& ramp) {
  ramp.redraw = true;
}

std::string RampCommandNote(const SetValueRamp& ramp, const RampCommand& command) {
  if (!command.first) return "ramp";
  return "ramp " + std::to_string(ramp.seconds) + " s to " + ramp.target;
}
