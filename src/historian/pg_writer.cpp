// SPDX-License-Identifier: MIT
#include "historian/pg_writer.h"

#include "historian/history_schema.h"
#include "historian/local_clock.h"
#include "historian/station_message.h"

namespace {

// A batch is what arrived in this while, or as many records, whichever comes first.
constexpr std::chrono::milliseconds kBatchWhile{200};
// Run also compares against this: a batch this large means more is probably waiting, so the next
// one is read without a pause.
constexpr std::size_t kMostPerBatch = 20000;
constexpr std::chrono::seconds kRollupEvery{20};
// A minute is rolled up once no reading of it is expected any more; a late one rolls it again.
constexpr int kRollupAfterSeconds = 90;
constexpr std::chrono::hours kRetentionEvery{1};
// Refusals logged one by one each second; the rest are counted.
constexpr int kRefusalsLoggedPerSecond = 20;

}  // namespace

HistoryWriter::HistoryWriter(HistoryWriterSettings settings, Spool& spool)
    : settings_(std::move(settings)), spool_(spool) {
  thread_ = std::thread([this] { Run(); });
}

HistoryWriter::~HistoryWriter() {
  Stop();
}

// The flag is set under the mutex that Pause waits with, so a thread about to sleep cannot miss
// it. A second call finds nothing to join, which lets the destructor call this after an explicit
// Stop.
void HistoryWriter::Stop() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (thread_.joinable()) thread_.join();
}

HistoryCounts HistoryWriter::Counts() const {
  std::lock_guard lock(mutex_);
  return counts_;
}

// Waits for the whole pause, or returns early once Stop is called. The condition is checked before
// sleeping too, so a Stop that came first is not slept through.
void HistoryWriter::Pause(std::chrono::milliseconds pause) {
  std::unique_lock lock(mutex_);
  wake_.wait_for(lock, pause, [&] { return stopping_; });
}

// The database counts as open only once the schema is up to date too. If a migration step fails
// the connection is closed, so Run comes back here after its pause.
bool HistoryWriter::Connect() {
  std::string failure;
  if (db_.Open(settings_.conninfo, failure)) {
    try {
      MigrateSchema(db_);
      // What was known of existing partitions belonged to the earlier connection, so each day is
      // made sure of again.
      days_made_.clear();
      settings_.log("database connected, schema version " + std::to_string(SchemaSteps().size()));
      database_problem_.clear();
      std::lock_guard lock(mutex_);
      counts_.database_open = true;
      return true;
    } catch (const PgFailure& f) {
      failure = "the schema cannot be made: " + f.message;
      db_.Close();
    }
  }
  // Run tries again and again during an outage; a reason is logged only when it differs from the
  // last one.
  if (failure != database_problem_) {
    settings_.log("database unreachable, messages stay in the spool: " + failure);
    database_problem_ = failure;
  }
  std::lock_guard lock(mutex_);
  counts_.database_open = false;
  return false;
}

// Each refusal is counted, but only the first 20 of a window reach the log. A window opens with
// the first refusal that comes a second or more after the last one opened.
void HistoryWriter::Refused(const std::string& topic, const std::string& reason) {
  {
    std::lock_guard lock(mutex_);
    ++counts_.bad;
  }
  const auto now = Clock::now();
  if (now - refusal_second_ >= std::chrono::seconds(1)) {
    refusal_second_ = now;
    refused_this_second_ = 0;
  }
  if (++refused_this_second_ <= kRefusalsLoggedPerSecond) {
    settings_.log("refused a message on " + LogSafe(topic) + ": " + LogSafe(reason));
  }
}

