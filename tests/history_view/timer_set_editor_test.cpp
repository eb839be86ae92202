// SPDX-License-Identifier: MIT
#include "history_view/timer_set_editor.h"

#include <gtest/gtest.h>

#include "history_view/view_scale.h"

namespace {

// Exercises the timer set editor and the view scale buttons through plain function calls, without
// a window. Typed text goes through two stages: SetStepField writes each change into the step at
// once, and a later call, LimitedTimeText or ClampedSetValueText, gives the limited text to show
// in the box. Text too large to store leaves the step's old value standing until that second
// stage. Several tests are tables whose rows pair an input with its expected result.
TEST(TimerSetEditor, TimeBoxesAreLimitedAndRewrittenAtEachKeyRelease) {
  const struct {
    const char* typed;
    int limit;
    const char* want;
  } cases[] = {{"75", kMinuteLimit, "59"}, {"59", kMinuteLimit, "59"}, {"07", kMinuteLimit, "7"},
               {"", kMinuteLimit, "0"},    {"x", kMinuteLimit, "0"},   {"2.5", kHourLimit, "2.5"},
               {"999", kHourLimit, "999"}, {"9e9", kHourLimit, "999"}, {"-5", kHourLimit, "-5"},
               {"1e2", kHourLimit, "100"}};
  for (const auto& c : cases) EXPECT_EQ(LimitedTimeText(c.typed, c.limit), c.want) << c.typed;
}

TEST(TimerSetEditor, EachChangeGoesStraightIntoTheStep) {
  const struct {
    StepField field;
    const char* text;
    int16_t hh, ss;
    double sv;
  } cases[] = {
      {StepField::HH, "2.5", 2, 7, 3},  // halves to the even neighbour
      {StepField::HH, "1.5", 2, 7, 3},  //
      {StepField::HH, "abc", 0, 7, 3},  // no number
      {StepField::HH, "9e9", 4, 7, 3},  // beyond 16 bits: kept until the key release limits it
      {StepField::SS, "59", 4, 59, 3},  //
      {StepField::SV, "12.5", 4, 7, 12.5},
      {StepField::SV, "9e999", 4, 7, 3},  // beyond a double: kept until the focus leaves
  };
  for (const auto& c : cases) {
    // Each row starts from a fresh 4:00:07 step with SV 3, so a refused text shows as the old
    // value: "9e9" leaves HH at 4. Text that is no number is not refused, but gives 0.
    SequenceStep step{.HH = 4, .MM = 0, .SS = 7, .SV = 3, .FL = "", .LO = false};
    SetStepField(step, c.field, c.text);
    EXPECT_EQ(step.HH, c.hh) << c.text;
    EXPECT_EQ(step.SS, c.ss) << c.text;
    EXPECT_EQ(step.SV, c.sv) << c.text;
  }
}

// Only the upper side is limited: with full scale 0, "5" becomes "0" while "-5" stays. "9e999"
// fits no double, yet still ends at the full scale.
TEST(TimerSetEditor, SetValueIsClampedToTheFullScaleWhenTheFocusLeaves) {
  const struct {
    const char* typed;
    double full_scale;
    const char* want;
  } cases[] = {{"600", 500, "500"}, {"500", 500, "500"},   {"12.50", 500, "12.5"}, {"5", 0, "0"},
               {"-5", 0, "-5"},     {"9e999", 2.5, "2.5"}, {"", 100, "0"}};
  for (const auto& c : cases) {
    EXPECT_EQ(ClampedSetValueText(c.typed, c.full_scale), c.want) << c.typed;
  }
}

TEST(TimerSetEditor, FlowTogglesAndTheirColours) {
  EXPECT_EQ(FlowTextAfterOn(""), "ON");
  EXPECT_EQ(FlowTextAfterOn("OFF"), "ON");
  EXPECT_EQ(FlowTextAfterOn("ON"), "");
  EXPECT_EQ(FlowTextAfterOff("ON"), "OFF");
  EXPECT_EQ(FlowTextAfterOff("OFF"), "");
  EXPECT_EQ(FlowTextColours("ON").fore, (Rgb{0, 0, 255}));
  EXPECT_EQ(FlowTextColours("OFF").fore, (Rgb{255, 0, 0}));
  EXPECT_EQ(FlowTextColours("OFF").back, (Rgb{200, 200, 200}));
  EXPECT_EQ(FlowTextColours("ON=X").fore, (Rgb{50, 150, 50}));
  EXPECT_EQ(FlowTextColours("").back, (Rgb{255, 255, 255}));
}

// Setting a mark clears those on the other rows, so 2 and 9 go when 4 is set; toggling the marked
// row again leaves none.
TEST(TimerSetEditor, AChannelKeepsAtMostOneLoopMark) {
  ChannelProgram program{};
  program[2].LO = true;  // a file may bring several
  program[9].LO = true;
  ToggleLoopMark(program, 4);
  ToggleLoopMark(program, 7);
  for (int r = 0; r < kStepCount; ++r) EXPECT_EQ(program[r].LO, r == 7) << r;
  ToggleLoopMark(program, 7);
  for (const SequenceStep& step : program) EXPECT_FALSE(step.LO);
}

TEST(TimerSetEditor, ClearAndTitle) {
  ChannelProgram program{};
  program[19] = {.HH = 1, .MM = 2, .SS = 3, .SV = 4.5, .FL = "ON", .LO = true};
  ClearChannelProgram(program);
  EXPECT_EQ(program, ChannelProgram{});
  EXPECT_EQ(TimerSetTitle(2), "Ch-3  Timer Set");
  const StepTexts texts = TextsOfStep({.HH = 0, .MM = 1, .SS = 30, .SV = 12.5, .FL = "ON"});
  EXPECT_EQ(texts.MM, "1");
  EXPECT_EQ(texts.SV, "12.5");
}

TEST(ViewScale, SixButtonsAndAnyOtherValueBecomes5000) {
  const struct {
    int16_t view_x;
    int button;
    int16_t after;
  } cases[] = {{5000, 0, 5000}, {2500, 1, 2500}, {1000, 2, 1000}, {500, 3, 500},  {100, 4, 100},
               {50, 5, 50},     {0, 0, 5000},    {-50, 0, 5000},  {3000, 0, 5000}};
  for (const auto& c : cases) {
    int16_t view_x = c.view_x;
    // The call also corrects its argument: 3000 matches no button, so it selects button 0 and
    // view_x becomes 5000.
    EXPECT_EQ(SelectScaleButton(view_x), c.button) << c.view_x;
    EXPECT_EQ(view_x, c.after);
    EXPECT_EQ(ViewXOfScaleButton(c.button), c.after);
  }
}

}  // namespace
