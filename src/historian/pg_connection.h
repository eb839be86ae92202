// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "historian/write_batch.h"

struct pg_conn;
struct pg_result;

// A result of libpq, cleared when it goes.
struct PgResultFree {
  void operator()(pg_result* result) const;
};
using PgResult = std::unique_ptr<pg_result, PgResultFree>;

// A failed statement: `connection_lost` when the server went away (the same work may succeed
// once connected again), else the server refused what was sent.
struct PgFailure {
  std::string message;
  bool connection_lost = false;
};

// One connection to the historian's database, its session in UTC.
class PgConnection {
 public:
  PgConnection() = default;
  ~PgConnection();
  PgConnection(const PgConnection&) = delete;
  PgConnection& operator=(const PgConnection&) = delete;

  // Connects to `conninfo`; the reason in `failure` when it cannot. The password stays out of it.
  bool Open(const std::string& conninfo, std::string& failure);
  bool IsOpen() const;
  void Close();

  // Runs `statement`; raises PgFailure. A result of rows comes back.
  PgResult Run(const Statement& statement);
  PgResult Run(const std::string& sql) { return Run(Statement{sql, {}}); }

 private:
  pg_conn* conn_ = nullptr;
};

// Runs `work` between BEGIN and COMMIT; a failure rolls the transaction back and is raised again.
void InTransaction(PgConnection& db, const std::function<void()>& work);

// Makes the tables or brings them to the newest version, one step at a time, each in a
// transaction under a lock, so two historians starting together take turns. Raises PgFailure.
void MigrateSchema(PgConnection& db);

// The text of column `column` of row `row`, none for NULL.
std::optional<std::string> PgText(pg_result* result, int row, int column);
int PgRows(pg_result* result);