// `position` is where reading starts, and the caller later commits it as the batch's end. Refused
// messages are left out of the result but lie before that end, so they are not read again.
std::vector<HistoryWriter::Taken> HistoryWriter::Take(SpoolPosition& position) {
  std::size_t damaged = 0;
  std::vector<SpooledMessage> spooled = spool_.Read(position, kMostPerBatch, damaged);
  if (damaged > 0) {
    settings_.log("the spool holds " + std::to_string(damaged) +
                  " damaged stretch(es); the rest of each segment was passed over");
    std::lock_guard lock(mutex_);
    counts_.damaged += damaged;
  }
  std::vector<Taken> taken;
  taken.reserve(spooled.size());
  uint64_t missing = 0;
  for (SpooledMessage& s : spooled) {
    ReadMessage read = ReadStationMessage(s.topic, s.payload, s.received, settings_.local);
    if (!read.message) {
      Refused(s.topic, read.refusal);
      continue;
    }
    // A day whose raw readings are dropped keeps only its rollups: rolling a minute up again from
    // a late reading alone would replace what the minute held.
    if (const auto* reading = std::get_if<ReadingRow>(&*read.message);
        reading != nullptr &&
        reading->time / 86400 < UtcNowMs() / 1000 / 86400 - settings_.keep_days) {
      // With keep_days at 90 and today as day 20000, a reading of day 19909 is refused and one of
      // day 19910 is taken. DropOldDays draws the same line, so the two must change together.
      Refused(s.topic, "a reading of " + UtcText(reading->time).substr(0, 10) + ", past the " +
                           std::to_string(settings_.keep_days) +
                           " days kept raw; that day's rollups stay as they are");
      continue;
    }
    if (read.offset_missing) {
      ++missing;
      const std::string station(TopicStation(s.topic));
      // The counter grows with every such message, while the log names each station once for as
      // long as the writer lives.
      if (without_offset_.insert(station).second) {
        settings_.log("station " + LogSafe(station) +
                      " sends times without a UTC offset; they are read as this machine's local "
                      "time");
      }
    }
    // The topic is moved away here, so any use of s.topic has to come before this line.
    taken.push_back({std::move(s.topic), std::move(*read.message)});
  }
  std::lock_guard lock(mutex_);
  counts_.offset_missing += missing;
  return taken;
}

// Partitions are made first, each in a short transaction of its own, since the inserts need them.
// All rows then go in one transaction, so a refused batch leaves none of its rows behind.
void HistoryWriter::WriteBatchNow(const WriteBatch& batch) {
  for (int64_t day : batch.days) {
    if (days_made_.contains(day)) continue;
    InTransaction(db_, [&] {
      // The day's number serves as the lock's key, so two writers making the same partition take
      // turns until the first commits.
      db_.Run(Statement{"SELECT pg_advisory_xact_lock($1)", {std::to_string(day)}});
      db_.Run(PartitionDdl(day));
    });
    // The day is noted only after the commit, so a failed attempt is made again with the next
    // batch.
    days_made_.insert(day);
  }
  InTransaction(db_, [&] {
    for (const Statement& s : ReadingInserts(batch.readings)) db_.Run(s);
    for (const Statement& s : EventInserts(batch.events)) db_.Run(s);
    for (const StatusRow& row : batch.statuses) {
      for (const Statement& s : StatusStatements(row)) db_.Run(s);
    }
    for (const AlarmsRow& row : batch.alarms) {
      for (const Statement& s : AlarmStatements(row)) db_.Run(s);
    }
    // The minutes to roll up are marked in the same transaction as their readings, so neither can
    // be stored without the other.
    if (!batch.minutes.empty()) db_.Run(PendingRollups(batch.minutes));
  });
}

void HistoryWriter::Write(const std::vector<Taken>& taken) {
  WriteBatch batch;
  for (const Taken& t : taken) AddToBatch(batch, t.message);
  WriteBatchNow(batch);
  {
    std::lock_guard lock(mutex_);
    // Counting comes after the commit, so a batch that failed and is written again is not counted
    // twice.
    counts_.readings += batch.readings.size();
    counts_.events += batch.events.size();
    counts_.statuses += batch.statuses.size();
    counts_.alarms += batch.alarms.size();
  }
  settings_.committed(batch);
}

void HistoryWriter::WriteEachAlone(const std::vector<Taken>& taken) {
  // The server refused the batch for something in it: each message alone finds which, and only
  // that one is refused.
  for (const Taken& t : taken) {
    try {
      Write({t});
    } catch (const PgFailure& f) {
      // A lost connection goes up to Run, which keeps the whole batch in hand. Messages already
      // written alone are then written again, so the inserts have to bear the same row twice.
      if (f.connection_lost) throw;
      Refused(t.topic, "the database refused it: " + f.message);
    }
  }
}

