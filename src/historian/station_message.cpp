// SPDX-License-Identifier: MIT
#include "historian/station_message.h"

#include <cmath>
#include <cstdio>

#include "historian/json_reader.h"

namespace {

// Turns a topic and its JSON payload into one typed row, or into the reason there is none.
// ReadStationMessage settles the topic, station ID and size before it parses, then hands the
// object to the builder the topic calls for. The builders take their fields through small checked
// getters, which throw Refused at the first that does not fit; ReadStationMessage catches it and
// keeps its text as the refusal. One Times per message gathers whether a time came without its
// offset. LogSafe stands apart and makes text fit to print.
struct Refused {
  std::string reason;
};

// A missing key and a wrong type get the same refusal. The reference points into `object`, so it
// must not outlive it.
const JsonValue& Field(const JsonValue& object, std::string_view key, JsonValue::Type type) {
  const JsonValue* value = object.Member(key);
  if (value == nullptr || value->type != type) {
    // Indexed by the value of JsonValue::Type, so the order here has to follow that enum.
    static constexpr const char* kTypes[] = {"null",     "true or false", "a number",
                                             "a string", "a list",        "an object"};
    throw Refused{"\"" + std::string(key) + "\" is not " + kTypes[static_cast<int>(type)]};
  }
  return *value;
}

std::string Text(const JsonValue& object, std::string_view key) {
  return Field(object, key, JsonValue::Type::String).text;
}

bool Flag(const JsonValue& object, std::string_view key) {
  return Field(object, key, JsonValue::Type::Bool).boolean;
}

// A number, or none where the station wrote null for a value no number holds.
std::optional<double> Value(const JsonValue& object, std::string_view key) {
  const JsonValue* value = object.Member(key);
  // Only a null that is there counts as none; a missing key goes on to Field and is refused.
  if (value != nullptr && value->type == JsonValue::Type::Null) return std::nullopt;
  return Field(object, key, JsonValue::Type::Number).number;
}

int32_t Whole(const JsonValue& object, std::string_view key, double least, double most) {
  const double n = Field(object, key, JsonValue::Type::Number).number;
  // Comes before the cast, which is undefined for a double outside int32_t. 3.0 passes, 2.5 does
  // not since its floor is 2, and a NaN fails as it equals nothing.
  if (n != std::floor(n) || n < least || n > most) {
    throw Refused{"\"" + std::string(key) + "\" is no whole number from " +
                  std::to_string(static_cast<int64_t>(least)) + " to " +
                  std::to_string(static_cast<int64_t>(most))};
  }
  return static_cast<int32_t>(n);
}

struct Times {
  const LocalToUtc& local;
  int64_t heard = 0;  // UTC seconds
  bool offset_missing = false;

  int64_t Of(const JsonValue& object, std::string_view key) {
    std::string refusal;
    const auto instant = ReadMessageTime(Text(object, key), local, refusal, heard);
    if (!instant) throw Refused{refusal};
    // Once set it stays set, so one time without an offset marks the whole message, even among
    // many alarms.
    offset_missing = offset_missing || !instant->offset_given;
    return instant->utc;
  }
};

// The largest int32_t, so the cast in Whole always fits.
constexpr double kLargestSample = 2147483647.0;

ReadingRow Reading(const JsonValue& json, std::string station, int channel, Times& times) {
  ReadingRow row;
  row.station = std::move(station);
  row.channel = channel;
  row.time = times.Of(json, "time");
  // May be left out, unlike in an event; but when the key is there, it must hold a valid number,
  // and null is refused.
  if (json.Member("sample") != nullptr) row.sample = Whole(json, "sample", 0, kLargestSample);
  // The payload repeats the channel, and a row is built only when both agree.
  if (Whole(json, "channel", 1, 8) != channel) throw Refused{"\"channel\" is not the topic's"};
  row.sv = Value(json, "sv");
  row.pv = Value(json, "pv");
  row.fs = Value(json, "fs");
  row.sum = Value(json, "sum");
  row.unit = Text(json, "unit");
  row.flow = Flag(json, "flow");
  row.safe = Flag(json, "safe");
  row.fresh = Flag(json, "fresh");
  return row;
}

EventRow Event(const JsonValue& json, std::string station, Times& times) {
  return EventRow{std::move(station), times.Of(json, "time"),
                  Whole(json, "sample", 0, kLargestSample), Text(json, "text")};
}

StatusRow Status(const JsonValue& json, std::string station, int64_t received) {
  StatusRow row;
  row.station = std::move(station);
  row.received = received;
  const std::string state = Text(json, "state");
  if (state != "online" && state != "offline")
    throw Refused{"\"state\" is neither online nor offline"};
  row.online = state == "online";
  // Each key is paired with the member it fills. An absent key leaves that string empty; one that
  // is no string refuses the message.
  for (auto [key, field] : {std::pair{"model", &StatusRow::model},
                            {"port", &StatusRow::port},
                            {"version", &StatusRow::version}}) {
    if (json.Member(key) != nullptr) row.*field = Text(json, key);
  }
  return row;
}

AlarmsRow Alarms(const JsonValue& json, std::string station, int64_t received, Times& times) {
  AlarmsRow row;
  row.station = std::move(station);
  row.received = received;
  // An empty list is a good message and gives a row without alarms, while one bad alarm refuses
  // the whole list, so a partial list is never taken for the full one.
  for (const JsonValue& item : Field(json, "alarms", JsonValue::Type::Array).items) {
    if (item.type != JsonValue::Type::Object) throw Refused{"an alarm is no object"};
    row.alarms.push_back(ActiveAlarm{Whole(item, "channel", 1, 8), Text(item, "rule"),
                                     times.Of(item, "since"), Flag(item, "acknowledged")});
  }
  return row;
}

}  // namespace

