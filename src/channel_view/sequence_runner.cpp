// SPDX-License-Identifier: MIT
#include "channel_view/sequence_runner.h"

#include <algorithm>

#include "channel_view/control_panel.h"
#include "common/number_text.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {

// Runs the viewed channel's time sequence on the row texts themselves: the countdown is written
// back into HH, MM and SS, and the time left is read from them again on the next tick.
// Sequence_Refresh loads the rows from the station's program and records their full durations in
// state.StepDuration, which RunSequenceSecond needs to recognise a row's first second. When no
// armed row has time left the pass ends, and RearmSequence may reload the rows for another.
// StoreSequence and ClearProgram change the station and leave the rows alone.
constexpr Rgb kIdle{255, 255, 255};
constexpr Rgb kArmed{255, 255, 210};
constexpr Rgb kFinished{200, 200, 200};
constexpr FlowLook kFlowOn{{0, 50, 0}, {150, 230, 200}};
constexpr FlowLook kFlowOff{{50, 0, 0}, {230, 150, 150}};
constexpr FlowLook kNoFlow{{0, 0, 0}, {255, 255, 255}};

std::string& TextOf(SequenceRow& row, TimeBox box) {
  switch (box) {
    case TimeBox::Hours:
      return row.HH;
    case TimeBox::Minutes:
      return row.MM;
    case TimeBox::Seconds:
      break;
  }
  return row.SS;
}

// Writing a time box checks the row again, as typing does, when the text changes.
void WriteTime(SequenceRow& row, TimeBox box, const std::string& text) {
  std::string& shown = TextOf(row, box);
  // The comparison is by text, so writing "5" over "05" counts as a change and checks the row
  // again.
  if (shown == text) return;
  shown = text;
  if (row.state != RowState::Finished) RowCheck(row);
}

ChannelProgram& ProgramOf(Station& station) {
  return station.Programs[ViewedChannel(station)];
}

// A row's first second: its set value and flow state, or with a ramp the first command of the
// ramp; either cuts the ramp of the step before.
SendResult BeginRowCommand(Station& station, ChannelViewState& state, const SequenceRow& row,
                           int16_t channel, int32_t ramp_seconds, int32_t now) {
  if (ramp_seconds <= 0 || !RampCanRun(station, channel, row.SV)) {
    const SendResult result = CTRL_SV_FLOW_SET(station, channel, row.SV, row.FLOW);
    // Only a failed port keeps the earlier ramp active, because the row will then try again; any
    // other result ends that ramp.
    if (result != SendResult::PortFailed) state.Ramp.active = false;
    return result;
  }
  SetValueRamp ramp = BeginRamp(station, channel, row.SV, row.FLOW, ramp_seconds, now);
  // The new ramp is worked on as a local copy and stored only if its command or at least its flow
  // state went out. Otherwise state.Ramp still holds the earlier ramp and the row starts over at
  // the next tick.
  if (!SendRampCommand(station, ramp, now) && !ramp.flow_sent) return {SendResult::PortFailed, ""};
  state.Ramp = ramp;
  return {};
}

}  // namespace

Rgb RowBack(RowState state) {
  switch (state) {
    case RowState::Armed:
      return kArmed;
    case RowState::Finished:
      return kFinished;
    case RowState::Idle:
      break;
  }
  return kIdle;
}

FlowLook FlowBoxLook(const std::string& flow) {
  if (flow == "ON") return kFlowOn;
  if (flow == "OFF") return kFlowOff;
  return kNoFlow;
}

RepeatMode RepeatModeOf(int16_t repeat_mode) {
  return repeat_mode == 1 ? RepeatMode::Repeat : RepeatMode::Count;
}

int16_t RepeatModeAfterClick(const std::string& caption) {
  return caption == "Repeat" ? 2 : 1;
}

int64_t RowDuration(const SequenceRow& row) {
  const double seconds =
      TextToNumber(row.HH) * 3600 + TextToNumber(row.MM) * 60 + TextToNumber(row.SS);
  // A fraction can decide whether a row runs: 0.5 s rounds to 0 and leaves it idle, 1.5 s rounds
  // to 2.
  return static_cast<int64_t>(RoundHalfEven(seconds));
}

void RowCheck(SequenceRow& row) {
  row.state = RowDuration(row) <= 0 ? RowState::Idle : RowState::Armed;
}

void TypeTime(SequenceRow& row, TimeBox box, const std::string& text) {
  WriteTime(row, box, text);
}

void ToggleRowFlow(SequenceRow& row, const std::string& flow) {
  row.FLOW = row.FLOW == flow ? "" : flow;
  RowCheck(row);
}

