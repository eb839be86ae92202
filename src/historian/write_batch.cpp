// SPDX-License-Identifier: MIT
#include "historian/write_batch.h"

#include <charconv>
#include <type_traits>

namespace {

// Sorts station messages into row lists and turns those rows into PostgreSQL statements whose
// values travel as text parameters. Readings and events share one path: Inserts cuts the rows into
// statements and numbers each row's placeholders from the parameters pushed so far. A fill must
// therefore push exactly as many values as its column count, or the following rows' numbers no
// longer meet their values. Status and alarm rows carry their own SQL. Nothing is executed here;
// the caller runs the statements, those of one alarm row in the order returned.
std::string Placeholders(std::size_t first, std::size_t count) {
  std::string text = "(";
  for (std::size_t i = 0; i < count; ++i) {
    // PostgreSQL counts parameters from $1 while first is the number already bound: first 12 and
    // count 3 give ($13,$14,$15).
    text += (i ? ",$" : "$") + std::to_string(first + i + 1);
  }
  return text + ")";
}

// An absent value stays absent and is bound as SQL NULL, which is not the same as the text of a
// zero or a NaN.
std::optional<std::string> Number(const std::optional<double>& value) {
  if (!value) return std::nullopt;
  return SqlNumber(*value);
}

const char* Bool(bool value) {
  return value ? "t" : "f";
}

template <typename Row, typename Fill>
std::vector<Statement> Inserts(const std::vector<Row>& rows, const std::string& head,
                               std::size_t columns, const std::string& tail, Fill fill) {
  std::vector<Statement> out;
  // 2500 rows give statements of 1000, 1000 and 500 rows, and no rows give no statement. At twelve
  // columns a full statement binds 12000 parameters, well below PostgreSQL's limit of 65535.
  for (std::size_t start = 0; start < rows.size(); start += kRowsPerStatement) {
    Statement s;
    s.sql = head;
    const std::size_t end = std::min(rows.size(), start + kRowsPerStatement);
    for (std::size_t r = start; r < end; ++r) {
      // The parameter count is read before fill adds this row's values, so the second row of a
      // twelve-column insert starts at $13.
      s.sql += (r == start ? " VALUES " : ",") + Placeholders(s.params.size(), columns);
      fill(rows[r], s.params);
    }
    s.sql += tail;
    out.push_back(std::move(s));
  }
  return out;
}

}  // namespace

// std::to_chars without a format writes the shortest text that reads back as the same double,
// whatever the locale, so 0.1 stays 0.1.
std::string SqlNumber(double value) {
  char text[32];
  const auto [end, ec] = std::to_chars(text, text + sizeof text, value);
  return ec == std::errc{} ? std::string(text, end) : "NaN";
}

void AddToBatch(WriteBatch& batch, StationMessage message) {
  std::visit(
      [&](auto&& row) {
        using Row = std::decay_t<decltype(row)>;
        if constexpr (std::is_same_v<Row, ReadingRow>) {
          // Time 90061 falls on day 1 and in minute 90060; the sets hold one entry however many
          // readings share it.
          batch.days.insert(row.time / 86400);
          batch.minutes.insert(row.time - row.time % 60);
          batch.readings.push_back(std::move(row));
        } else if constexpr (std::is_same_v<Row, EventRow>) {
          batch.events.push_back(std::move(row));
        } else if constexpr (std::is_same_v<Row, StatusRow>) {
          batch.statuses.push_back(std::move(row));
        } else {
          batch.alarms.push_back(std::move(row));
        }
      },
      std::move(message));
}

// The days and minutes need no test, since AddToBatch fills them only together with a reading.
bool BatchEmpty(const WriteBatch& b) {
  return b.readings.empty() && b.events.empty() && b.statuses.empty() && b.alarms.empty();
}