std::string_view TopicStation(std::string_view topic) {
  if (!topic.starts_with("kvx/")) return {};
  topic.remove_prefix(4);
  // Without a second slash find gives npos and the rest of the topic is returned: "kvx/a" gives
  // "a".
  return topic.substr(0, topic.find('/'));
}

ReadMessage ReadStationMessage(std::string_view topic, std::string_view payload, int64_t received,
                               const LocalToUtc& local) {
  ReadMessage read;
  const std::string_view station = TopicStation(topic);
  // The 5 is "kvx/" and the slash after the station: in "kvx/a/events" the rest starts at 6.
  // "kvx/a" has only 5 bytes, where substr(6) would throw, so it gets an empty rest and is refused
  // below as unknown.
  const std::string_view rest = station.empty() || station.size() + 5 > topic.size()
                                    ? std::string_view{}
                                    : topic.substr(station.size() + 5);
  int channel = 0;
  // Nine bytes is exactly "ch3/state", so the digit is at index 2, and "ch12/state" is no match.
  // The size test comes first and keeps rest[2] in range.
  if (rest.size() == 9 && rest.starts_with("ch") && rest.ends_with("/state") && rest[2] >= '1' &&
      rest[2] <= '8') {
    channel = rest[2] - '0';
  }
  if (channel == 0 && rest != "events" && rest != "status" && rest != "alarms") {
    read.refusal = "an unknown topic";
    return read;
  }
  if (station.size() > kLongestStationId || !IsCleanUtf8(station)) {
    read.refusal =
        "a station ID longer than " + std::to_string(kLongestStationId) + " bytes or no UTF-8";
    return read;
  }
  // Ahead of ReadJson, so an oversized payload costs no parsing.
  if (payload.size() > kLargestPayload) {
    read.refusal = "a payload of " + std::to_string(payload.size()) + " bytes, past the " +
                   std::to_string(kLargestPayload) + " a station sends";
    return read;
  }
  std::string refusal;
  const std::optional<JsonValue> json = ReadJson(payload, refusal);
  if (!json) {
    read.refusal = "no JSON: " + refusal;
    return read;
  }
  if (json->type != JsonValue::Type::Object) {
    read.refusal = "the JSON is no object";
    return read;
  }
  // `received` is in milliseconds and Times works in seconds.
  Times times{local, received / 1000};
  try {
    const std::string id(station);
    if (channel != 0) {
      read.message = Reading(*json, id, channel, times);
    } else if (rest == "events") {
      read.message = Event(*json, id, times);
    } else if (rest == "status") {
      read.message = Status(*json, id, received);
    } else {
      read.message = Alarms(*json, id, received, times);
    }
  } catch (const Refused& refused) {
    // The throw came before the assignment to read.message, so a refused message holds no row.
    read.refusal = refused.reason;
  }
  // Also set for a refused message, if a time was read before the field that failed.
  read.offset_missing = times.offset_missing;
  return read;
}

std::string LogSafe(std::string_view text, std::size_t longest) {
  std::string out;
  std::size_t i = 0;
  for (; i < text.size() && out.size() < longest; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // A whole UTF-8 character goes as it is; a stray byte, a control character or a backslash as
    // an escape.
    std::size_t length = c < 0x80 ? 1 : (c & 0xE0) == 0xC0 ? 2 : (c & 0xF0) == 0xE0 ? 3 : 4;
    // The backslash is escaped too, so an escape in the output cannot be confused with the same
    // characters in the text: a newline gives \x0a, while a typed \x0a gives \x5cx0a.
    if (c >= 0x20 && c != 0x7F && c != '\\' &&
        (length == 1 || IsCleanUtf8(text.substr(i, length)))) {
      out.append(text.substr(i, length));
      // The loop's own ++i steps over the last byte, so a two-byte character adds 1 here.
      i += length - 1;
      continue;
    }
    char escape[8];
    std::snprintf(escape, sizeof escape, "\\x%02x", c);
    out += escape;
  }
  // Bytes left over mean the limit ended the loop, so the mark shows only on text that was cut.
  if (i < text.size()) out += "…";
  return out;
}
