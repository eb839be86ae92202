// SPDX-License-Identifier: MIT
#pragma once

#include <gtest/gtest.h>

#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <utility>
#include <vector>

#include "historian/pg_connection.h"
#include "support/qt_broker_process.h"
#include "support/qt_postgres_process.h"

// kvx-historian as a process, against a broker and a database the test started.
class HistorianProcess {
 public:
  ~HistorianProcess() { Kill(); }
  bool Start(const BrokerProcess& broker, const PostgresProcess& db, const std::string& spool,
             const std::vector<std::string>& extra = {});
  // SIGKILL: no goodbye, no last flush.
  void Kill();
  // SIGTERM, as systemd stops it.
  void Stop();
  // What it logged so far.
  std::string Log();
  // Whether the log holds `text`, waiting up to `ms` for it.
  bool LogHas(const std::string& text, int ms = 5000);

 private:
  QProcess process_;
  std::string log_;
};

using Message = std::pair<std::string, std::string>;  // topic, payload

// Publishes `messages` with QoS 1 in order (retained when asked) and waits until the broker
// acknowledged each.
bool PublishAll(const BrokerProcess& broker, const std::vector<Message>& messages,
                bool retained = false);

// A station's state message as the stations send it.
std::string StateJson(const std::string& time, int channel, double sv, double pv);
Message Reading(const std::string& station, int channel, const std::string& time, double pv);

// A broker, a PostgreSQL and a spool folder for each test; the historian started on them.
class HistorianTest : public ::testing::Test {
 protected:
  void SetUp() override;
  bool StartHistorian(const std::vector<std::string>& extra = {});
  // The single number `sql` gives, -1 when the database does not answer.
  long long Number(const std::string& sql);
  // The bytes the historian's spool holds.
  std::size_t SpoolBytes() const;
  // "SELECT count(*)" of the readings of `station`.
  static std::string CountOf(const std::string& station);
  // Waits until `sql` gives `want`; true when it did within `ms`.
  bool WaitForNumber(const std::string& sql, long long want, int ms);

  BrokerProcess broker;
  PostgresProcess db;
  QTemporaryDir spool;
  HistorianProcess historian;
};
