// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "protocol/send_result.h"
#include "station/channel_table.h"

struct Station;

// A step's set value moved in a straight line over its ramp time instead of a jump. The times are
// seconds of the caller's program clock, which stands still while the controller is lost, so the
// ramp holds with its program.
struct SetValueRamp {
  bool active = false;
  int16_t channel = 0;
  // The line in the channel's own steps (SV x its decimal scale): from the SV in force where it
  // starts to the step's SV, both held within 0 and the full scale.
  int64_t from = 0;
  int64_t to = 0;
  double divisor = 1;
  double target = 0;  // the step's SV
  // The channel's decimal scale and full scale the line was drawn in.
  int16_t scale = 1;
  double full_scale = 0;
  int32_t start = 0;    // where the line starts: the ramp's beginning, or where it went on
  int32_t end = 0;      // the beginning + R: the last command, exactly `to`
  int32_t seconds = 0;  // R
  std::string flow;     // the step's flow state, sent with the first command
  bool flow_sent = false;
  std::string last_sent;  // the value of the last command that went out
  int32_t last_sent_at = 0;
  // The line is drawn again from the SV in force before the next command: the controller was lost
  // (Station::PortLosses moved on from `losses`), the caller held the ramp, or the channel's scale
  // or full scale changed under it.
  int losses = 0;
  bool redraw = false;
};

// Whether a step of channel `channel` to `target` can ramp: the line is held within the channel's
// full scale, so none is drawn while the controller has reported none (above 0), and it ends on a
// number, so none is drawn to a typed SV beyond any. Such a step goes out as it would without a
// ramp: it jumps to its SV instead of being held at 0, or is refused once and its row runs on.
bool RampCanRun(const Station& station, int16_t channel, const std::string& target);

// The ramp of a step of channel `channel` to `target` over `seconds` (1 or more), begun at `now`
// from the SV the channel last reported. Ramp values stay within 0 and the channel's full scale.
SetValueRamp BeginRamp(const Station& station, int16_t channel, const std::string& target,
                       std::string flow, int32_t seconds, int32_t now);

// The line's value at `now` in the channel's decimal scale, as the frame's text. Each second's
// value is taken towards the start, so the step's SV itself is reached exactly at the end.
std::string RampValueText(const SetValueRamp& ramp, int32_t now);

// One command of a ramp: the first carries the step's flow state (CTRL_SV_FLOW_SET), the others
// the value alone (CTRL_SV_SET).
struct RampCommand {
  int16_t channel = 0;
  std::string value;
  bool first = false;
  std::string flow;
  bool last = false;  // the step's SV itself: the ramp is over once it went out
};

// The command the ramp has to send at `now`, nullopt when its rounded value is the one last sent.
// A line to be drawn again starts there from the SV in force, so the value never jumps.
std::optional<RampCommand> DueRampCommand(const Station& station, SetValueRamp& ramp, int32_t now);

// Sends the due command, if any, and keeps what went out; a ramp whose last command went out ends.
// Nullopt when nothing went out.
std::optional<RampCommand> SendRampCommand(Station& station, SetValueRamp& ramp, int32_t now);

// Logging stopped under a running ramp: when it goes on, it starts again from the SV in force.
void HoldRamp(SetValueRamp& ramp);

// "ramp 20 s to 50" on the first command, "ramp" on the others: what a line of kvx-ctl says. The
// value is the one the ramp ends on, the step's SV at the channel's scale.
std::string RampCommandNote(const SetValueRamp& ramp, const RampCommand& command);
