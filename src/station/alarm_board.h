// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>

#include "station/channel_table.h"

// The alarm rules of each channel, from Alarms.Set, and where each stands: the station's record of
// them that the evaluation writes and every window reads.
enum AlarmRuleIndex : int {
  kDeviationAlarm,    // |PV - SV| above Level % of full scale while flow is on
  kNoFlowAlarm,       // PV below Level % of full scale while SV is above it and flow is on
  kUnaskedFlowAlarm,  // PV above Level % of full scale while flow is off or SV is 0
  kTotalAlarm,        // the totalizer above Level (in the controller's total units)
  kAlarmRuleCount
};

// A day is the longest hold an overnight run needs.
inline constexpr int32_t kMaxAlarmHoldSeconds = 86400;

struct AlarmRule {
  bool On = false;
  double Level = 5;
  int32_t HoldSeconds = 10;
};

// Active from the report where the condition had held for the hold time, until the report where it
// had been gone as long. `Since` is the first report, in clock seconds, that disagreed with Active
// (none while `Changing` is false). `Started` is the report, in clock seconds, where the alarm
// became active.
struct AlarmState {
  bool Active = false;
  bool Acknowledged = false;
  bool Changing = false;
  int64_t Since = 0;
  int64_t Started = 0;
};

using ChannelAlarmRules = std::array<AlarmRule, kAlarmRuleCount>;
using ChannelAlarmStates = std::array<AlarmState, kAlarmRuleCount>;

struct AlarmBoard {
  std::array<ChannelAlarmRules, kChannelCount> Rules = DefaultRules();
  std::array<ChannelAlarmStates, kChannelCount> States{};
  // A repeating tone while an active alarm is not acknowledged.
  bool Tone = false;

  static std::array<ChannelAlarmRules, kChannelCount> DefaultRules() {
    std::array<ChannelAlarmRules, kChannelCount> rules{};
    // A total has no sensible level of its own: the operator gives it.
    for (ChannelAlarmRules& channel : rules) channel[kTotalAlarm].Level = 0;
    return rules;
  }
};
