// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <vector>

// One set-value command kvx-sim took, read from its frame log ("HH:MM:SS.mmm  hex  meaning
// accepted"): when, after how many polls, and what.
struct LoggedSetValue {
  int ms = 0;              // of the day
  int polls = 0;           // the polls the simulator had seen before it
  int channel = 0;         // 1 to 8
  int value = 0;           // in the controller's units
  bool with_flow = false;  // CTRL_SV_FLOW_SET, else CTRL_SV_SET
  std::string flow;        // "ON", "OFF" or "unchanged"
};

// Every CTRL_SV_SET and CTRL_SV_FLOW_SET the simulator of `model` accepted, in order, from the
// lines of its frame log. A poll is a REQUEST_ALL_DATA (KVX-1000) or the REQUEST_CH_DATA of channel
// 1 that opens one (KVX-200).
std::vector<LoggedSetValue> LoggedSetValues(const std::vector<std::string>& log, int model);

// The SV column of channel index `channel` (0 to 7) in an all-channel CSV's text, one value a
// logged second.
std::vector<double> CsvSetValues(const std::string& csv, int channel);

// Those of channel `channel` (1 to 8).
std::vector<LoggedSetValue> OfChannel(const std::vector<LoggedSetValue>& sent, int channel);

// The commands of channel 3 (scale 1) for a step to 10 and then a step ramping to 50 over 20 s,
// as the controller must have taken them: 10 with flow ON, the ramp's first command (the SV in
// force, 10, with flow ON), then 12 to 50 by 2, at most one a poll, 50 exactly twenty polls and
// about twenty seconds (within `slack_ms`) after the ramp began.
void ExpectTenToFiftyInTwentySeconds(const std::vector<LoggedSetValue>& channel3, int slack_ms);

// The same ramp with the controller gone for a few seconds in its middle: it rose on, never by
// more than one second's step, across a gap of at least 3.5 s, and ended on 50 twenty polls after
// it began: the seconds without the controller did not count.
void ExpectRampHeldThroughAGap(const std::vector<LoggedSetValue>& channel3);