void Sequence_Refresh(Station& station, ChannelViewState& state, SequenceRows& sequence) {
  const ChannelProgram& program = ProgramOf(station);
  for (int i = 0; i < kStepCount; ++i) {
    SequenceRow& row = sequence.rows[i];
    const SequenceStep& step = program[i];
    WriteTime(row, TimeBox::Hours, std::to_string(step.HH));
    WriteTime(row, TimeBox::Minutes, std::to_string(step.MM));
    WriteTime(row, TimeBox::Seconds, std::to_string(step.SS));
    row.SV = NumberText(step.SV);
    row.FLOW = step.FL;
    // Taken after all three time boxes are written, so it is the full duration of the step.
    state.StepDuration[i] = RowDuration(row);
  }
}

void RearmSequence(Station& station, ChannelViewState& state, SequenceRows& sequence) {
  Sequence_Refresh(station, state, sequence);
  for (SequenceRow& row : sequence.rows) {
    // The state is set directly because WriteTime skips the check for finished rows, which would
    // otherwise stay finished.
    row.state = RowDuration(row) >= 1 ? RowState::Armed : RowState::Idle;
    row.enabled = true;
  }
}

bool SequenceWaiting(const SequenceRows& sequence) {
  return std::any_of(sequence.rows.begin(), sequence.rows.end(),
                     [](const SequenceRow& row) { return row.state == RowState::Armed; });
}

void RunSequenceSecond(Station& station, ChannelViewState& state, SequenceRows& sequence) {
  const int16_t channel = ViewedChannel(station);
  // The ramp clock advances on each call, also when no row is armed or the command fails.
  const int32_t now = ++state.RampClock;
  for (int i = 0; i < kStepCount; ++i) {
    SequenceRow& row = sequence.rows[i];
    if (row.state != RowState::Armed) continue;
    state.PassOver = false;
    const int64_t t = RowDuration(row);
    // A time equal to the recorded duration marks the first second. A 90 s row sends its command
    // at 90 and is left at 89, so the next tick only moves the ramp.
    if (t == state.StepDuration[i]) {
      if (BeginRowCommand(station, state, row, channel, station.Ramps[channel][i], now) ==
          SendResult::PortFailed) {
        // Leaving before the countdown keeps t equal to StepDuration, which makes the next tick a
        // first second again.
        return;
      }
    } else {
      SendRampCommand(station, state.Ramp, now);
    }
    if (t == 1) {
      WriteTime(row, TimeBox::Seconds, "0");
      // Set after the write above, whose RowCheck has just turned the row idle at a duration of 0.
      row.state = RowState::Finished;
      row.enabled = false;
      return;
    }
    if (t > 1) {
      const int64_t left = t - 1;
      // The three writes belong together, since each changed text checks the row. Going from 60 to
      // 59 s, writing minutes "0" makes the row idle for a moment, and writing seconds "59" arms
      // it again.
      WriteTime(row, TimeBox::Hours, std::to_string(left / 3600));
      WriteTime(row, TimeBox::Minutes, std::to_string(left % 3600 / 60));
      WriteTime(row, TimeBox::Seconds, std::to_string(left % 60));
      return;
    }
  }
  // No row with time left: the pass is over, and a ramp goes on to its end. What ends a pass is
  // done once: what is set for the next run while the ramp runs on starts no pass by itself.
  SendRampCommand(station, state.Ramp, now);
  if (state.PassOver) return;
  state.PassOver = true;
  if (RepeatModeOf(station.REPEATMO) == RepeatMode::Repeat) {
    RearmSequence(station, state, sequence);
    return;
  }
  // The count includes the pass just finished: "3" becomes "2" and the rows are armed again, while
  // "1" becomes "0" and the sequence stops. A count of 0 is left as it is.
  const double passes = TextToNumber(sequence.repeat);
  if (passes > 0) sequence.repeat = NumberText(passes - 1);
  if (TextToNumber(sequence.repeat) > 0) RearmSequence(station, state, sequence);
}

void StoreSequence(Station& station, const SequenceRows& sequence) {
  // The steps are filled in a copy, and the pass count is converted before the copy is assigned,
  // because ToInt16 throws beyond 32767. An overflow in the last row therefore leaves the first
  // rows' stored steps untouched.
  ChannelProgram program = ProgramOf(station);
  for (int i = 0; i < kStepCount; ++i) {
    const SequenceRow& row = sequence.rows[i];
    SequenceStep& step = program[i];
    step.HH = ToInt16(TextToNumber(row.HH));
    step.MM = ToInt16(TextToNumber(row.MM));
    step.SS = ToInt16(TextToNumber(row.SS));
    step.SV = TextToNumber(row.SV);
    step.FL = row.FLOW;
  }
  const int16_t passes = ToInt16(TextToNumber(sequence.repeat));
  ProgramOf(station) = program;
  station.REPEATNO = passes;
}

void ClearProgram(Station& station) {
  for (SequenceStep& step : ProgramOf(station)) {
    step.HH = 0;
    step.MM = 0;
    step.SS = 0;
    step.SV = 0;
    step.FL.clear();
  }
}
