// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "station/alarm_board.h"
#include "station/platform.h"

// An alarm that started or ended at this report.
struct AlarmChange {
  int channel = 0;
  int rule = 0;
  bool started = false;
};

// The rule's name on a panel and in event lines: "DEVIATION", "NO FLOW", "UNASKED FLOW", "TOTAL".
const char* AlarmShortName(int rule);

// Whether the rule's condition holds for the channel as reported; an absent channel or one without
// a full scale meets no flow rule.
bool AlarmCondition(const AlarmRule& rule, int rule_index, const ChannelState& channel);

// Moves every channel's alarms on by one report taken at `now` (clock seconds). A report that only
// repeated the last values (`fresh` false) starts, ends and times nothing. A rule switched off
// ends its alarm at once. A clock set back starts the hold afresh.
std::vector<AlarmChange> EvaluateAlarms(AlarmBoard& board, const ChannelTable& channels,
                                        int64_t now, bool fresh);

// The event line of a change: "alarm start CH3 NO FLOW", "alarm end CH3 NO FLOW".
std::string AlarmEventText(const AlarmChange& change);

int ActiveAlarmCount(const AlarmBoard& board);
// What the status line says: empty with none active, else "1 alarm active", "2 alarms active".
std::string AlarmStatusText(const AlarmBoard& board);

// The first active rule of the channel (kAlarmRuleCount when none): the one its panel names.
int ShownAlarm(const ChannelAlarmStates& states);

// Acknowledges the channel's active alarms; they stay shown but no longer call for the tone.
void AcknowledgeAlarms(AlarmBoard& board, int channel);
bool AlarmCallsForTone(const AlarmBoard& board);
