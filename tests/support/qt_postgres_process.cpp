// SPDX-License-Identifier: MIT
#include "support/qt_postgres_process.h"

#include <pwd.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/qt_broker_process.h"
#include "support/qt_wait_for.h"

namespace {

#ifdef KVX_PG_BIN
// Runs a throwaway PostgreSQL server: Start makes a cluster with initdb, appends its settings and
// ends in Launch, which spawns the server and polls until it takes connections. Run carries out
// the short helper commands to their end, while server_ holds the long-lived process. Start
// settles as_postgres_ and port_ before Launch reads them, so Launch after Stop comes back on the
// same folder and port.
const QString kBin = KVX_PG_BIN;
#else
const QString kBin = "/usr/lib/postgresql/15/bin";
#endif

}  // namespace

bool PostgresProcess::Run(const QStringList& command, std::string& output) {
  QProcess p;
  QStringList args = command;
  QString program = args.takeFirst();
  if (as_postgres_) {
    // Prepending builds the line back to front: "initdb -D x" becomes "runuser -u postgres --
    // initdb -D x". The "--" keeps runuser from reading the command's options as its own.
    args.prepend(program);
    args.prepend("--");
    args.prepend("postgres");
    args.prepend("-u");
    program = "runuser";
  }
  p.setProcessChannelMode(QProcess::MergedChannels);
  p.start(program, args);
  const bool ok =
      p.waitForFinished(60000) && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
  output = p.readAll().toStdString();
  return ok;
}

bool PostgresProcess::Start() {
  if (!std::filesystem::exists((kBin + "/initdb").toStdString())) {
    failure = "PostgreSQL 15 is not installed (" + kBin.toStdString() + "/initdb)";
    return false;
  }
  as_postgres_ = geteuid() == 0;
  if (as_postgres_) {
    const passwd* user = getpwnam("postgres");
    if (user == nullptr) {
      failure = "run as root, but there is no postgres user to run PostgreSQL as";
      return false;
    }
    // The temporary folder belongs to root, and initdb, run as postgres, has to create "data"
    // inside it.
    if (chown(dir_.path().toLocal8Bit().constData(), user->pw_uid, user->pw_gid) != 0) {
      failure = "the folder cannot be handed to the postgres user";
      return false;
    }
  }
  std::string output;
  if (!Run({kBin + "/initdb", "-D", dir_.path() + "/data", "-U", "postgres", "-A", "trust", "-E",
            "UTF8", "--locale=C", "--no-sync"},
           output)) {
    failure = "initdb failed: " + output;
    return false;
  }
  port_ = FreePort();
  // Appended, since the last entry of a name wins in postgresql.conf: these lines override what
  // initdb wrote above them.
  std::ofstream conf((dir_.path() + "/data/postgresql.conf").toStdString(), std::ios::app);
  conf << "port = " << port_ << "\nlisten_addresses = '127.0.0.1'\nunix_socket_directories = '"
       << dir_.path().toStdString() << "'\nfsync = off\nlog_min_messages = warning\n";
  conf.close();
  return Launch();
}

bool PostgresProcess::Launch() {
  QStringList args{kBin + "/postgres", "-D", dir_.path() + "/data"};
  QString program = args.takeFirst();
  if (as_postgres_) {
    args.prepend(program);
    args = QStringList{"-u", "postgres", "--"} + args;
    program = "runuser";
  }
  server_.setProcessChannelMode(QProcess::MergedChannels);
  server_.start(program, args);
  if (!server_.waitForStarted(5000)) {
    failure = "postgres did not start";
    return false;
  }
  std::string output;
  // A started process is not yet a ready server, so pg_isready is run again and again until it
  // exits with 0.
  const bool ready = WaitFor(
      [&] {
        return Run({kBin + "/pg_isready", "-h", "127.0.0.1", "-p", QString::number(port_)}, output);
      },
      30000);
  if (!ready) failure = "postgres did not take connections: " + server_.readAll().toStdString();
  return ready;
}

void PostgresProcess::Stop() {
  if (server_.state() == QProcess::NotRunning) return;
  // The postmaster itself, not runuser before it: SIGINT is its fast shutdown.
  std::ifstream pid_file((dir_.path() + "/data/postmaster.pid").toStdString());
  // Stays 0 when the file is missing or unreadable, and then no signal goes out: kill with pid 0
  // would hit the test's own process group.
  pid_t pid = 0;
  if (pid_file >> pid && pid > 0) ::kill(pid, SIGINT);
  if (!server_.waitForFinished(20000)) {
    server_.kill();
    server_.waitForFinished(5000);
  }
}

std::string PostgresProcess::Conninfo(const std::string& database) const {
  return "host=127.0.0.1 port=" + std::to_string(port_) + " user=postgres dbname=" + database +
         " connect_timeout=5";
}