std::vector<Statement> ReadingInserts(const std::vector<ReadingRow>& rows) {
  return Inserts(
      rows,
      "INSERT INTO readings (station, channel, time, sample, sv, pv, fs, sum, unit, flow, safe, "
      "fresh)",
      12, " ON CONFLICT DO NOTHING", [](const ReadingRow& r, auto& p) {
        // The values are pushed in the order of the column list, to which they are tied by
        // position alone.
        p.push_back(r.station);
        p.push_back(std::to_string(r.channel));
        p.push_back(UtcText(r.time));
        p.push_back(r.sample ? std::optional(std::to_string(*r.sample)) : std::nullopt);
        for (const auto* value : {&r.sv, &r.pv, &r.fs, &r.sum}) p.push_back(Number(*value));
        p.push_back(r.unit);
        for (bool flag : {r.flow, r.safe, r.fresh}) p.push_back(Bool(flag));
      });
}

std::vector<Statement> EventInserts(const std::vector<EventRow>& rows) {
  return Inserts(rows, "INSERT INTO events (station, time, sample, text)", 4,
                 " ON CONFLICT DO NOTHING", [](const EventRow& r, auto& p) {
                   p.push_back(r.station);
                   p.push_back(UtcText(r.time));
                   p.push_back(std::to_string(r.sample));
                   p.push_back(r.text);
                 });
}

std::vector<Statement> StatusStatements(const StatusRow& row) {
  // The received time is in milliseconds, while UtcText is given seconds here as it is for the
  // readings.
  const std::string received = UtcText(row.received / 1000);
  // An offline status (the last will above all) leaves what the station last ran.
  Statement station{
      "INSERT INTO stations (station, online, model, port, version, changed) "
      "VALUES ($1, $2, $3, $4, $5, $6) ON CONFLICT (station) DO UPDATE SET "
      "online = EXCLUDED.online, changed = EXCLUDED.changed, "
      "model = CASE WHEN EXCLUDED.online THEN EXCLUDED.model ELSE stations.model END, "
      "port = CASE WHEN EXCLUDED.online THEN EXCLUDED.port ELSE stations.port END, "
      "version = CASE WHEN EXCLUDED.online THEN EXCLUDED.version ELSE stations.version END",
      {row.station, Bool(row.online), row.model, row.port, row.version, received}};
  Statement log{
      "INSERT INTO status_log (station, received, online, model, port, version) "
      "VALUES ($1, $2, $3, $4, $5, $6)",
      {row.station, received, Bool(row.online), row.model, row.port, row.version}};
  return {std::move(station), std::move(log)};
}

std::vector<Statement> AlarmStatements(const AlarmsRow& row) {
  const std::string received = UtcText(row.received / 1000);
  std::vector<Statement> out;
  // Those not listed now have ended; the list is the whole truth of the station's alarms.
  Statement ended{"UPDATE alarms SET active = false, ended = $2 WHERE station = $1 AND active",
                  {row.station, received}};
  // Ending comes before the inserts: with A and B active and only B listed, both are ended, then
  // B's conflict clause makes it active again and A stays ended. An empty list leaves just this
  // update.
  out.push_back(std::move(ended));
  for (const ActiveAlarm& a : row.alarms) {
    out.push_back(Statement{
        "INSERT INTO alarms (station, channel, rule, since, acknowledged, active) "
        "VALUES ($1, $2, $3, $4, $5, true) ON CONFLICT (station, channel, rule, since) DO UPDATE "
        "SET acknowledged = EXCLUDED.acknowledged, active = true, ended = NULL",
        {row.station, std::to_string(a.channel), a.rule, UtcText(a.since), Bool(a.acknowledged)}});
  }
  return out;
}

// Needs at least one minute, because the word VALUES enters the text with the first row.
Statement PendingRollups(const std::set<int64_t>& minutes) {
  Statement s{"INSERT INTO rollup_pending (minute)", {}};
  const char* separator = " VALUES ";
  for (int64_t minute : minutes) {
    s.sql += separator + Placeholders(s.params.size(), 1);
    s.params.push_back(UtcText(minute));
    separator = ",";
  }
  s.sql += " ON CONFLICT DO NOTHING";
  return s;
}