// Without a day, this takes the pending minutes older than 90 seconds. With one, it takes
// everything up to the end of that day, the day itself included: for day 1 the limit is 2 * 86400
// = 172800.
void HistoryWriter::RollUp(std::optional<int64_t> before_day) {
  const Statement due =
      before_day ? Statement{"SELECT minute FROM rollup_pending WHERE minute < $1 ORDER BY minute",
                             {UtcText((*before_day + 1) * 86400)}}
                 : Statement{
                       "SELECT minute FROM rollup_pending WHERE minute < now() - $1::interval "
                       "ORDER BY minute",
                       {std::to_string(kRollupAfterSeconds) + " seconds"}};
  PgResult minutes = db_.Run(due);
  for (int i = 0; i < PgRows(minutes.get()); ++i) {
    const std::string minute = *PgText(minutes.get(), i, 0);
    InTransaction(db_, [&] {
      // Removing the mark and writing the rollup succeed or fail together, so a minute whose
      // rollup fails stays pending.
      db_.Run(Statement{"DELETE FROM rollup_pending WHERE minute = $1", {minute}});
      db_.Run(Statement{kRollupMinuteSql, {minute}});
    });
  }
}

void HistoryWriter::DropOldDays() {
  // The days come from the database's own catalogue, so partitions made before this start are
  // found as well.
  PgResult parts = db_.Run(
      "SELECT c.relname FROM pg_inherits i JOIN pg_class c ON c.oid = i.inhrelid "
      "WHERE i.inhparent = 'readings'::regclass");
  const int64_t today = UtcNowMs() / 1000 / 86400;
  for (int i = 0; i < PgRows(parts.get()); ++i) {
    const std::optional<int64_t> day = PartitionDay(*PgText(parts.get(), i, 0));
    if (!day || *day >= today - settings_.keep_days) continue;
    // Its minutes are rolled up first: the rollups are what stays of the day.
    RollUp(*day);
    // SQL takes no parameter for a table's name; the name is built from the day's number.
    db_.Run("DROP TABLE IF EXISTS " + PartitionName(*day));
    days_made_.erase(*day);
    settings_.log("dropped the raw readings of " + UtcText(*day * 86400).substr(0, 10) + " (kept " +
                  std::to_string(settings_.keep_days) + " days); its rollups stay");
  }
}

void HistoryWriter::Run() {
  SpoolPosition position = spool_.Committed();
  std::vector<Taken> taken;
  SpoolPosition taken_end = position;
  // Tells an empty batch, which still has to be committed, from having no batch at all.
  bool in_hand = false;
  auto pause = std::chrono::milliseconds(500);
  while (true) {
    {
      std::lock_guard lock(mutex_);
      if (stopping_) break;
    }
    if (!db_.IsOpen() && !Connect()) {
      Pause(pause);
      // The pauses run 500, 1000, 2000, 4000 and 8000 ms, then stay at 10000 until a connection
      // succeeds.
      pause = std::min(pause * 2, std::chrono::milliseconds(10000));
      continue;
    }
    pause = std::chrono::milliseconds(500);
    // After a lost connection the batch is still in hand and is not read again, so its refusals
    // are not counted or logged twice.
    if (!in_hand) {
      taken_end = position;
      taken = Take(taken_end);
      in_hand = true;
    }
    try {
      if (!taken.empty()) {
        try {
          Write(taken);
        } catch (const PgFailure& f) {
          if (f.connection_lost) throw;
          WriteEachAlone(taken);
        }
      }
      // The place moves on only after the rows are committed, so a crash in between repeats rows
      // instead of losing them. It is saved for an empty batch too, since refused messages may
      // have been passed over.
      const std::string unsaved = spool_.Commit(taken_end);
      if (unsaved != spool_problem_) {
        settings_.log(unsaved.empty() ? "the spool's place is saved again"
                                      : unsaved + "; a restart writes some rows again");
        spool_problem_ = unsaved;
      }
      const bool more = taken.size() >= kMostPerBatch;
      position = taken_end;
      // The batch is let go before the rollups and the retention run, so a failure in those does
      // not write it again.
      in_hand = false;
      taken.clear();
      const auto now = Clock::now();
      if (now >= next_rollup_) {
        RollUp(std::nullopt);
        // The next time is set only after RollUp succeeds; after a failure it is due again at
        // once.
        next_rollup_ = now + kRollupEvery;
      }
      if (now >= next_retention_) {
        DropOldDays();
        next_retention_ = now + kRetentionEvery;
      }
      if (!more) Pause(kBatchWhile);
    } catch (const PgFailure& f) {
      // The batch stays in hand and is written again once the database is back.
      settings_.log("database lost: " + f.message);
      database_problem_ = f.message;
      // Closing sends the next round through Connect, even when the failure came from a rollup and
      // the connection itself still stood.
      db_.Close();
      std::lock_guard lock(mutex_);
      counts_.database_open = false;
    }
  }
}
