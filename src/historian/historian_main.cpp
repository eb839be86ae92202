// SPDX-License-Identifier: MIT
#include <QCoreApplication>
#include <QTimer>
#include <atomic>
#include <csignal>
#include <iostream>
#include <mutex>

#include "historian/historian_args.h"
#include "historian/local_clock.h"
#include "historian/mqtt_intake.h"
#include "historian/pg_writer.h"
#include "historian/qt_dashboard.h"
#include "storage/publish_settings_file.h"

namespace {

// Starts the historian process and holds it until SIGTERM or SIGINT. Settings are checked before
// the first object with work of its own is built. After that, messages flow from MqttIntake into
// the Spool and from there to HistoryWriter, whose committed batches update the FleetBoard that
// the dashboard is built on. Signals travel the other way: the handler sets this flag, a timer
// sees it and ends the Qt event loop, and the code after the loop stops the parts in order.
std::atomic<bool> g_stop{false};

void OnSignal(int) {
  g_stop = true;
}

void Log(const std::string& line) {
  // The intake logs from its own thread as well as main's, so the lock keeps lines from mixing.
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  std::cerr << "kvx-historian: " << line << std::endl;
}

std::string SpoolFolder(const HistorianArgs& a) {
  if (!a.spool.empty()) return a.spool;
  // An unset and an empty variable count the same. With STATE_DIRECTORY=/var/lib/x the spool is
  // /var/lib/x/spool; otherwise it is relative to the working directory.
  const char* state = std::getenv("STATE_DIRECTORY");
  return state && *state ? std::string(state) + "/spool" : "kvx-historian-spool";
}

}  // namespace

int main(int argc, char** argv) {
  QCoreApplication app(argc, argv);
  std::vector<std::string> words(argv + 1, argv + argc);
  const HistorianParse parse = ParseHistorianArgs(words);
  if (!parse.args) {
    std::cerr << "kvx-historian: " << parse.error << "\n";
    return 2;
  }
  const HistorianArgs& a = *parse.args;
  if (a.help) {
    std::cout << kHistorianUsage;
    return 0;
  }
  std::string refusal;
  IntakeSettings intake_settings;
  intake_settings.broker = *ParseBrokerUrl(a.broker, refusal);
  const PublishSettings publish = LoadPublishSettingFile(a.folder, refusal);
  // The first refusal wins: each later check runs only while the text is still empty, so its
  // reason is not overwritten. Exit code 2 stands for bad arguments or settings, 1 for a spool or
  // dashboard that cannot start.
  if (refusal.empty()) refusal = CaFileRefusal(publish.CA_FILE);
  if (refusal.empty() && !publish.PASSWORD_FILE.empty()) {
    intake_settings.password = ReadPasswordFile(publish.PASSWORD_FILE, refusal);
  }
  if (!refusal.empty()) {
    std::cerr << "kvx-historian: " << refusal << "\n";
    return 2;
  }
  intake_settings.username = publish.USERNAME;
  intake_settings.ca_file = publish.CA_FILE;
  intake_settings.client_id = a.client_id;
  intake_settings.share_group = a.share_group;
  intake_settings.log = Log;

  // Optional so that it can be built inside the try and still outlive it; the writer and the
  // intake both hold on to this one spool.
  std::optional<Spool> spool;
  try {
    spool.emplace(SpoolFolder(a));
  } catch (const std::runtime_error& e) {
    std::cerr << "kvx-historian: " << e.what() << "\n";
    return 1;
  }

  FleetBoard board;
  HistoryWriterSettings writer_settings;
  writer_settings.conninfo = a.database;
  writer_settings.keep_days = a.keep_days;
  writer_settings.local = LocalToUtcHere;
  writer_settings.log = Log;
  // Captures the board by reference, so the board must outlive the writer; being declared earlier,
  // it is destroyed later.
  writer_settings.committed = [&board](const WriteBatch& batch) { board.Take(batch); };

  std::unique_ptr<QtDashboard> dashboard;
  if (a.http_port != 0) {
    dashboard = std::make_unique<QtDashboard>(board, a.database);
    if (!dashboard->Listen(a.http_address, a.http_port, refusal)) {
      std::cerr << "kvx-historian: " << refusal << "\n";
      return 1;
    }
    Log("dashboard on http://" + a.http_address + ":" + std::to_string(a.http_port) + "/");
  }

  HistoryWriter writer(writer_settings, *spool);
  MqttIntake intake(intake_settings, *spool);

  std::signal(SIGTERM, OnSignal);
  std::signal(SIGINT, OnSignal);
  QTimer watch;
  // Quitting Qt is not allowed inside a signal handler, so the flag is polled here. A signal that
  // comes before exec() is not lost: the first tick finds it.
  QObject::connect(&watch, &QTimer::timeout, [&] {
    if (g_stop) app.quit();
  });
  watch.start(100);
  // The counts in the log once a minute, while anything moves.
  QTimer counts;
  std::string last_counts;
  auto log_counts = [&](bool always) {
    const HistoryCounts n = writer.Counts();
    const std::string line =
        "heard " + std::to_string(intake.Received()) + " messages (" +
        std::to_string(intake.Refused()) + " refused unkept); stored " +
        std::to_string(n.readings) + " readings, " + std::to_string(n.events) + " events, " +
        std::to_string(n.statuses) + " statuses, " + std::to_string(n.alarms) +
        " alarm lists; refused " + std::to_string(n.bad) + "; " + std::to_string(n.offset_missing) +
        " without a UTC offset; broker " + (intake.Connected() ? "connected" : "away") +
        ", database " + (n.database_open ? "connected" : "away");
    if (always || line != last_counts) Log(line);
    last_counts = line;
  };
  QObject::connect(&counts, &QTimer::timeout, [&] { log_counts(false); });
  counts.start(60000);
  app.exec();
  Log("stopping");
  // The intake goes first: its Stop joins the thread that appends to the spool, so its last
  // messages are there before the writer is stopped. The final counts come after both.
  intake.Stop();
  writer.Stop();
  log_counts(true);
  return 0;
}
