// SPDX-License-Identifier: MIT
#include "polling/set_value_ramp.h"

#include <algorithm>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {

// `value` in steps of the channel's scale, to the nearest (halves to even), within 0 and the full
// scale.
int64_t StepsOf(double value, const ChannelState& channel, double divisor) {
  const double within = std::clamp(value, 0.0, std::max(channel.FullScale, 0.0));
  return static_cast<int64_t>(RoundHalfEven(within * divisor));
}

// The line's ends in the channel's steps as it stands now: from the SV in force to the step's SV.
void Draw(SetValueRamp& ramp, const ChannelState& channel) {
  ramp.scale = channel.Scale;
  ramp.full_scale = channel.FullScale;
  ramp.divisor = SetValueMultiplier(channel.Scale);
  ramp.from = StepsOf(channel.SV, channel, ramp.divisor);
  ramp.to = StepsOf(ramp.target, channel, ramp.divisor);
}

}  // namespace

bool RampCanRun(const Station& station, int16_t channel, const std::string& target) {
  if (!(station.Channels[channel].FullScale > 0)) return false;
  try {
    TextToNumber(target);
  } catch (const RunTimeError&) {
    return false;
  }
  return true;
}

SetValueRamp BeginRamp(const Station& station, int16_t channel, const std::string& target,
                       std::string flow, int32_t seconds, int32_t now) {
  SetValueRamp ramp;
  ramp.active = true;
  ramp.channel = channel;
  ramp.target = TextToNumber(target);
  Draw(ramp, station.Channels[channel]);
  ramp.start = now;
  ramp.seconds = std::max(seconds, 1);
  ramp.end = now + ramp.seconds;
  ramp.flow = std::move(flow);
  ramp.losses = station.PortLosses;
  return ramp;
}

std::string RampValueText(const SetValueRamp& ramp, int32_t now) {
  int64_t steps = ramp.to;
  if (now < ramp.end && ramp.start < ramp.end) {
    // Integer division cuts towards zero, that is towards the start, up or down.
    steps = ramp.from + (ramp.to - ramp.from) * std::max(now - ramp.start, 0) /
                            (int64_t{ramp.end} - ramp.start);
  }
  return NumberText(static_cast<double>(steps) / ramp.divisor);
}

std::optional<RampCommand> DueRampCommand(const Station& station, SetValueRamp& ramp, int32_t now) {
  if (!ramp.active) return std::nullopt;
  const ChannelState& channel = station.Channels[ramp.channel];
  // A full scale set lower meanwhile, or other decimals, would leave the line past the full scale.
  const bool rescaled = channel.Scale != ramp.scale || channel.FullScale != ramp.full_scale;
  if (ramp.redraw || ramp.losses != station.PortLosses || rescaled) {
    Draw(ramp, channel);
    // As if the SV in force had been sent in the second before, so this one moves on already.
    ramp.start = std::min(now - 1, ramp.end);
    ramp.losses = station.PortLosses;
    ramp.redraw = false;
    // The controller holds the SV in force: repeating it would move nothing.
    if (ramp.flow_sent) ramp.last_sent = NumberText(static_cast<double>(ramp.from) / ramp.divisor);
  }
  RampCommand command;
  command.channel = ramp.channel;
  command.value = RampValueText(ramp, now);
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
  return "ramp " + std::to_string(ramp.seconds) + " s to " +
         NumberText(static_cast<double>(ramp.to) / ramp.divisor);
}
