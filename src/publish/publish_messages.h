// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "station/alarm_board.h"
#include "station/channel_table.h"
#include "station/platform.h"

struct LogEvent;

// One message for the broker: its topic, its JSON text, and whether the broker keeps it for later
// subscribers (the station's status and its active alarms).
struct OutMessage {
  std::string topic;
  std::string payload;
  bool retain = false;
};

// Why `id` cannot name a station in a topic (empty, a "/" or an MQTT wildcard), empty when it can.
std::string StationIdRefusal(std::string_view id);

// kvx/<station>/ch<N>/state with N from 1 to 8, kvx/<station>/events, kvx/<station>/status,
// kvx/<station>/alarms.
std::string StateTopic(std::string_view station, int channel);
std::string EventsTopic(std::string_view station);
std::string StatusTopic(std::string_view station);
std::string AlarmsTopic(std::string_view station);

// "2026-12-15T16:30:01+01:00": the local time as the messages carry it, with its offset from UTC
// in the system's time zone.
std::string MessageTime(const LocalTime& time);

// The state of `channel` (0 to 7) after a report (fresh) or a second without one (the last values
// repeated); `sample` is the logging run's row number while a run is open.
std::string ChannelStateJson(const ChannelState& state, int channel, const LocalTime& time,
                             std::optional<int32_t> sample, bool fresh);

// An event of the event file.
std::string EventJson(const LogEvent& event);

// The active alarms, retained so a subscriber coming later sees what is wrong now: each with its
// channel, rule, the local time it started and whether the operator acknowledged it.
std::string ActiveAlarmsJson(const AlarmBoard& board);

// The retained status: online with the controller's model, the port and the station's version;
// offline as the broker's last will for a station that went without a word.
std::string OnlineJson(int model, std::string_view port);
std::string OfflineJson();
// `status` (one of the above) with, as its last members, the session token the publishing client
// drew at its start and the number of its connect (1 at the first): a status on the topic tells
// which start of which station said it, and on which of its connections.
std::string WithSession(std::string_view status, std::string_view session, int connection);

// The text of a member of one of the station's flat JSON objects: a number, true, false, or a
// string without its quotes. None when the member is missing.
std::optional<std::string> FlatJsonMember(std::string_view json, std::string_view key);

// `text` as a JSON string, quotes included.
std::string JsonString(std::string_view text);
