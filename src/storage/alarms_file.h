// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "station/alarm_board.h"

// Alarms.Set in the program folder: KEY=VALUE lines, TONE and per channel n (1 to 8) and rule
// (DEVIATION, NOFLOW, UNASKED, TOTAL): CHn_RULE (0 off, 1 on), CHn_RULE_SECONDS (hold time) and
// CHn_DEVIATION_PERCENT, CHn_NOFLOW_PERCENT, CHn_UNASKED_PERCENT, CHn_TOTAL_LIMIT. Keys left out
// keep their defaults.
inline constexpr std::string_view kAlarmsFileName = "Alarms.Set";
// Where a file that failed to load is kept before it is written again; when that name is taken,
// Alarms.Set.bad.1, .2 and so on, so no kept file is ever replaced.
inline constexpr std::string_view kBadAlarmsFileName = "Alarms.Set.bad";

// The rules of the text over the defaults; a bad key or value raises 13 naming it and leaves
// `board` as it was.
void ApplyAlarmsText(AlarmBoard& board, std::string_view text);
std::string AlarmsText(const AlarmBoard& board);

// The folder's Alarms.Set as it stands now, empty when there is none; raises the read error.
std::string AlarmsFileText(const std::filesystem::path& folder);

// Reads the folder's Alarms.Set into `board` (nothing when there is none), and its text into
// `text_read` when given; a failure leaves the defaults and is returned as its message, else the
// result is empty.
std::string LoadAlarmsFile(AlarmBoard& board, const std::filesystem::path& folder,
                           std::string* text_read = nullptr);
// Writes the rules; with `keep_bad` the previous file is kept first, as Alarms.Set.bad or the
// first of Alarms.Set.bad.1, .2, ... not taken. Raises the file's run-time error.
void SaveAlarmsFile(const AlarmBoard& board, const std::filesystem::path& folder, bool keep_bad);
