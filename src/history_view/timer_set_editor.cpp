// SPDX-License-Identifier: MIT
#include "history_view/timer_set_editor.h"

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "values/edit_limits.h"

namespace {

// Holds the rules that turn a row's texts into step fields and back. A change goes into the step
// through SetStepField, and the limit functions return a corrected text for the box. The flow and
// loop-mark functions work as toggles: a second click on the same choice takes it away.
constexpr Rgb kTextOn{0, 0, 255};
constexpr Rgb kTextOff{255, 0, 0};
constexpr Rgb kTextOther{50, 150, 50};
constexpr Rgb kBackSet{200, 200, 200};
constexpr Rgb kBackOther{255, 255, 255};

// SS is the default branch; SetStepField deals with SV before it gets here.
int16_t& TimeField(SequenceStep& step, StepField field) {
  switch (field) {
    case StepField::HH:
      return step.HH;
    case StepField::MM:
      return step.MM;
    default:
      return step.SS;
  }
}

}  // namespace

StepTexts TextsOfStep(const SequenceStep& step) {
  return {std::to_string(step.HH), std::to_string(step.MM), std::to_string(step.SS),
          NumberText(step.SV), step.FL};
}

void SetStepField(SequenceStep& step, StepField field, const std::string& text) {
  try {
    if (field == StepField::SV) {
      step.SV = TextToNumber(text);
    } else {
      // 2.5 is stored as 2 and 3.5 as 4. A throw comes before the assignment, so the old value
      // stays.
      TimeField(step, field) = ToInt16(RoundHalfEven(TextToNumber(text)));
    }
  } catch (const RunTimeError&) {
    // Out of the field's range: the text is limited next, and the field follows it then.
  }
}

std::string LimitedTimeText(const std::string& text, int limit) {
  // With a limit of 59, "75" gives "59" while "59" stays.
  if (TypedNumber(text) > limit) return std::to_string(limit);
  return NumberText(TypedNumber(text));
}

std::string ClampedSetValueText(const std::string& text, double full_scale) {
  if (TypedNumber(text) > full_scale) return NumberText(full_scale);
  return NumberText(TypedNumber(text));
}

std::string FlowTextAfterOn(const std::string& flow) {
  return flow != "ON" ? "ON" : "";
}

std::string FlowTextAfterOff(const std::string& flow) {
  return flow != "OFF" ? "OFF" : "";
}

TextColours FlowTextColours(const std::string& flow) {
  if (flow == "ON") return {kTextOn, kBackSet};
  if (flow == "OFF") return {kTextOff, kBackSet};
  return {kTextOther, kBackOther};
}

void ToggleLoopMark(ChannelProgram& program, int row) {
  // Read before the loop clears it; otherwise a second click would set the mark again.
  const bool mark = !program.at(static_cast<std::size_t>(row)).LO;
  for (SequenceStep& step : program) step.LO = false;
  program[static_cast<std::size_t>(row)].LO = mark;
}

void ClearChannelProgram(ChannelProgram& program) {
  program.fill(SequenceStep{});
}

std::string TimerSetTitle(int16_t channel) {
  return "Ch-" + std::to_string(channel + 1) + "  Timer Set";
}
