// SPDX-License-Identifier: MIT
#include "channel_view/control_panel.h"

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "values/value_formats.h"

namespace {

constexpr Rgb kFlowOnBack{60, 200, 100};
constexpr Rgb kFlowOnFore{160, 255, 200};
constexpr Rgb kFlowOffBack{230, 100, 100};
constexpr Rgb kFlowOffFore{255, 220, 220};
// Not constexpr: clang 14 cannot make a std::string at compile time.
const FlowSelectorLook kSelectorOn{"ON", {150, 230, 200}};
constexpr Rgb kSelectorOffBack{230, 150, 150};

}  // namespace

// ViewChannel counts from 1, so 1 gives index 0 and 8 gives 7, while 0 or 9 throws. The check sits
// here so that callers can index station.Channels with the result directly.
int16_t ViewedChannel(const Station& station) {
  const int16_t k = static_cast<int16_t>(station.ViewChannel - 1);
  if (k < 0 || k >= kChannelCount) throw SubscriptError();
  return k;
}

StatusLook ChannelStatus(const Station& station) {
  const ChannelState& channel = station.Channels[ViewedChannel(station)];
  StatusLook look;
  // PV, SV and full scale are formatted with the same channel scale, so the three boxes read
  // alike.
  look.texts[kStatusPV] = FormatScaled(channel.PV, channel.Scale);
  look.texts[kStatusSV] = FormatScaled(channel.SV, channel.Scale);
  look.texts[kStatusFullScale] = FormatScaled(channel.FullScale, channel.Scale);
  look.texts[kStatusSum] = FormatExponent(channel.Sum);
  look.texts[kStatusUnit] = UnitLabel(channel.UnitCode);
  look.texts[kStatusFlow] = channel.FlowOn ? "ON" : "OFF";
  look.flow_back = channel.FlowOn ? kFlowOnBack : kFlowOffBack;
  look.flow_fore = channel.FlowOn ? kFlowOnFore : kFlowOffFore;
  return look;
}

std::optional<std::string> SetValueWithinFullScale(const std::string& typed,
                                                   const std::string& full_scale_shown) {
  // The limit is the full scale as the box shows it, not the channel's stored value. With "100"
  // shown, a typed 120 comes back as 100, and a typed 100 stays because only a larger value is
  // replaced.
  const double full_scale = TextToNumber(full_scale_shown);
  if (full_scale < TextToNumber(typed)) return NumberText(full_scale);
  return std::nullopt;
}

FlowSelectorLook FlowSelectorAtLoad() {
  return kSelectorOn;
}

FlowSelectorLook ToggledFlowSelector(const std::string& caption) {
  // The button's caption is the selector's only state, and any text other than "ON" turns to "ON".
  if (caption == "ON") return {"OFF", kSelectorOffBack};
  return kSelectorOn;
}

bool FlowSelectorLocked(const ChannelViewState& state) {
  // The flow caption goes out with the set value, so a click while that waits could change what is
  // sent. A waiting unit request does not lock it.
  return state.SvSetPending || state.FsSetPending;
}

SettingRequest PendingSetting(const ChannelViewState& state) {
  // SendSetting clears only the flag of the request it sent, so a lower-ranked one would stay for
  // a later call.
  if (state.SvSetPending) return SettingRequest::SetValue;
  if (state.FsSetPending) return SettingRequest::FullScale;
  if (state.UnitSetPending) return SettingRequest::Unit;
  return SettingRequest::None;
}

void SendSetting(Station& station, ChannelViewState& state, SettingRequest request,
                 const SettingEntries& entries) {
  const int16_t channel = static_cast<int16_t>(station.ViewChannel - 1);
  switch (request) {
    case SettingRequest::SetValue:
      CTRL_SV_FLOW_SET(station, channel, entries.set_value, entries.flow);
      state.SvSetPending = false;
      break;
    case SettingRequest::FullScale:
      CTRL_FV_SET(station, channel, entries.full_scale);
      state.FsSetPending = false;
      break;
    case SettingRequest::Unit:
      CTRL_UNIT_SET(station, channel, entries.unit);
      state.UnitSetPending = false;
      break;
    // With nothing waiting, no command goes out and the flags stay as they are.
    case SettingRequest::None:
      break;
  }
}

// The flags outlive the window, so closing has to clear them explicitly.
void DropPendingSettings(ChannelViewState& state) {
  state.SvSetPending = false;
  state.FsSetPending = false;
  state.UnitSetPending = false;
}
