// SPDX-License-Identifier: MIT
#include "support/qt_historian_process.h"

#include <mosquitto.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "support/qt_wait_for.h"

namespace {

// Gives tests a historian process fed by a real broker and writing to a real database. The fixture
// starts the broker and database first, then the historian with their addresses. PublishAll sends
// messages through libmosquitto and counts acknowledgements in this struct, which the callback
// reaches through its user data pointer. Tests then poll the database with WaitForNumber or the
// collected output with LogHas.
struct Acks {
  int acknowledged = 0;
};

void OnPublish(mosquitto*, void* data, int) {
  ++static_cast<Acks*>(data)->acknowledged;
}

}  // namespace

bool HistorianProcess::Start(const BrokerProcess& broker, const PostgresProcess& db,
                             const std::string& spool, const std::vector<std::string>& extra) {
#ifndef KVX_HISTORIAN_EXE
  return false;
#else
  // The tests' readings are of fixed days: kept raw however long ago those are.
  QStringList args{"--broker",    QString::fromStdString(broker.Url()),
                   "--database",  QString::fromStdString(db.Conninfo()),
                   "--spool",     QString::fromStdString(spool),
                   "--client-id", "kvx-historian-test",
                   "--keep-days", "36500"};
  for (const std::string& a : extra) args << QString::fromStdString(a);
  // Both streams go into one, so Log also sees what is written to standard error.
  process_.setProcessChannelMode(QProcess::MergedChannels);
  process_.start(KVX_HISTORIAN_EXE, args);
  if (!process_.waitForStarted(5000)) return false;
  // Subscribed once the log says so: the broker then keeps the session's messages.
  return WaitFor([&] { return Log().find("connected to ") != std::string::npos; }, 10000) &&
         WaitFor([&] { return broker.Subscriptions("kvx/#") > 0; }, 5000);
#endif
}

void HistorianProcess::Kill() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.kill();
  process_.waitForFinished(5000);
  // Collects what the process wrote before it died, so the log is complete for later searches.
  Log();
}

void HistorianProcess::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  // Asks for an orderly end first and falls back to a kill after 10 seconds.
  if (!process_.waitForFinished(10000)) Kill();
  Log();
}

std::string HistorianProcess::Log() {
  // readAll hands out each byte once, so the text is gathered in log_ and searches cover the
  // earlier output as well.
  log_ += process_.readAll().toStdString();
  return log_;
}

bool HistorianProcess::LogHas(const std::string& text, int ms) {
  return WaitFor([&] { return Log().find(text) != std::string::npos; }, ms);
}

bool PublishAll(const BrokerProcess& broker, const std::vector<Message>& messages, bool retained) {
  mosquitto_lib_init();
  Acks acks;
  // With no id given, the library makes one up, which needs the clean session asked for here. The
  // address of acks is kept by the client, so acks must outlive it.
  mosquitto* mosq = mosquitto_new(nullptr, true, &acks);
  mosquitto_publish_callback_set(mosq, OnPublish);
  bool ok = mosquitto_connect(mosq, "127.0.0.1", broker.Port(), 10) == MOSQ_ERR_SUCCESS;
  for (const auto& [topic, payload] : messages) {
    if (!ok) break;
    ok = mosquitto_publish(mosq, nullptr, topic.c_str(), static_cast<int>(payload.size()),
                           payload.data(), 1, retained) == MOSQ_ERR_SUCCESS;
    // No network thread runs, so this call moves the traffic: it sends what is queued and takes in
    // acknowledgements without waiting.
    mosquitto_loop(mosq, 0, 1);
  }
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  // At QoS 1 the callback runs once the broker has acknowledged a message. Three messages thus
  // need a count of 3 within 20 seconds; an empty list succeeds as soon as the connection call
  // does.
  while (ok && acks.acknowledged < static_cast<int>(messages.size()) &&
         std::chrono::steady_clock::now() < until) {
    ok = mosquitto_loop(mosq, 50, 1) == MOSQ_ERR_SUCCESS;
  }
  ok = ok && acks.acknowledged == static_cast<int>(messages.size());
  mosquitto_disconnect(mosq);
  mosquitto_destroy(mosq);
  return ok;
}

std::string StateJson(const std::string& time, int channel, double sv, double pv) {
  return "{\"time\":\"" + time + "\",\"sample\":3,\"channel\":" + std::to_string(channel) +
         ",\"sv\":" + SqlNumber(sv) + ",\"pv\":" + SqlNumber(pv) +
         ",\"fs\":100,\"unit\":\"sccm\",\"flow\":true,\"sum\":1.5,\"safe\":false,\"fresh\":true}";
}

// The set value is fixed at 50. Station "a" and channel 3 give the topic kvx/a/ch3/state.
Message Reading(const std::string& station, int channel, const std::string& time, double pv) {
  return {"kvx/" + station + "/ch" + std::to_string(channel) + "/state",
          StateJson(time, channel, 50, pv)};
}

void HistorianTest::SetUp() {
  // ASSERT_TRUE leaves SetUp at the first failure, so the historian is not started without its
  // broker and database.
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(db.Start()) << db.failure;
  ASSERT_TRUE(StartHistorian()) << historian.Log();
}

bool HistorianTest::StartHistorian(const std::vector<std::string>& extra) {
  // The spool folder is the same on each start, so a restarted historian finds what the previous
  // run left there.
  return historian.Start(broker, db, spool.path().toStdString() + "/spool", extra);
}

// Opens a connection for each call. The result is -1 for a failed connection or query, a null
// value, or anything other than exactly one row; the value itself must read as an integer.
long long HistorianTest::Number(const std::string& sql) {
  PgConnection c;
  std::string failure;
  if (!c.Open(db.Conninfo(), failure)) return -1;
  try {
    PgResult r = c.Run(sql);
    return PgRows(r.get()) == 1 ? std::stoll(PgText(r.get(), 0, 0).value_or("-1")) : -1;
  } catch (const PgFailure&) {
    return -1;
  }
}

std::size_t HistorianTest::SpoolBytes() const {
  std::size_t bytes = 0;
  std::error_code ec;
  // With the error code, a spool folder that does not exist gives 0 instead of an exception.
  for (const auto& entry :
       std::filesystem::directory_iterator(spool.path().toStdString() + "/spool", ec)) {
    if (entry.path().extension() == ".spool") bytes += entry.file_size(ec);
  }
  return bytes;
}

std::string HistorianTest::CountOf(const std::string& station) {
  return "SELECT count(*) FROM readings WHERE station = '" + station + "'";
}

bool HistorianTest::WaitForNumber(const std::string& sql, long long want, int ms) {
  // A failed query reads as -1, so while `want` is 0 or more a database error just means another
  // try until the time is up.
  return WaitFor([&] { return Number(sql) == want; }, ms);
}
