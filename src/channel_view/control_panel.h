// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "channel_view/channel_view_state.h"
#include "station/rgb.h"

struct Station;

// The single channel view's control panel: what its status boxes show, how a set value is held to
// the full scale, the flow selector and the setting requests that wait for a receive tick.

// The viewed channel's index, ViewChannel - 1; a subscript error outside 0 to 7.
int16_t ViewedChannel(const Station& station);

enum StatusBox { kStatusPV, kStatusSV, kStatusFullScale, kStatusFlow, kStatusUnit, kStatusSum };

struct StatusLook {
  std::array<std::string, 6> texts;  // indexed by StatusBox
  Rgb flow_back;
  Rgb flow_fore;
};

// The six status boxes of the viewed channel. Raises a subscript error for a ViewChannel outside 1
// to 8.
StatusLook ChannelStatus(const Station& station);

// A typed set value above the shown full scale becomes that full scale as a plain number; nothing
// when the typed value may stay. A number beyond a double raises Overflow.
std::optional<std::string> SetValueWithinFullScale(const std::string& typed,
                                                   const std::string& full_scale_shown);

// The flow selector sent with the next set value.
struct FlowSelectorLook {
  std::string caption;
  Rgb back;
};
FlowSelectorLook FlowSelectorAtLoad();
FlowSelectorLook ToggledFlowSelector(const std::string& caption);
// The selector takes no clicks while a set value or full scale request waits.
bool FlowSelectorLocked(const ChannelViewState& state);

enum class SettingRequest { None, SetValue, FullScale, Unit };

// The entries a waiting request is sent with, as the operator left them.
struct SettingEntries {
  std::string set_value;
  std::string flow;  // the selector's caption
  std::string full_scale;
  int16_t unit = 0;  // the selected entry
};

// The request the next receive tick sends: set value first, then full scale, then unit.
SettingRequest PendingSetting(const ChannelViewState& state);

// Sends the waiting request for the viewed channel and clears its flag. A refused or failed send
// clears it as well; the command reports why.
void SendSetting(Station& station, ChannelViewState& state, SettingRequest request,
                 const SettingEntries& entries);

// A closed view drops a waiting request: sent at the next opening, it would go out with entries
// reloaded from the channel and the selector back at "ON".
void DropPendingSettings(ChannelViewState& state);
