// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>

// A PostgreSQL server of its own, made by initdb in a fresh folder and run on 127.0.0.1 on a free
// port; stopped and removed when this goes. initdb refuses root: run as root, the server is run as
// the postgres user the Debian package makes, with the folder handed to it.
class PostgresProcess {
 public:
  PostgresProcess() = default;
  PostgresProcess(const PostgresProcess&) = delete;
  PostgresProcess& operator=(const PostgresProcess&) = delete;
  ~PostgresProcess() { Stop(); }

  // Makes the cluster and starts it; false with `failure` when PostgreSQL is missing or fails.
  bool Start();
  // A fast shutdown, as an administrator's restart does; Launch starts it again on the same port.
  void Stop();
  bool Launch();

  // A connection string to `database` as the cluster's superuser.
  std::string Conninfo(const std::string& database = "postgres") const;
  int Port() const { return port_; }

  std::string failure;

 private:
  bool Run(const QStringList& command, std::string& output);

  QTemporaryDir dir_;
  QProcess server_;
  int port_ = 0;
  bool as_postgres_ = false;
};
