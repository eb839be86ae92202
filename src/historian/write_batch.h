// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "historian/station_message.h"

// The rows of the messages taken since the last commit, written in one transaction.
struct WriteBatch {
  std::vector<ReadingRow> readings;
  std::vector<EventRow> events;
  std::vector<StatusRow> statuses;  // in the order heard
  std::vector<AlarmsRow> alarms;
  std::set<int64_t> days;     // UTC days (seconds / 86400) the readings fall on
  std::set<int64_t> minutes;  // UTC seconds of the minutes the readings touch
};

void AddToBatch(WriteBatch& batch, StationMessage message);
bool BatchEmpty(const WriteBatch& batch);

// One statement with its parameters as text (none for SQL NULL): the rows go as parameters, never
// into the SQL text.
struct Statement {
  std::string sql;
  std::vector<std::optional<std::string>> params;
};

// Multi-row inserts of the batch, each of at most kRowsPerStatement rows; a reading or event
// already stored is passed over, so a message delivered twice is one row.
inline constexpr std::size_t kRowsPerStatement = 1000;
std::vector<Statement> ReadingInserts(const std::vector<ReadingRow>& rows);
std::vector<Statement> EventInserts(const std::vector<EventRow>& rows);
// The station's row and its status log; its alarms: those listed active with their
// acknowledgement, those no longer listed ended.
std::vector<Statement> StatusStatements(const StatusRow& row);
std::vector<Statement> AlarmStatements(const AlarmsRow& row);
// The minutes whose rollups are to be made again.
Statement PendingRollups(const std::set<int64_t>& minutes);

// The number as PostgreSQL reads a double precision, all its digits kept.
std::string SqlNumber(double value);
