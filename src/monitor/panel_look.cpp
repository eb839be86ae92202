// SPDX-License-Identifier: MIT
#include "monitor/panel_look.h"

#include "values/value_formats.h"

namespace {

constexpr Rgb kPresentBox{70, 70, 70};
constexpr Rgb kEditedBox{0, 0, 150};
constexpr Rgb kAbsentBox{220, 220, 220};
constexpr Rgb kPanelBack{230, 230, 230};

// Relies on the PanelLook defaults: buttons stay disabled, the totalizer stays hidden, and the
// empty optionals leave pictures, background and unit alone. The boxes do get a string instead of
// nullopt, so their old text is replaced.
PanelLook AbsentLook() {
  PanelLook look;
  for (auto& box : look.boxes) box = {kAbsentBox, false, std::string()};
  look.sum_label = {150, 150, 150};
  look.sum_time_label = {150, 150, 150};
  return look;
}

}  // namespace

PanelLook MonitorPanelLook(const ChannelState& channel, bool sum_running, int edit_mode) {
  if (!channel.Present) return AbsentLook();

  PanelLook look;
  look.present = true;
  look.flow_label_enabled = true;
  look.panel_back = kPanelBack;
  look.totalizer_visible = true;
  look.reset_enabled = true;
  // Exactly one of play and stop is enabled. Look 0 is the enabled picture and 1 the disabled one,
  // so a running totalizer pairs play 1 with stop 0.
  if (sum_running) {
    look.sum_label = {0, 255, 0};
    look.sum_time_label = {255, 0, 0};
    look.play_look = 1;
    look.stop_look = 0;
    look.stop_enabled = true;
  } else {
    look.sum_label = {80, 80, 80};
    look.sum_time_label = {100, 100, 100};
    look.play_look = 0;
    look.stop_look = 1;
    look.play_enabled = true;
  }

  const std::string pv = FormatScaled(channel.PV, channel.Scale);
  const std::string sv = FormatScaled(channel.SV, channel.Scale);
  const std::string fs = FormatScaled(channel.FullScale, channel.Scale);
  look.boxes[kBoxPV] = {kPresentBox, true, pv};
  // Returning nullopt keeps a refresh from overwriting what the operator is typing; the other
  // boxes still follow the table.
  look.boxes[kBoxSV] = edit_mode == 1 ? ValueBoxLook{kEditedBox, true, std::nullopt}
                                      : ValueBoxLook{kPresentBox, true, sv};
  look.boxes[kBoxFV] = edit_mode == 2 ? ValueBoxLook{kEditedBox, true, std::nullopt}
                                      : ValueBoxLook{kPresentBox, true, fs};
  look.boxes[kBoxSUM] = {kPresentBox, true, FormatExponent(channel.Sum)};
  look.unit = UnitLabel(channel.UnitCode);
  return look;
}
