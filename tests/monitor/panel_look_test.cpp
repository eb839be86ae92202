// SPDX-License-Identifier: MIT
#include "monitor/panel_look.h"

#include <gtest/gtest.h>

namespace {

// Checks how MonitorPanelLook turns a channel's state, the totalizer's running flag and an edit
// mode into box texts, colours and enabled flags. PresentChannel() supplies the readings, and the
// tests then vary the running flag or the edit mode, or clear Present. Optional fields left
// without a value are part of the result: they are expected for the text under edit, and for the
// panel colour, unit and button looks of an absent channel.
ChannelState PresentChannel() {
  return {.Present = true,
          .FlowOn = true,
          .SafeOn = true,
          .UnitCode = 1,
          .RelayOn = false,
          .FullScale = 100,
          .SV = 12.34,
          .Scale = 100,
          .PV = 5.678,
          .Sum = 123456789};
}

constexpr Rgb kDark{70, 70, 70};

}  // namespace

TEST(PanelLook, PresentChannelShowsItsValuesAndTotalizerState) {
  for (bool running : {false, true}) {
    SCOPED_TRACE(running);
    PanelLook look = MonitorPanelLook(PresentChannel(), running, 0);
    EXPECT_TRUE(look.present);
    // Values are rounded to two decimals, 5.678 to 5.68, while the sum is written in scientific
    // form with three: 123456789 gives 1.235 e+8.
    EXPECT_EQ(look.boxes[kBoxPV].text, "5.68");
    EXPECT_EQ(look.boxes[kBoxSV].text, "12.34");
    EXPECT_EQ(look.boxes[kBoxFV].text, "100.00");
    EXPECT_EQ(look.boxes[kBoxSUM].text, "1.235 e+8");
    for (const auto& box : look.boxes) {
      EXPECT_EQ(box.back, kDark);
      EXPECT_TRUE(box.enabled);
    }
    EXPECT_EQ(look.unit, "[slpm]");
    EXPECT_EQ(look.panel_back, (Rgb{230, 230, 230}));
    EXPECT_TRUE(look.flow_label_enabled);
    EXPECT_TRUE(look.totalizer_visible);
    EXPECT_TRUE(look.reset_enabled);
    EXPECT_EQ(look.play_enabled, !running);
    EXPECT_EQ(look.stop_enabled, running);
    EXPECT_EQ(look.play_look, running ? 1 : 0);
    EXPECT_EQ(look.stop_look, running ? 0 : 1);
    EXPECT_EQ(look.sum_label, running ? (Rgb{0, 255, 0}) : (Rgb{80, 80, 80}));
    EXPECT_EQ(look.sum_time_label, running ? (Rgb{255, 0, 0}) : (Rgb{100, 100, 100}));
  }
}

TEST(PanelLook, TheBoxUnderEditKeepsItsTextAndTurnsDarkBlue) {
  struct Case {
    int edit_mode;
    ValueBox edited;
  } cases[] = {{1, kBoxSV}, {2, kBoxFV}};
  for (const auto& c : cases) {
    PanelLook look = MonitorPanelLook(PresentChannel(), false, c.edit_mode);
    // The box constants double as indexes into boxes, so this loop relies on them running
    // consecutively from kBoxPV to kBoxSUM.
    for (int b = kBoxPV; b <= kBoxSUM; ++b) {
      if (b == c.edited) {
        EXPECT_EQ(look.boxes[b].back, (Rgb{0, 0, 150}));
        EXPECT_FALSE(look.boxes[b].text.has_value());
      } else {
        EXPECT_EQ(look.boxes[b].back, kDark);
        EXPECT_TRUE(look.boxes[b].text.has_value());
      }
    }
  }
}

TEST(PanelLook, AbsentChannelIsGreyEmptyAndKeepsPanelUnitAndPictures) {
  ChannelState gone = PresentChannel();
  gone.Present = false;
  // The totalizer is running and SV is under edit, yet stop must be disabled and SV must be grey
  // with a text value, so absence takes precedence over both.
  PanelLook look = MonitorPanelLook(gone, true, 1);
  EXPECT_FALSE(look.present);
  for (const auto& box : look.boxes) {
    EXPECT_EQ(box.back, (Rgb{220, 220, 220}));
    EXPECT_FALSE(box.enabled);
    EXPECT_EQ(box.text, "");
  }
  EXPECT_FALSE(look.totalizer_visible);
  EXPECT_FALSE(look.play_enabled || look.stop_enabled || look.reset_enabled);
  EXPECT_FALSE(look.flow_label_enabled);
  EXPECT_EQ(look.sum_label, (Rgb{150, 150, 150}));
  EXPECT_EQ(look.sum_time_label, (Rgb{150, 150, 150}));
  EXPECT_FALSE(look.panel_back.has_value());
  EXPECT_FALSE(look.unit.has_value());
  EXPECT_FALSE(look.play_look.has_value());
  EXPECT_FALSE(look.stop_look.has_value());
}
