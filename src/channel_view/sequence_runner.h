// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "channel_view/channel_view_state.h"
#include "station/program_table.h"
#include "station/rgb.h"

struct Station;

// The single channel view's 20-step time sequence as the rows hold it: each row's texts as shown
// and typed, and its state. The window shows the state by colour; nothing reads it back from one.

enum class RowState { Idle, Armed, Finished };

struct SequenceRow {
  std::string HH, MM, SS, SV, FLOW;
  RowState state = RowState::Idle;
  bool enabled = true;  // a finished row's boxes take no typing until the rows are armed again
};

struct SequenceRows {
  std::array<SequenceRow, kStepCount> rows;
  std::string repeat;  // the passes still to run in "Count" mode
};

// How a row shows its state on its four boxes and their frames: white idle, pale yellow armed,
// grey finished.
Rgb RowBack(RowState state);

// How the flow box shows "ON", "OFF" or nothing.
struct FlowLook {
  Rgb fore;
  Rgb back;
};
FlowLook FlowBoxLook(const std::string& flow);

// REPEATMO 1 repeats the program endlessly; any other value counts the passes.
enum class RepeatMode { Repeat, Count };
RepeatMode RepeatModeOf(int16_t repeat_mode);
// The stored mode after a click on the repeat button showing `caption`.
int16_t RepeatModeAfterClick(const std::string& caption);

// h x 3600 + m x 60 + s of the row's time boxes, to the nearest second (halves to even).
int64_t RowDuration(const SequenceRow& row);

// Idle for a duration of 0 or less, armed otherwise; whether the boxes take typing stays.
void RowCheck(SequenceRow& row);

enum class TimeBox { Hours, Minutes, Seconds };
// The operator typed into a time box: a row that has not run out yet is checked again, so typing
// a duration into an idle row arms it, also while the program runs.
void TypeTime(SequenceRow& row, TimeBox box, const std::string& text);

// "On" or "Off" of a row: sets that flow state, or clears it when the row already has it, then
// checks the row whatever its state.
void ToggleRowFlow(SequenceRow& row, const std::string& flow);

// Fills the rows from the viewed channel's program and records each row's duration. A row whose
// time changes is checked again unless it has run out.
void Sequence_Refresh(Station& station, ChannelViewState& state, SequenceRows& sequence);

// The rows reloaded and every row with a duration of a second or more armed, all taking typing.
void RearmSequence(Station& station, ChannelViewState& state, SequenceRows& sequence);

// A row is armed: the sequence has a step left to run.
bool SequenceWaiting(const SequenceRows& sequence);

// One second of the program, in the receive tick: the first armed row with time left sends its set
// value and flow in its first second, counts down and runs out; when no row is left the pass is
// over and, as the repeat mode says, the rows are armed again. A first second whose command the
// port did not take is not counted: the row tries again at the next tick. A row with a ramp
// (Station::Ramps) begins it in its first second instead of jumping; every other second moves the
// ramp under way on, until it ends or the next row's first second cuts it. A ramp running on after
// the last pass only moves: the pass count or repeat mode set meanwhile waits for the next run.
void RunSequenceSecond(Station& station, ChannelViewState& state, SequenceRows& sequence);

// "Save": the rows as they read now become the viewed channel's program and the count REPEATNO.
// A value a step cannot hold raises Overflow and changes nothing.
void StoreSequence(Station& station, const SequenceRows& sequence);

// "Clear": the viewed channel's 20 steps back to zero with no flow state; loop marks stay.
void ClearProgram(Station& station);
