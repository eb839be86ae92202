// SPDX-License-Identifier: MIT
#include "monitor/panel_lamps.h"

namespace {

struct LampColours {
  Rgb on;
  Rgb off;
  Rgb outline;
};

constexpr LampColours kLayoutColours{{0, 255, 0}, {255, 0, 0}, {0, 0, 0}};
constexpr LampColours kRefreshColours{{0, 220, 100}, {220, 0, 100}, {255, 255, 255}};
constexpr Rgb kAbsent{150, 150, 150};

}  // namespace

void DrawPanelLamps(Canvas& panel, LampLook look, int16_t model, const ChannelState& channel,
                    const MonitorPanelLayout& layout) {
  const LampColours& colours = look == LampLook::Layout ? kLayoutColours : kRefreshColours;
  // Refresh never tests Present, so a caller using that look must pass a present channel; an
  // absent one would get the on or off colour.
  auto fill = [&](bool on) {
    if (look == LampLook::Layout && !channel.Present) return kAbsent;
    return on ? colours.on : colours.off;
  };
  auto lamp = [&](LampPoint centre, Rgb colour) {
    panel.FilledCircle(centre.x, centre.y, kLampRadius, colour, colours.outline);
  };
  if (model == 1) {
    // Passing false still goes through fill, so this lamp takes the off colour of the look, or the
    // grey when the Layout look draws an absent channel.
    lamp(UpperLampCentre(layout.Label_LED1), fill(false));  // REMOTE shows no channel state
    lamp(UpperLampCentre(layout.Label_LED2), fill(channel.RelayOn));
    lamp(UpperLampCentre(layout.Label_LED3), fill(channel.SafeOn));
  }
  lamp(FlowLampCentre(layout.Label_LED4), fill(channel.FlowOn));
}
