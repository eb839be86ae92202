// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>

#include "station/program_table.h"
#include "station/rgb.h"

// The rules of the history view's timer-set editor: one row per program step, every edit going
// straight into the program.

enum class StepField { HH, MM, SS, SV };

inline constexpr int kHourLimit = 999;
inline constexpr int kMinuteLimit = 59;  // minutes and seconds

// The texts a row shows for a step when the panel opens.
struct StepTexts {
  std::string HH, MM, SS, SV, FL;
};
StepTexts TextsOfStep(const SequenceStep& step);

// A change of a row's box: the step's field follows the text, times to the nearest integer
// (halves to even), 0 for a text without a number. A number the field cannot hold leaves the field
// as it was; the key release or the focus rule then brings the text within bounds.
void SetStepField(SequenceStep& step, StepField field, const std::string& text);

// The text of a time box after a key release: above `limit` it becomes the limit, then the general
// number text of its number ("07" becomes "7", an empty text "0").
std::string LimitedTimeText(const std::string& text, int limit);

// The text of an SV box when it loses the focus: above the channel's full scale it becomes that
// full scale, then the general number text of its number.
std::string ClampedSetValueText(const std::string& text, double full_scale);

// The flow text after a click on "On": "ON", or empty when it was "ON".
std::string FlowTextAfterOn(const std::string& flow);
// The flow text after a click on "Off": "OFF", or empty when it was "OFF". The row's SV becomes 0
// when the flow becomes "OFF".
std::string FlowTextAfterOff(const std::string& flow);

struct TextColours {
  Rgb fore;
  Rgb back;
};
// "ON" blue and "OFF" red on grey; anything else green on white.
TextColours FlowTextColours(const std::string& flow);

// Toggles the loop mark of `row` and clears every other, so a channel keeps at most one.
void ToggleLoopMark(ChannelProgram& program, int row);

// Every step back to 0:00:00, SV 0, no flow, no loop mark.
void ClearChannelProgram(ChannelProgram& program);

// "Ch-3  Timer Set" for channel index 2.
std::string TimerSetTitle(int16_t channel);
