// SPDX-License-Identifier: MIT
#include "historian/history_schema.h"

#include <cstdio>

#include "historian/message_time.h"
#include "station/calendar.h"

// Supplies the SQL for the PostgreSQL tables, for the daily partitions of readings and for the
// minute rollup. A database that has reached version 1 is past the first step, so a change to the
// tables belongs in a new step at the end, not in an existing one. PartitionName and PartitionDay
// are each other's inverse, and PartitionDdl builds on the same day count, so all three must keep
// one name format.
const std::vector<std::string_view>& SchemaSteps() {
  static const std::vector<std::string_view> steps = {
      R"sql(
CREATE TABLE readings (
  station text NOT NULL,
  channel smallint NOT NULL,
  time timestamptz NOT NULL,
  sample integer,
  sv double precision,
  pv double precision,
  fs double precision,
  sum double precision,
  unit text NOT NULL,
  flow boolean NOT NULL,
  safe boolean NOT NULL,
  fresh boolean NOT NULL,
  stored timestamptz NOT NULL DEFAULT now(),
  PRIMARY KEY (station, channel, time)
) PARTITION BY RANGE (time);
CREATE TABLE readings_minute (
  station text NOT NULL,
  channel smallint NOT NULL,
  minute timestamptz NOT NULL,
  samples integer NOT NULL,
  pv_min double precision,
  pv_max double precision,
  pv_mean double precision,
  sv_mean double precision,
  unit text NOT NULL,
  PRIMARY KEY (station, channel, minute)
);
CREATE TABLE rollup_pending (minute timestamptz PRIMARY KEY);
CREATE TABLE events (
  station text NOT NULL,
  time timestamptz NOT NULL,
  sample integer NOT NULL,
  text text NOT NULL,
  stored timestamptz NOT NULL DEFAULT now()
);
CREATE UNIQUE INDEX events_once ON events (station, time, sample, md5(text));
CREATE TABLE stations (
  station text PRIMARY KEY,
  online boolean NOT NULL,
  model text NOT NULL,
  port text NOT NULL,
  version text NOT NULL,
  changed timestamptz NOT NULL
);
CREATE TABLE status_log (
  station text NOT NULL,
  received timestamptz NOT NULL,
  online boolean NOT NULL,
  model text NOT NULL,
  port text NOT NULL,
  version text NOT NULL
);
CREATE INDEX status_log_station ON status_log (station, received);
CREATE TABLE alarms (
  station text NOT NULL,
  channel smallint NOT NULL,
  rule text NOT NULL,
  since timestamptz NOT NULL,
  acknowledged boolean NOT NULL,
  active boolean NOT NULL,
  ended timestamptz,
  PRIMARY KEY (station, channel, rule, since)
);
)sql",
  };
  return steps;
}

// Day 20802 gives "readings_d20261215". PartitionDay relies on the zero padding to eight digits.
std::string PartitionName(int64_t day) {
  const LocalTime t = CalendarTime(day * 86400);
  char name[32];
  std::snprintf(name, sizeof name, "readings_d%04d%02d%02d", t.year, t.month, t.day);
  return name;
}

std::string PartitionDdl(int64_t day) {
  // PostgreSQL takes the lower bound as inside and the upper as outside, so neighbouring days
  // share a midnight without overlapping. The "+00" from UtcText keeps the bounds independent of
  // the session's time zone.
  return "CREATE TABLE IF NOT EXISTS " + PartitionName(day) +
         " PARTITION OF readings FOR VALUES FROM ('" + UtcText(day * 86400) + "') TO ('" +
         UtcText((day + 1) * 86400) + "')";
}

std::optional<int64_t> PartitionDay(std::string_view name) {
  constexpr std::string_view kPrefix = "readings_d";
  if (name.size() != kPrefix.size() + 8 || !name.starts_with(kPrefix)) return std::nullopt;
  LocalTime t;
  int value = 0;
  for (char c : name.substr(kPrefix.size())) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + (c - '0');
  }
  // 20261215 splits into 2026, 202612 % 100 = 12 and 15. Eight digits fit an int.
  t.year = value / 10000;
  t.month = value / 100 % 100;
  t.day = value % 100;
  const int64_t day = CalendarSeconds(t) / 86400;
  // Building the name again catches dates that do not exist: 20260231 rolls over into March, gives
  // another name and is refused.
  if (PartitionName(day) != name) return std::nullopt;
  return day;
}

// Counts the whole minute afresh instead of adding to the old row, so running it again, or after a
// late reading, gives the right result. $1 must already be the start of a minute, since nothing
// here rounds it. A minute without readings inserts nothing and leaves an existing row as it is.
const char* const kRollupMinuteSql =
    "INSERT INTO readings_minute (station, channel, minute, samples, pv_min, pv_max, pv_mean, "
    "sv_mean, unit) "
    "SELECT station, channel, $1::timestamptz, count(*), min(pv), max(pv), avg(pv), avg(sv), "
    "max(unit) FROM readings WHERE time >= $1::timestamptz "
    "AND time < $1::timestamptz + interval '1 minute' GROUP BY station, channel "
    "ON CONFLICT (station, channel, minute) DO UPDATE SET samples = EXCLUDED.samples, "
    "pv_min = EXCLUDED.pv_min, pv_max = EXCLUDED.pv_max, pv_mean = EXCLUDED.pv_mean, "
    "sv_mean = EXCLUDED.sv_mean, unit = EXCLUDED.unit";
