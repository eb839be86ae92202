// SPDX-License-Identifier: MIT
#include "alarms/alarm_evaluation.h"

#include <cmath>

namespace {

// Turns channel readings into alarm starts and ends. EvaluateAlarms compares AlarmCondition with
// the stored state of each channel and rule, and flips that state once the disagreement has lasted
// the rule's hold. The board carries everything between reports; the text, count, panel and tone
// functions only read it, while AcknowledgeAlarms marks it.
constexpr const char* kShortNames[kAlarmRuleCount] = {"DEVIATION", "NO FLOW", "UNASKED FLOW",
                                                      "TOTAL"};

}  // namespace

const char* AlarmShortName(int rule) {
  return rule >= 0 && rule < kAlarmRuleCount ? kShortNames[rule] : "";
}

bool AlarmCondition(const AlarmRule& rule, int rule_index, const ChannelState& ch) {
  if (!ch.Present) return false;
  if (rule_index == kTotalAlarm) return ch.Sum > rule.Level;
  if (!(ch.FullScale > 0)) return false;
  // Level is a percentage here: 5 with a full scale of 200 gives a band of 10.
  const double band = rule.Level / 100 * ch.FullScale;
  switch (rule_index) {
    case kDeviationAlarm:
      return ch.FlowOn && std::abs(ch.PV - ch.SV) > band;
    case kNoFlowAlarm:
      // A setpoint inside the band cannot raise this: with a band of 10, SV 8 and PV 0 stay quiet.
      return ch.FlowOn && ch.SV > band && ch.PV < band;
    case kUnaskedFlowAlarm:
      return (!ch.FlowOn || ch.SV == 0) && ch.PV > band;
    default:
      return false;
  }
}

std::vector<AlarmChange> EvaluateAlarms(AlarmBoard& board, const ChannelTable& channels,
                                        int64_t now, bool fresh) {
  std::vector<AlarmChange> changes;
  for (int c = 0; c < kChannelCount; ++c) {
    for (int r = 0; r < kAlarmRuleCount; ++r) {
      const AlarmRule& rule = board.Rules[c][r];
      AlarmState& state = board.States[c][r];
      if (!rule.On) {
        // The end must be recorded before the reset below wipes Active.
        if (state.Active) changes.push_back({c, r, false});
        state = {};
        continue;
      }
      if (!fresh) continue;
      // One fresh report that agrees with the state cancels a pending change, so the hold needs
      // unbroken disagreement.
      if (AlarmCondition(rule, r, channels[c]) == state.Active) {
        state.Changing = false;
        continue;
      }
      // A local clock set back (the end of summer time) would hold the change for as long again;
      // the hold is counted afresh instead.
      if (!state.Changing || now < state.Since) {
        state.Changing = true;
        state.Since = now;
      }
      // Starts and ends both wait: with Since 100 and a hold of 5, 104 is too early and 105 flips.
      if (now - state.Since < rule.HoldSeconds) continue;
      // Both initializers read the old Active before the assignment; Acknowledged returns to its
      // default.
      state = {.Active = !state.Active, .Started = state.Active ? 0 : now};
      changes.push_back({c, r, state.Active});
    }
  }
  return changes;
}

std::string AlarmEventText(const AlarmChange& change) {
  return std::string(change.started ? "alarm start CH" : "alarm end CH") +
         std::to_string(change.channel + 1) + " " + AlarmShortName(change.rule);
}

int ActiveAlarmCount(const AlarmBoard& board) {
  int count = 0;
  for (const ChannelAlarmStates& channel : board.States) {
    for (const AlarmState& state : channel) count += state.Active;
  }
  return count;
}

std::string AlarmStatusText(const AlarmBoard& board) {
  const int count = ActiveAlarmCount(board);
  if (count == 0) return {};
  return std::to_string(count) + (count == 1 ? " alarm active" : " alarms active");
}

int ShownAlarm(const ChannelAlarmStates& states) {
  for (int r = 0; r < kAlarmRuleCount; ++r) {
    if (states[r].Active) return r;
  }
  return kAlarmRuleCount;
}

void AcknowledgeAlarms(AlarmBoard& board, int channel) {
  // Inactive rules get false, so acknowledging never silences a later alarm in advance.
  for (AlarmState& state : board.States[channel]) state.Acknowledged = state.Active;
}

bool AlarmCallsForTone(const AlarmBoard& board) {
  if (!board.Tone) return false;
  for (const ChannelAlarmStates& channel : board.States) {
    for (const AlarmState& state : channel) {
      if (state.Active && !state.Acknowledged) return true;
    }
  }
  return false;
}
