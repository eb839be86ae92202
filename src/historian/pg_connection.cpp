// SPDX-License-Identifier: MIT
#include "historian/pg_connection.h"

#include <libpq-fe.h>

#include "historian/history_schema.h"

namespace {

// Any number, as long as it is the historian's own: the migration's lock.
constexpr long long kSchemaLock = 0x6b76785f68697374;  // "kvx_hist"

}  // namespace

void PgResultFree::operator()(pg_result* result) const {
  PQclear(result);
}

PgConnection::~PgConnection() {
  Close();
}

// Any earlier connection is closed first, so the same object can be opened again after a loss.
// Every failing path closes it too, so IsOpen is false whenever this returns false.
bool PgConnection::Open(const std::string& conninfo, std::string& failure) {
  Close();
  // PQconnectdb can hand back a connection object even when connecting failed. The reason is read
  // from that object, so it has to be copied before Close frees it.
  conn_ = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn_) != CONNECTION_OK) {
    failure = PQerrorMessage(conn_);
    while (!failure.empty() && (failure.back() == '\n' || failure.back() == ' '))
      failure.pop_back();
    Close();
    return false;
  }
  try {
    // With the session in UTC, times come back as UTC text. The second setting hushes notices such
    // as the one CREATE TABLE IF NOT EXISTS gives for a table already there.
    Run("SET TIME ZONE 'UTC'; SET client_min_messages = warning");
  } catch (const PgFailure& f) {
    failure = f.message;
    Close();
    return false;
  }
  return true;
}

bool PgConnection::IsOpen() const {
  return conn_ != nullptr && PQstatus(conn_) == CONNECTION_OK;
}

void PgConnection::Close() {
  if (conn_ != nullptr) PQfinish(conn_);
  conn_ = nullptr;
}

PgResult PgConnection::Run(const Statement& statement) {
  if (conn_ == nullptr) throw PgFailure{"not connected to the database", true};
  std::vector<const char*> values;
  values.reserve(statement.params.size());
  // The pointers borrow from `statement.params`, which outlives the call. A parameter without a
  // value becomes a null pointer, which libpq sends as SQL NULL.
  for (const auto& p : statement.params) values.push_back(p ? p->c_str() : nullptr);
  // Without parameters a statement may be several (the schema's steps); with them, one.
  PgResult result(values.empty()
                      ? PQexec(conn_, statement.sql.c_str())
                      : PQexecParams(conn_, statement.sql.c_str(), static_cast<int>(values.size()),
                                     nullptr, values.data(), nullptr, nullptr, 0));
  // libpq may return no result at all, for instance when sending failed. That counts as fatal, and
  // the message is then taken from the connection.
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  if (status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK) return result;
  std::string message = result ? PQresultErrorMessage(result.get()) : PQerrorMessage(conn_);
  while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) message.pop_back();
  throw PgFailure{message, PQstatus(conn_) != CONNECTION_OK};
}

void InTransaction(PgConnection& db, const std::function<void()>& work) {
  db.Run("BEGIN");
  try {
    work();
    db.Run("COMMIT");
  } catch (const PgFailure&) {
    // On a lost connection the server ends the transaction by itself, and a ROLLBACK sent here
    // would raise a second failure over the first.
    if (db.IsOpen()) db.Run("ROLLBACK");
    throw;
  }
}

void MigrateSchema(PgConnection& db) {
  db.Run("CREATE TABLE IF NOT EXISTS history_schema (version integer NOT NULL)");
  const auto& steps = SchemaSteps();
  // With three steps and an empty table, the passes see versions 0, 1 and 2 and run steps[0] to
  // steps[2]; the fourth sees 3 and ends the loop.
  for (bool newest = false; !newest;) {
    InTransaction(db, [&] {
      // The lock lasts until the transaction ends. The version is read only after it is held, so a
      // second historian sees the step the first has just committed.
      db.Run(Statement{"SELECT pg_advisory_xact_lock($1)", {std::to_string(kSchemaLock)}});
      PgResult version = db.Run("SELECT version FROM history_schema");
      const int now = PgRows(version.get()) == 0 ? 0 : std::stoi(*PgText(version.get(), 0, 0));
      newest = now >= static_cast<int>(steps.size());
      if (newest) return;
      db.Run(std::string(steps[static_cast<std::size_t>(now)]));
      db.Run(now == 0 ? "INSERT INTO history_schema (version) VALUES (1)"
                      : "UPDATE history_schema SET version = version + 1");
    });
  }
}

std::optional<std::string> PgText(pg_result* result, int row, int column) {
  if (PQgetisnull(result, row, column)) return std::nullopt;
  return std::string(PQgetvalue(result, row, column),
                     static_cast<std::size_t>(PQgetlength(result, row, column)));
}

int PgRows(pg_result* result) {
  return PQntuples(result);
}
