// SPDX-License-Identifier: MIT
#include "historian/pg_readback.h"

#include <charconv>

#include "historian/message_time.h"
#include "publish/publish_messages.h"
#include "station/log_events.h"

namespace {

// Past a day the raw seconds are more than a picture can show: the rollups stand in.
constexpr int64_t kRawLongest = 86400;

// The text goes in without quotes, so this suits only columns the server prints as numbers.
std::string JsonOf(const std::optional<std::string>& value) {
  return value ? *value : "null";
}

// NULL and text that does not begin with a number both give no value.
std::optional<double> NumberOf(const std::optional<std::string>& text) {
  double value = 0;
  // from_chars, not stod: the reading must not follow the process's locale.
  if (!text ||
      std::from_chars(text->data(), text->data() + text->size(), value).ec != std::errc{}) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

std::string ReadingsJson(PgConnection& db, const std::string& station, int channel, int64_t from,
                         int64_t to) {
  // A range of exactly 86400 seconds still reads the raw rows; 86401 seconds reads the rollups.
  const bool rollup = to - from > kRawLongest;
  const Statement query{
      rollup ? "SELECT extract(epoch FROM minute)::bigint, pv_mean, pv_min, pv_max "
               "FROM readings_minute WHERE station = $1 AND channel = $2 AND minute >= $3 AND "
               "minute <= $4 ORDER BY minute"
             : "SELECT extract(epoch FROM time)::bigint, pv, sv FROM readings WHERE station = $1 "
               "AND channel = $2 AND time >= $3 AND time <= $4 ORDER BY time",
      {station, std::to_string(channel), UtcText(from), UtcText(to)}};
  PgResult rows = db.Run(query);
  // This must match the number of columns each SELECT above names: four for the rollups, three for
  // the raw rows.
  const int columns = rollup ? 4 : 3;
  std::string json = "{\"station\":" + JsonString(station) +
                     ",\"channel\":" + std::to_string(channel) +
                     ",\"rollup\":" + (rollup ? "true" : "false") + ",\"points\":[";
  for (int r = 0; r < PgRows(rows.get()); ++r) {
    json += r ? ",[" : "[";
    for (int c = 0; c < columns; ++c) json += (c ? "," : "") + JsonOf(PgText(rows.get(), r, c));
    json += "]";
  }
  return json + "]}";
}

// The rows come ordered by time, so all channels of one second are neighbours, and comparing with
// the last entry is enough to group them.
std::vector<ExportSecond> ExportSeconds(PgConnection& db, const std::string& station, int64_t from,
                                        int64_t to) {
  PgResult rows =
      db.Run(Statement{"SELECT extract(epoch FROM time)::bigint, channel, sv, pv FROM readings "
                       "WHERE station = $1 AND time >= $2 AND time <= $3 ORDER BY time, channel",
                       {station, UtcText(from), UtcText(to)}});
  std::vector<ExportSecond> seconds;
  for (int r = 0; r < PgRows(rows.get()); ++r) {
    const int64_t time = std::stoll(*PgText(rows.get(), r, 0));
    const int channel = std::stoi(*PgText(rows.get(), r, 1));
    if (seconds.empty() || seconds.back().time != time) seconds.push_back({time, {}, {}});
    // The check guards the index into the eight-place arrays: channel 1 goes to index 0 and
    // channel 8 to index 7.
    if (channel < 1 || channel > 8) continue;
    seconds.back().sv[static_cast<std::size_t>(channel - 1)] = NumberOf(PgText(rows.get(), r, 2));
    seconds.back().pv[static_cast<std::size_t>(channel - 1)] = NumberOf(PgText(rows.get(), r, 3));
  }
  return seconds;
}

// The list is built in three parts: the run line in force, the channel lines belonging to it, then
// the range's own events. The first two are given the time `from`, so the list stays in time order
// and a reader meets the description before the events.
std::vector<ExportEvent> ExportEvents(PgConnection& db, const std::string& station, int64_t from,
                                      int64_t to) {
  std::vector<ExportEvent> events;
  // The description in force at the start: the last run line before it, and each channel's last
  // line since that run began (a channel of an earlier run, or of the other family's controller,
  // is no channel of this one).
  PgResult run = db.Run(
      Statement{"SELECT time, text FROM events WHERE station = $1 AND time < $2 AND text LIKE $3 "
                "ORDER BY time DESC, sample DESC LIMIT 1",
                {station, UtcText(from), std::string(kRunInfoPrefix) + "%"}});
  std::optional<std::string> since;
  if (PgRows(run.get()) == 1) {
    // The time is kept as the server's own text and handed back as $4, so no fraction of a second
    // is lost and the comparison starts exactly at the run line.
    since = PgText(run.get(), 0, 0);
    events.push_back({from, *PgText(run.get(), 0, 1)});
  }
  // DISTINCT ON keeps the first row for each second word of the text, which the descending time
  // makes the latest one. Without a run line, `since` is NULL and coalesce turns it into
  // -infinity, so every earlier channel line counts.
  PgResult channels = db.Run(Statement{
      "SELECT DISTINCT ON (split_part(text, ' ', 2)) text FROM events WHERE station = $1 AND "
      "time < $2 AND text LIKE $3 AND time >= coalesce($4::timestamptz, '-infinity') "
      "ORDER BY split_part(text, ' ', 2), time DESC",
      {station, UtcText(from), std::string(kChannelInfoPrefix) + "%", since}});
  for (int r = 0; r < PgRows(channels.get()); ++r) {
    events.push_back({from, *PgText(channels.get(), r, 0)});
  }
  // The two queries above stop before `from` and this one includes it, so a description given
  // exactly at `from` is listed once. `sample` orders events that share a time.
  PgResult rows = db.Run(
      Statement{"SELECT extract(epoch FROM time)::bigint, text FROM events WHERE station = $1 AND "
                "time >= $2 AND time <= $3 ORDER BY time, sample",
                {station, UtcText(from), UtcText(to)}});
  for (int r = 0; r < PgRows(rows.get()); ++r) {
    events.push_back({std::stoll(*PgText(rows.get(), r, 0)), *PgText(rows.get(), r, 1)});
  }
  return events;
}
