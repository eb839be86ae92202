// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "historian/message_time.h"

// What the stations publish (kvx/<station>/…), read into rows for the database.

// kvx/<station>/ch<N>/state. A value JSON gave as null (what no number can hold) is none.
struct ReadingRow {
  std::string station;
  int channel = 1;   // 1 to 8
  int64_t time = 0;  // UTC seconds
  std::optional<int32_t> sample;
  std::optional<double> sv, pv, fs, sum;
  std::string unit;
  bool flow = false;
  bool safe = false;
  bool fresh = false;
};

// kvx/<station>/events.
struct EventRow {
  std::string station;
  int64_t time = 0;
  int32_t sample = 0;
  std::string text;
};

// kvx/<station>/status: online with what the station runs, or offline (said by the station or,
// as its last will, by the broker). `received` is when the historian heard it (UTC milliseconds).
struct StatusRow {
  std::string station;
  bool online = false;
  std::string model, port, version;
  int64_t received = 0;
};

// kvx/<station>/alarms: the alarms active now; one missing from the list has ended.
struct ActiveAlarm {
  int channel = 1;
  std::string rule;
  int64_t since = 0;
  bool acknowledged = false;
};
struct AlarmsRow {
  std::string station;
  std::vector<ActiveAlarm> alarms;
  int64_t received = 0;
};

using StationMessage = std::variant<ReadingRow, EventRow, StatusRow, AlarmsRow>;

// What the historian refuses to read at all; larger payloads are refused before they are kept.
inline constexpr std::size_t kLargestPayload = 64 * 1024;
inline constexpr std::size_t kLongestStationId = 200;

struct ReadMessage {
  std::optional<StationMessage> message;
  std::string refusal;          // why there is none
  bool offset_missing = false;  // a time without its UTC offset, read as local time
};

// The message of `topic` with `payload`, heard at `received` (UTC milliseconds).
ReadMessage ReadStationMessage(std::string_view topic, std::string_view payload, int64_t received,
                               const LocalToUtc& local);

// The station a message's topic names, empty for a topic outside kvx/<station>/….
std::string_view TopicStation(std::string_view topic);

// `text` fit for one log line: control characters and bytes that are no UTF-8 escaped as \xNN, and
// at most `longest` bytes of it, so a hostile topic cannot forge or flood the log.
std::string LogSafe(std::string_view text, std::size_t longest = 200);
