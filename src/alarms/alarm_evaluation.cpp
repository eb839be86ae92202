// SPDX-License-Identifier: MIT
#include "alarms/alarm_evaluation.h"

#include <cmath>

namespace {

// Turns channel reports into alarm starts and ends, and into the texts that tell of them.
// EvaluateAlarms compares AlarmCondition with the state kept on the AlarmBoard and flips that
// state once the two have differed for the rule's hold time. Counting, status text and tone read
// the same board, and AcknowledgeAlarms marks it. Hold times need a steady count of seconds, which
// AlarmClockSeconds makes from a local time.
constexpr const char* kShortNames[kAlarmRuleCount] = {"DEVIATION", "NO FLOW", "UNASKED FLOW",
                                                      "TOTAL"};

// Days from 1970-01-01 of a civil date (proleptic Gregorian).
int64_t DaysFromCivil(int64_t y, int m, int d) {
  // The year is counted from March, which puts the leap day at its end: January and February
  // belong to the year before.
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  // Day of the March-based year: 1 March gives 0, 1 January 306.
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

LocalTime AlarmClockTime(int64_t seconds) {
  int64_t days = seconds / 86400;
  int64_t rest = seconds % 86400;
  // Division rounds toward zero, so times before 1970 are moved into the day before: -1 becomes
  // day -1 and 86399, which is 23:59:59.
  if (rest < 0) {
    rest += 86400;
    --days;
  }
  const int64_t z = days + 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months from March as 0; 10 and 11 are January and February, which is why the year gains one
  // below.
  const int64_t mp = (5 * doy + 2) / 153;
  const int month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  return {.year = static_cast<int>(yoe + era * 400 + (month <= 2)),
          .month = month,
          .day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1),
          .hour = static_cast<int>(rest / 3600),
          .minute = static_cast<int>(rest / 60 % 60),
          .second = static_cast<int>(rest % 60)};
}

const char* AlarmShortName(int rule) {
  return rule >= 0 && rule < kAlarmRuleCount ? kShortNames[rule] : "";
}

int64_t AlarmClockSeconds(const LocalTime& t) {
  return DaysFromCivil(t.year, t.month, t.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

bool AlarmCondition(const AlarmRule& rule, int rule_index, const ChannelState& ch) {
  if (!ch.Present) return false;
  // The total is compared with the level itself, not a percentage, and needs no full scale, so it
  // comes before that check.
  if (rule_index == kTotalAlarm) return ch.Sum > rule.Level;
  // Written this way round, the test also turns away a NaN.
  if (!(ch.FullScale > 0)) return false;
  // The level is a percentage here: 5 on a full scale of 200 gives a band of 10.
  const double band = rule.Level / 100 * ch.FullScale;
  switch (rule_index) {
    case kDeviationAlarm:
      return ch.FlowOn && std::abs(ch.PV - ch.SV) > band;
    case kNoFlowAlarm:
      // A set point within the band asks for too little flow to judge: with a band of 10, SV 8 and
      // PV 0 raise nothing.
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
        // Stands before the freshness check, so a repeated report also ends the alarm of a rule
        // switched off.
        if (state.Active) changes.push_back({c, r, false});
        state = {};
        continue;
      }
      if (!fresh) continue;
      if (AlarmCondition(rule, r, channels[c]) == state.Active) {
        // One agreeing report drops a running hold, so the difference has to last without a break.
        state.Changing = false;
        continue;
      }
      // A local clock set back (the end of summer time) would hold the change for as long again;
      // the hold is counted afresh instead.
      if (!state.Changing || now < state.Since) {
        state.Changing = true;
        state.Since = now;
      }
      // Starts and ends are both held: with 10 seconds, a change first seen at 100 happens at the
      // first fresh report from 110 on.
      if (now - state.Since < rule.HoldSeconds) continue;
      // Building the state anew also clears the hold and the acknowledgement, so an alarm that
      // returns calls for the tone again.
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
  // An inactive rule gets false, so a later alarm is not acknowledged in advance.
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
