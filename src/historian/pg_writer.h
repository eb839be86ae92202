// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "historian/message_time.h"
#include "historian/pg_connection.h"
#include "historian/spool.h"
#include "historian/write_batch.h"

struct HistoryWriterSettings {
  std::string conninfo;
  int keep_days = 90;
  LocalToUtc local;
  // A line for the log (stderr, the journal under systemd).
  std::function<void(const std::string&)> log;
  // Told, on the writer's thread, of every batch once it is committed.
  std::function<void(const WriteBatch&)> committed = [](const WriteBatch&) {};
};

// What the writer did so far.
struct HistoryCounts {
  uint64_t readings = 0, events = 0, statuses = 0, alarms = 0;
  uint64_t bad = 0;             // messages refused, each logged with its topic
  uint64_t offset_missing = 0;  // times read as local time
  uint64_t damaged = 0;         // spool records that failed their check
  bool database_open = false;
};

// Takes the spool's messages into PostgreSQL on a thread of its own: reads what was spooled since
// the last commit, writes it in one transaction every fraction of a second, and only then moves
// the spool's committed place on. While the database is away the spool keeps growing and the
// writer tries again with a growing pause. Once a minute it rolls finished minutes up, and once an
// hour it drops the raw days past keep_days (their rollups stay).
class HistoryWriter {
 public:
  HistoryWriter(HistoryWriterSettings settings, Spool& spool);
  ~HistoryWriter();
  HistoryWriter(const HistoryWriter&) = delete;
  HistoryWriter& operator=(const HistoryWriter&) = delete;

  HistoryCounts Counts() const;
  // Ends the thread after the batch in hand.
  void Stop();

 private:
  struct Taken {
    std::string topic;
    StationMessage message;
  };

  void Run();
  bool Connect();
  std::vector<Taken> Take(SpoolPosition& position);
  void Write(const std::vector<Taken>& taken);
  void WriteBatchNow(const WriteBatch& batch);
  void WriteEachAlone(const std::vector<Taken>& taken);
  void RollUp(std::optional<int64_t> before_day);
  void DropOldDays();
  void Refused(const std::string& topic, const std::string& reason);
  void Pause(std::chrono::milliseconds pause);

  HistoryWriterSettings settings_;
  Spool& spool_;
  PgConnection db_;
  std::set<int64_t> days_made_;
  std::set<std::string> without_offset_;  // stations told of in the log
  std::string database_problem_;
  std::string spool_problem_;
  using Clock = std::chrono::steady_clock;
  Clock::time_point next_rollup_{}, next_retention_{};
  int refused_this_second_ = 0;
  Clock::time_point refusal_second_{};

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  bool stopping_ = false;
  HistoryCounts counts_;
  std::thread thread_;
};
