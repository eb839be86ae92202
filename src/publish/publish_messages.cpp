// SPDX-License-Identifier: MIT
#include "publish/publish_messages.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "alarms/alarm_evaluation.h"
#include "common/number_text.h"
#include "publish/utc_offset.h"
#include "station/calendar.h"
#include "station/station.h"
#include "values/value_formats.h"

namespace {

// A JSON number: the files' number text, which JSON reads as is; null for what JSON cannot hold.
std::string JsonNumber(double value) {
  return std::isfinite(value) ? NumberText(value) : "null";
}

const char* JsonBool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

std::string StationIdRefusal(std::string_view id) {
  if (id.empty()) return "the station ID is empty";
  for (char c : id) {
    // The cast matters where char is signed: the bytes of UTF-8 characters beyond ASCII would be
    // negative there and pass for control characters.
    if (c == '/' || c == '+' || c == '#' || static_cast<unsigned char>(c) < 0x20) {
      return "the station ID \"" + std::string(id) +
             "\" holds a \"/\", \"+\", \"#\" or a control character, which topics cannot";
    }
  }
  return "";
}

// Channels count from 0 in the code and from 1 in topics and messages: channel 0 of "bay1" is
// "kvx/bay1/ch1/state".
std::string StateTopic(std::string_view station, int channel) {
  return "kvx/" + std::string(station) + "/ch" + std::to_string(channel + 1) + "/state";
}

std::string EventsTopic(std::string_view station) {
  return "kvx/" + std::string(station) + "/events";
}

std::string StatusTopic(std::string_view station) {
  return "kvx/" + std::string(station) + "/status";
}

std::string AlarmsTopic(std::string_view station) {
  return "kvx/" + std::string(station) + "/alarms";
}

std::string MessageTime(const LocalTime& t) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", t.year, t.month, t.day, t.hour,
                t.minute, t.second);
  // The current time settles which offset applies when the clocks go back and `t` occurs twice:
  // the one whose instant is nearer to now.
  return text + UtcOffsetText(UtcOffsetSeconds(t, std::time(nullptr)));
}

// The object stays flat and has no space after its colons, because FlatJsonMember finds members by
// searching the text for the quoted key and its colon.
std::string ChannelStateJson(const ChannelState& s, int channel, const LocalTime& time,
                             std::optional<int32_t> sample, bool fresh) {
  std::string json = "{\"time\":\"" + MessageTime(time) + "\"";
  // Without an open run the member is left out, not written as null.
  if (sample) json += ",\"sample\":" + std::to_string(*sample);
  json += ",\"channel\":" + std::to_string(channel + 1);
  json += ",\"sv\":" + JsonNumber(s.SV);
  json += ",\"pv\":" + JsonNumber(s.PV);
  json += ",\"fs\":" + JsonNumber(s.FullScale);
  json += ",\"unit\":" + JsonString(UnitName(s.UnitCode));
  // One side has to be a std::string, as two character pointers cannot be added.
  json += std::string(",\"flow\":") + JsonBool(s.FlowOn);
  json += ",\"sum\":" + JsonNumber(s.Sum);
  json += std::string(",\"safe\":") + JsonBool(s.SafeOn);
  json += std::string(",\"fresh\":") + JsonBool(fresh) + "}";
  return json;
}

std::string EventJson(const LogEvent& event) {
  return "{\"time\":\"" + MessageTime(event.time) +
         "\",\"sample\":" + std::to_string(event.sample) + ",\"text\":" + JsonString(event.text) +
         "}";
}

std::string ActiveAlarmsJson(const AlarmBoard& board) {
  std::string json = "{\"alarms\":[";
  // Empty until the first active alarm is written, so the rules skipped before it or between two
  // alarms leave no stray comma.
  const char* separator = "";
  // The fixed order by channel, then rule, gives the same text for the same alarms, which lets
  // FollowWithPublisher compare texts to see whether anything changed.
  for (int c = 0; c < kChannelCount; ++c) {
    for (int r = 0; r < kAlarmRuleCount; ++r) {
      const AlarmState& state = board.States[c][r];
      if (!state.Active) continue;
      json += std::string(separator) + "{\"channel\":" + std::to_string(c + 1) +
              ",\"rule\":" + JsonString(AlarmShortName(r)) + ",\"since\":\"" +
              MessageTime(CalendarTime(state.Started)) +
              "\",\"acknowledged\":" + JsonBool(state.Acknowledged) + "}";
      separator = ",";
    }
  }
  return json + "]}";
}

std::string OnlineJson(int model, std::string_view port) {
  return "{\"state\":\"online\",\"model\":" + JsonString(ModelName(model)) +
         ",\"port\":" + JsonString(port) + ",\"version\":" + JsonString(StationVersion()) + "}";
}

std::string OfflineJson() {
  return "{\"state\":\"offline\"}";
}

// `status` must be an object with at least one member and end in "}": that brace is cut off and
// the new members follow a comma. {"state":"offline"} with session "a1" and connection 2 becomes
// {"state":"offline","session":"a1","connection":2}.
std::string WithSession(std::string_view status, std::string_view session, int connection) {
  std::string json(status.substr(0, status.size() - 1));
  return json + ",\"session\":" + JsonString(session) +
         ",\"connection\":" + std::to_string(connection) + "}";
}

// Takes the first place where the quoted key and its colon stand, without parsing what comes
// before it. In {"sv":2.5,"pv":2.4} the key "sv" leaves the rest 2.5,"pv":2.4} and returns 2.5.
std::optional<std::string> FlatJsonMember(std::string_view json, std::string_view key) {
  const std::string name = "\"" + std::string(key) + "\":";
  const std::size_t at = json.find(name);
  if (at == std::string_view::npos) return std::nullopt;
  std::string_view rest = json.substr(at + name.size());
  if (rest.starts_with("\"")) {
    const std::size_t close = rest.find('"', 1);
    if (close == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(1, close - 1));
  }
  // A number, true, false or null ends before the next comma or brace; null comes back as the text
  // "null", not as a missing member.
  return std::string(rest.substr(0, rest.find_first_of(",}")));
}

std::string JsonString(std::string_view text) {
  std::string json = "\"";
  for (char c : text) {
    // Unsigned, so bytes from 0x80 up are copied as they are instead of counting as control
    // characters.
    const auto u = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (u < 0x20) {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", u);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}
