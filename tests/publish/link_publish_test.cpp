// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QProcess>
#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "publish/watch_table.h"
#include "support/port_locks.h"
#include "support/qt_broker_process.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"

namespace {

namespace fs = std::filesystem;

// Runs kvx-ctl as a separate process against a simulated device and a local broker, then compares
// what a subscriber heard with the files the run left on disk. Where the fixture's subscriber is
// used, it is listening before kvx-ctl starts, so the station's first message is heard too.
// Subscriber lines go through Split into topic and payload, then through StatesByChannel or
// EventsHeard, which sort them and drop repeats. CSV rows and JSON members stay strings
// throughout, so a number must be written alike in both places, not just be equal in value.
std::vector<std::string> FileLines(const fs::path& path) {
  std::ifstream in(path);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    // getline cuts at the line feed only. In files with CR LF line ends the carriage return would
    // otherwise stick to the last field and make equal texts differ.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
  }
  return lines;
}

// Cuts at every comma and drops one leading blank per field, so "3, 1.25" gives "3" and "1.25",
// ready to compare with the JSON text. Quotes have no special meaning here, and an empty field
// after a final comma is not returned.
std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::stringstream in(line);
  for (std::string field; std::getline(in, field, ',');) {
    fields.push_back(field.starts_with(" ") ? field.substr(1) : field);
  }
  return fields;
}

// The text of a member of one of the station's flat JSON messages.
std::string Member(const std::string& json, const std::string& key) {
  // The quotes and the colon belong to the searched text, so a value that merely contains the
  // key's word does not match.
  const std::string name = "\"" + key + "\":";
  std::size_t at = json.find(name);
  if (at == std::string::npos) return "";
  at += name.size();
  // A quoted value runs to the next quote, with escapes left as they are. Any other value runs to
  // the next comma or closing brace: in {"sample":41,"channel":6} the key sample gives 41.
  if (json[at] == '"') return json.substr(at + 1, json.find('"', at + 1) - at - 1);
  return json.substr(at, json.find_first_of(",}", at) - at);
}

struct Heard {
  std::string topic;
  std::string payload;
};

std::vector<Heard> Split(const std::vector<std::string>& lines) {
  std::vector<Heard> heard;
  for (const std::string& line : lines) {
    // Only the first blank separates, since a payload may hold blanks of its own, as event texts
    // do. This relies on station IDs without blanks, which holds for those used in these tests.
    const std::size_t blank = line.find(' ');
    heard.push_back(
        {line.substr(0, blank), blank == std::string::npos ? "" : line.substr(blank + 1)});
  }
  return heard;
}

// The state messages a subscriber heard, per channel (1 to 8) in the order heard, with the exact
// repeats QoS 1 may bring after a reconnect removed.
std::map<int, std::vector<std::string>> StatesByChannel(const std::vector<Heard>& heard,
                                                        const std::string& station) {
  std::map<int, std::vector<std::string>> states;
  for (const Heard& h : heard) {
    const std::string prefix = "kvx/" + station + "/ch";
    if (!h.topic.starts_with(prefix) || !h.topic.ends_with("/state")) continue;
    // The character after the prefix is the channel's single digit: "kvx/lab-1/ch3/state" gives
    // '3' - '0' = 3. The list is created with a channel's first message, so a silent channel has
    // no key, which the check for absent channels relies on.
    std::vector<std::string>& list = states[h.topic[prefix.size()] - '0'];
    // Only a repeat right after its original in the same channel is dropped. States of two logged
    // seconds carry different sample numbers, so neither is lost here.
    if (!list.empty() && list.back() == h.payload) continue;
    list.push_back(h.payload);
  }
  return states;
}

// The events heard, as "sample text", with the exact repeats QoS 1 may bring removed.
std::vector<std::string> EventsHeard(const std::vector<Heard>& heard, const std::string& station) {
  std::vector<std::string> events;
  for (const Heard& h : heard) {
    if (h.topic != "kvx/" + station + "/events") continue;
    const std::string event = Member(h.payload, "sample") + " " + Member(h.payload, "text");
    // The sample number in front keeps the same text from two different seconds as two entries;
    // without it they would collapse into one.
    if (events.empty() || events.back() != event) events.push_back(event);
  }
  return events;
}

// The status stays -1 until EndCtl has seen the process finish, so a run that hangs cannot pass
// for one that ended with 0. Destroying the QProcess kills a process that is still running.
struct CtlRun {
  QProcess process;
  int status = -1;
  std::string err;
};

// kvx-ctl as operators run it, in the simulator's folder (its COM2, and Publish.Set there).
void StartCtl(CtlRun& run, const SimProcess& sim, const QStringList& args) {
  // Relative names in the arguments, such as run.csv and Alarms.Set, resolve in this folder, where
  // the tests write the settings and read the results.
  run.process.setWorkingDirectory(sim.FolderText());
  run.process.start(KVX_CTL_EXE, QStringList{"--port", "2", "--model", "1"} + args);
  ASSERT_TRUE(run.process.waitForStarted(5000));
}

// Needs a run begun with StartCtl. A failed ASSERT leaves only this helper, not the calling test,
// so after a timeout the status keeps its -1 and the caller's own check of it fails as well.
void EndCtl(CtlRun& run, int timeout_ms) {
  ASSERT_TRUE(run.process.waitForFinished(timeout_ms));
  run.status = run.process.exitCode();
  run.err = run.process.readAllStandardError().toStdString();
}

class PublishLinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
#if !defined(KVX_CTL_EXE) || !defined(KVX_MOSQUITTO_EXE)
    GTEST_SKIP() << "kvx-ctl or mosquitto missing";
#endif
  }

  // Three seconds of `kvx-ctl log` publishing as Publish.Set says: its status and message, and
  // whether the subscriber heard the three states of channel 1 from `station`.
  void ExpectThreeSecondLog(const std::string& station, int status, const char* message,
                            bool delivered) {
    CtlRun run;
    StartCtl(run, sim,
             {"log", "--seconds", "3", "--out", QString::fromStdString(station) + ".csv"});
    EndCtl(run, 30000);
    EXPECT_EQ(run.status, status) << run.err;
    EXPECT_NE(run.err.find(message), std::string::npos) << run.err;
    const std::string topic = "kvx/" + station + "/ch1/state";
    EXPECT_EQ(WaitFor(
                  [&] {
                    const auto heard = Split(subscriber.Lines());
                    return std::count_if(heard.begin(), heard.end(),
                                         [&](const Heard& h) { return h.topic == topic; }) == 3;
                  },
                  3000),
              delivered);
  }

  // The CSV rows and the events of a run against what the subscriber heard: every row of the
  // CSV once per present channel, in order, with the values of the row, and every event.
  void ExpectHeardAsLogged(const std::vector<Heard>& heard, const std::string& station,
                           const fs::path& csv, int rows) {
    const std::vector<std::string> lines = FileLines(csv);
    // One line more than the rows, for the CSV's heading. It is an ASSERT because the loop below
    // indexes lines[n + 1].
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(rows + 1));
    const auto states = StatesByChannel(heard, station);
    // kvx-sim's demo plant: channels 4 and 7 absent.
    for (int ch : {1, 2, 3, 5, 6, 8}) {
      // This and the size check below must stop the function on failure: at() would throw for a
      // channel never heard, and list[n] would read past the end of a short list.
      ASSERT_TRUE(states.contains(ch)) << "channel " << ch;
      const std::vector<std::string>& list = states.at(ch);
      ASSERT_EQ(list.size(), static_cast<std::size_t>(rows)) << "channel " << ch;
      for (int n = 0; n < rows; ++n) {
        // The sample number is in column 0 and each channel owns a pair of columns, sv at 2 * ch
        // and pv after it: channel 1 has columns 2 and 3, channel 3 has 6 and 7.
        const std::vector<std::string> row = Fields(lines[n + 1]);
        EXPECT_EQ(Member(list[n], "sample"), row[0]) << "channel " << ch << " row " << n;
        EXPECT_EQ(Member(list[n], "sv"), row[2 * ch]) << "channel " << ch << " row " << n;
        EXPECT_EQ(Member(list[n], "pv"), row[2 * ch + 1]) << "channel " << ch << " row " << n;
      }
    }
    EXPECT_FALSE(states.contains(4) || states.contains(7));

    fs::path log = csv;
    // The event file lies beside the CSV under the same name: run.csv goes with run.LOG.
    log.replace_extension(".LOG");
    std::vector<std::string> logged;
    for (const std::string& line : FileLines(log)) {
      const std::vector<std::string> f = Fields(line);
      // Event lines have at least four fields and start with a digit, which leaves out headings
      // and other lines. The size is tested first so that f[0] and f[3] exist, and the cast keeps
      // isdigit defined for negative char values.
      if (f.size() >= 4 && f[0] != "NUM" && std::isdigit(static_cast<unsigned char>(f[0][0]))) {
        // The same form as EventsHeard gives: a first field 0 and a fourth field "logging start"
        // become "0 logging start".
        logged.push_back(f[0] + " " + f[3]);
      }
    }
    EXPECT_EQ(EventsHeard(heard, station), logged);
  }

  // gtest builds a new fixture for each test. Members are destroyed in reverse order, so the
  // subscriber goes before the broker it listens to.
  BrokerProcess broker;
  SubscriberProcess subscriber;
  SimProcess sim;
};

TEST_F(PublishLinkTest, AMinuteOfLoggingReachesTheSubscriberAsTheCsvRowsWithTheEvents) {
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker));
  // Every 15th reply lost: events of seconds without a report.
  ASSERT_TRUE(sim.Start(1, 2, {"--drop-every", "15"})) << sim.failure;
  CtlRun run;
  StartCtl(run, sim,
           {"log", "--seconds", "60", "--out", "run.csv", "--publish",
            QString::fromStdString(broker.Url()), "--station-id", "lab-1"});
  EndCtl(run, 90000);
  EXPECT_EQ(run.status, 0) << run.err;
  // The clean end's offline status comes last.
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto lines = subscriber.Lines();
        return !lines.empty() && Split({lines.back()})[0].topic == "kvx/lab-1/status" &&
               Member(Split({lines.back()})[0].payload, "state") == "offline";
      },
      10000));
  const std::vector<Heard> heard = Split(subscriber.Lines());
  ExpectHeardAsLogged(heard, "lab-1", sim.Folder() / "run.csv", 60);
  // The run's start first, its stop and then its save last; the seconds without a report between.
  const std::vector<std::string> events = EventsHeard(heard, "lab-1");
  ASSERT_GE(events.size(), 5u);
  EXPECT_EQ(events.front(), "0 logging start");
  EXPECT_EQ(events[events.size() - 2], "59 logging stop");
  EXPECT_EQ(events.back(), "59 saved run.csv");
  EXPECT_NE(std::count_if(
                events.begin(), events.end(),
                [](const std::string& e) { return e.ends_with(" no report: values repeated"); }),
            0);
  // Online first, offline when the log ends cleanly.
  EXPECT_EQ(heard.front().topic, "kvx/lab-1/status");
  EXPECT_EQ(Member(heard.front().payload, "state"), "online");
  EXPECT_EQ(Member(heard.front().payload, "model"), "KVX-1000");
  EXPECT_EQ(Member(heard.front().payload, "port"), "COM2");
  EXPECT_EQ(Member(heard.back().payload, "state"), "offline");
  // Both carry the session this run drew at its start.
  const std::string session = Member(heard.front().payload, "session");
  EXPECT_EQ(session.size(), 16u) << heard.front().payload;
  EXPECT_EQ(Member(heard.back().payload, "session"), session);
}

// Channel 3's plant stuck for its first 10 s with the flow on: the retained alarm set goes from
// empty to the no-flow alarm and back, and a subscriber coming after the run still sees it empty.
TEST_F(PublishLinkTest, TheRetainedAlarmSetFollowsAnAlarmsStartAndEnd) {
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker, "kvx/lab-4/alarms"));
  ASSERT_TRUE(sim.Start(1, 2, {"--stuck-channel", "3", "--stuck-for", "10"})) << sim.failure;
  std::ofstream(sim.Folder() / "Alarms.Set") << "CH3_NOFLOW=1\r\nCH3_NOFLOW_SECONDS=2\r\n";
  CtlRun send;
  StartCtl(send, sim, {"send", "FLOW_ON", "3"});
  EndCtl(send, 15000);
  ASSERT_EQ(send.status, 0) << send.err;
  CtlRun run;
  StartCtl(run, sim,
           {"log", "--seconds", "18", "--out", "run.csv", "--alarms", "Alarms.Set", "--publish",
            QString::fromStdString(broker.Url()), "--station-id", "lab-4"});
  EndCtl(run, 40000);
  EXPECT_EQ(run.status, 0) << run.err;

  const std::string none = R"(kvx/lab-4/alarms {"alarms":[]})";
  std::vector<std::string> sets;
  ASSERT_TRUE(WaitFor(
      [&] {
        sets = subscriber.Lines();
        return sets.size() >= 3 && sets.back() == none;
      },
      10000))
      << testing::PrintToString(sets);
  sets.erase(std::unique(sets.begin(), sets.end()), sets.end());
  ASSERT_EQ(sets.size(), 3u) << testing::PrintToString(sets);
  EXPECT_EQ(sets[0], none);
  const std::string active = Split({sets[1]})[0].payload;
  EXPECT_TRUE(active.starts_with(R"({"alarms":[{"channel":3,"rule":"NO FLOW","since":")"))
      << active;
  EXPECT_TRUE(active.ends_with(R"(","acknowledged":false}]})")) << active;
  // The start's time is the one of its event line.
  const std::vector<std::string> log = FileLines(sim.Folder() / "run.LOG");
  const auto start = std::find_if(log.begin(), log.end(), [](const std::string& line) {
    return line.ends_with(",alarm start CH3 NO FLOW");
  });
  ASSERT_NE(start, log.end());
  // "2026-12-15T16:30:01+01:00": the event line has the clock time, without the offset.
  const std::string since = Member(active, "since");
  ASSERT_EQ(since.size(), 25u) << since;
  EXPECT_NE(start->find(since.substr(11, 8)), std::string::npos) << *start;

  SubscriberProcess late;
  ASSERT_TRUE(late.Start(broker, "kvx/lab-4/alarms"));
  ASSERT_TRUE(WaitFor([&] { return !late.Lines().empty(); }, 5000));
  EXPECT_EQ(late.Lines().front(), none);
}

TEST_F(PublishLinkTest, ABrokerAwayTwentySecondsLosesNothingAndKeepsTheStationsSeconds) {
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker));
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;
  CtlRun run;
  StartCtl(run, sim,
           {"log", "--seconds", "45", "--out", "run.csv", "--publish",
            QString::fromStdString(broker.Url()), "--station-id", "lab-2"});
  ASSERT_TRUE(WaitFor([&] { return subscriber.Lines().size() > 6 * 5; }, 15000));
  broker.Stop();
  QThread::msleep(20000);
  ASSERT_TRUE(broker.Restart()) << broker.failure;
  EndCtl(run, 90000);
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("publish: "), std::string::npos) << run.err;
  ASSERT_TRUE(WaitFor(
      [&] {
        const auto states = StatesByChannel(Split(subscriber.Lines()), "lab-2");
        return states.contains(8) && states.at(8).size() >= 45;
      },
      20000));
  // One row a second throughout: no second went without its poll while the broker was away.
  ExpectHeardAsLogged(Split(subscriber.Lines()), "lab-2", sim.Folder() / "run.csv", 45);
  fs::path log = sim.Folder() / "run.LOG";
  for (const std::string& line : FileLines(log))
    EXPECT_EQ(line.find("no report"), std::string::npos);
}

TEST_F(PublishLinkTest, TheLastWillSaysOfflineWhenTheStationIsKilled) {
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker, "kvx/+/status"));
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;
  CtlRun run;
  StartCtl(run, sim,
           {"log", "--seconds", "60", "--out", "run.csv", "--publish",
            QString::fromStdString(broker.Url()), "--station-id", "lab-3"});
  ASSERT_TRUE(WaitFor([&] { return subscriber.Lines().size() == 1; }, 10000));
  EXPECT_EQ(Member(Split(subscriber.Lines())[0].payload, "state"), "online");
  const qint64 pid = run.process.processId();
  kill(static_cast<pid_t>(pid), SIGKILL);
  run.process.waitForFinished(5000);
  RemovePortLocksOf(pid);
  ASSERT_TRUE(WaitFor([&] { return subscriber.Lines().size() == 2; }, 20000));
  const std::vector<Heard> heard = Split(subscriber.Lines());
  EXPECT_EQ(heard[1].topic, "kvx/lab-3/status");
  EXPECT_EQ(Member(heard[1].payload, "state"), "offline");
  EXPECT_EQ(Member(heard[1].payload, "session"), Member(heard[0].payload, "session"));
  EXPECT_EQ(Member(heard[1].payload, "connection"), "1");
}

// A broker that wants a login: the right password from a file only its owner reads is taken; a
// wrong one is refused by the broker, a file others can read by the station before it starts.
TEST_F(PublishLinkTest, APasswordComesFromAPrivateFileAndAWrongOneIsRefused) {
  // This one is never started; it only lends a folder for the password file, which must exist
  // before the real broker reads it.
  BrokerProcess probe;
  const std::string passwords = probe.Folder() + "/passwords";
  {
    // The temporary stream closes at the end of the statement, so the file is complete when
    // mosquitto_passwd opens it. The option -U then replaces the plain password in place with its
    // hash.
    std::ofstream(passwords) << "station:secret\n";
    QProcess hash;
    hash.start("mosquitto_passwd", {"-U", QString::fromStdString(passwords)});
    ASSERT_TRUE(hash.waitForFinished(10000));
    ASSERT_EQ(hash.exitCode(), 0) << hash.readAllStandardError().toStdString();
  }
  ASSERT_TRUE(broker.Start({"password_file " + passwords})) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker, "kvx/#", {"-u", "station", "-P", "secret"}));
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;

  struct Case {
    const char* name;
    const char* password;
    mode_t mode;
    int status;
    const char* message;
    bool delivered;
  };
  // The name also serves as station ID and password file name. Each case thus has its own topic,
  // and states heard from the first cannot count for the later ones.
  const Case cases[] = {
      {"right", "secret\n", 0600, 0, "", true},
      {"wrong", "guess\n", 0600, 2, "not authorised", false},
      {"readable", "secret\n", 0644, 2, "may be read by others", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const fs::path file = sim.Folder() / (std::string(c.name) + ".pw");
    std::ofstream(file) << c.password;
    // Set explicitly, because the mode of a newly created file depends on the umask. 0600 lets
    // only the owner read, 0644 everyone.
    ASSERT_EQ(chmod(file.c_str(), c.mode), 0);
    std::ofstream(sim.Folder() / "Publish.Set")
        << "BROKER_URL=" << broker.Url() << "\r\nSTATION_ID=" << c.name
        << "\r\nUSERNAME=station\r\nPASSWORD_FILE=" << file.string() << "\r\n";
    ExpectThreeSecondLog(c.name, c.status, c.message, c.delivered);
  }
}

// The files of a TLS broker on 127.0.0.1: ca.crt (and other.crt, a CA that signed nothing),
// server.crt signed by ca.crt for 127.0.0.1, and server.key; all in `folder`.
bool MakeTestCertificates(const std::string& folder) {
#ifndef KVX_OPENSSL_EXE
  (void)folder;
  return false;
#else
  auto openssl = [&](const QStringList& args) {
    QProcess p;
    p.setWorkingDirectory(QString::fromStdString(folder));
    p.start(KVX_OPENSSL_EXE, args);
    return p.waitForFinished(30000) && p.exitCode() == 0;
  };
  for (const char* ca : {"ca", "other"}) {
    if (!openssl({"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "2", "-subj",
                  QString("/CN=KVX test ") + ca, "-keyout", QString(ca) + ".key", "-out",
                  QString(ca) + ".crt"}))
      return false;
  }
  std::ofstream(folder + "/san.ext") << "subjectAltName=IP:127.0.0.1,DNS:localhost\n";
  return openssl({"req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=127.0.0.1", "-keyout",
                  "server.key", "-out", "server.csr"}) &&
         openssl({"x509", "-req", "-in", "server.csr", "-CA", "ca.crt", "-CAkey", "ca.key",
                  "-CAcreateserial", "-days", "2", "-extfile", "san.ext", "-out", "server.crt"});
#endif
}

// The broker's lines for a TLS listener on `port` with the certificates of `folder`.
std::vector<std::string> TlsListener(int port, const std::string& folder) {
  return {"listener " + std::to_string(port) + " 127.0.0.1", "cafile " + folder + "/ca.crt",
          "certfile " + folder + "/server.crt", "keyfile " + folder + "/server.key"};
}

// A test CA signs the broker's certificate for 127.0.0.1; a station that trusts it publishes, one
// given another CA refuses the broker and says why.
TEST_F(PublishLinkTest, MqttsChecksTheBrokersCertificate) {
  BrokerProcess keys;
  if (!MakeTestCertificates(keys.Folder())) GTEST_SKIP() << "openssl missing or failing";
  const std::string at = keys.Folder() + "/";
  const int tls_port = FreePort();
  ASSERT_TRUE(broker.Start(TlsListener(tls_port, keys.Folder()))) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker));
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;

  struct Case {
    const char* ca;
    int status;
    const char* message;
    bool delivered;
  };
  const Case cases[] = {
      {"ca", 0, "", true},
      {"other", 2, "certificate verify failed", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ca);
    std::ofstream(sim.Folder() / "Publish.Set")
        << "BROKER_URL=mqtts://127.0.0.1:" << tls_port << "\r\nSTATION_ID=tls-" << c.ca
        << "\r\nCA_FILE=" << at << c.ca << ".crt\r\n";
    ExpectThreeSecondLog("tls-" + std::string(c.ca), c.status, c.message, c.delivered);
  }
}

// The broker restarted under a TLS link: the station reconnects and every second of the log
// arrives, whether it trusts the broker through CA_FILE or through the system's CAs (here the
// test CA, given to OpenSSL as the system store).
TEST_F(PublishLinkTest, MqttsReconnectsAfterTheBrokerRestarts) {
  BrokerProcess keys;
  if (!MakeTestCertificates(keys.Folder())) GTEST_SKIP() << "openssl missing or failing";
  const int tls_port = FreePort();
  ASSERT_TRUE(broker.Start(TlsListener(tls_port, keys.Folder()))) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker));
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;

  const struct {
    const char* station;
    bool ca_file;
  } cases[] = {{"tls-ca-file", true}, {"tls-system", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.station);
    std::ofstream(sim.Folder() / "Publish.Set")
        << "BROKER_URL=mqtts://127.0.0.1:" << tls_port << "\r\nSTATION_ID=" << c.station
        << (c.ca_file ? "\r\nCA_FILE=" + keys.Folder() + "/ca.crt" : std::string()) << "\r\n";
    CtlRun run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert("SSL_CERT_FILE", QString::fromStdString(keys.Folder() + "/ca.crt"));
    environment.insert("SSL_CERT_DIR", QString::fromStdString(keys.Folder() + "/none"));
    run.process.setProcessEnvironment(environment);
    StartCtl(run, sim,
             {"log", "--seconds", "20", "--out", QString::fromStdString(c.station) + ".csv"});
    const auto states_heard = [&] {
      const auto states = StatesByChannel(Split(subscriber.Lines()), c.station);
      return states.contains(1) ? states.at(1).size() : 0u;
    };
    ASSERT_TRUE(WaitFor([&] { return states_heard() >= 3; }, 15000));
    ASSERT_TRUE(broker.Restart()) << broker.failure;
    const std::size_t before = states_heard();
    EndCtl(run, 60000);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(WaitFor([&] { return states_heard() == 20; }, 20000))
        << states_heard() << " heard, " << before << " before the restart\n"
        << run.err;
  }
}

// Settings that cannot work are refused at the start, each with a message that names the file or
// host and says what to do; a broker that takes the connection and never answers is named too.
TEST_F(PublishLinkTest, SettingsThatCannotWorkAreRefusedWithWhatToDo) {
  // Listens and never accepts: the kernel takes the connection, nothing ever answers on it.
  const int silent = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t size = sizeof address;
  ASSERT_EQ(bind(silent, reinterpret_cast<sockaddr*>(&address), size), 0);
  ASSERT_EQ(listen(silent, 4), 0);
  getsockname(silent, reinterpret_cast<sockaddr*>(&address), &size);
  const std::string silent_at = "127.0.0.1:" + std::to_string(ntohs(address.sin_port));
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;
  const std::string folder = sim.Folder().string();
  fs::create_directory(sim.Folder() / "pw-folder");
  fs::permissions(sim.Folder() / "pw-folder", fs::perms::owner_all);
  const struct {
    const char* name;
    std::string settings;
    std::string message;
  } cases[] = {
      {"silent", "BROKER_URL=mqtt://" + silent_at, "no answer from " + silent_at},
      {"no-ca", "BROKER_URL=mqtts://127.0.0.1:8883\r\nCA_FILE=" + folder + "/missing.crt",
       "the CA file " + folder + "/missing.crt"},
      {"pw-folder",
       "BROKER_URL=mqtt://127.0.0.1:1883\r\nUSERNAME=kvx\r\nPASSWORD_FILE=" + folder + "/pw-folder",
       "the password file " + folder + "/pw-folder is a folder"},
      {"path", "BROKER_URL=mqtt://127.0.0.1:1883/kvx", "has a path"},
      {"secret", "BROKER_URL=mqtt://kvx:s3cret@127.0.0.1:1883", "PASSWORD_FILE"},
      {"empty", "BROKER_URL=", "BROKER_URL is empty"},
      {"twice", "BROKER_URL=mqtt://127.0.0.1:1883\r\nSTATION_ID=a\r\nSTATION_ID=b",
       "STATION_ID is given twice"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::ofstream(sim.Folder() / "Publish.Set") << c.settings << "\r\n";
    CtlRun run;
    StartCtl(run, sim, {"log", "--seconds", "3", "--out", QString(c.name) + ".csv"});
    EndCtl(run, 60000);
    EXPECT_EQ(run.status, 2) << run.err;
    EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("s3cret"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("Unknown error"), std::string::npos) << run.err;
  }
  close(silent);
}

// kvx-ctl watch prints the table of every station it hears, and of one station when asked.
TEST_F(PublishLinkTest, WatchPrintsTheStationsItHears) {
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(sim.Start(1, 2)) << sim.failure;
  QProcess all, one;
  all.start(KVX_CTL_EXE, {"watch", "--broker", QString::fromStdString(broker.Url())});
  one.start(KVX_CTL_EXE,
            {"watch", "--broker", QString::fromStdString(broker.Url()), "--station", "bay-2"});
  ASSERT_TRUE(all.waitForStarted(5000) && one.waitForStarted(5000));
  // Each watch takes its status topic last.
  ASSERT_TRUE(WaitFor(
      [&] {
        return broker.Subscriptions("kvx/+/status") == 1 &&
               broker.Subscriptions("kvx/bay-2/status") == 1;
      },
      5000));
  CtlRun first, second;
  StartCtl(first, sim,
           {"log", "--seconds", "4", "--out", "a.csv", "--publish",
            QString::fromStdString(broker.Url()), "--station-id", "bay-1"});
  EndCtl(first, 30000);
  StartCtl(second, sim,
           {"log", "--seconds", "4", "--out", "b.csv", "--publish",
            QString::fromStdString(broker.Url()), "--station-id", "bay-2"});
  EndCtl(second, 30000);
  QThread::msleep(1500);
  std::string all_text, one_text;
  for (auto [process, text] : {std::pair{&all, &all_text}, {&one, &one_text}}) {
    process->terminate();
    ASSERT_TRUE(process->waitForFinished(5000));
    EXPECT_EQ(process->exitCode(), 0);
    *text = process->readAllStandardOutput().toStdString();
  }
  EXPECT_NE(all_text.find("STATION"), std::string::npos) << all_text;
  for (const char* line :
       {"\nbay-1             1 ", "\nbay-1             8 ", "\nbay-2             6 "}) {
    EXPECT_NE(all_text.find(line), std::string::npos) << line << all_text;
  }
  // Both logs ended cleanly: their stations show as offline.
  EXPECT_NE(all_text.rfind("offline"), std::string::npos) << all_text;
  EXPECT_EQ(one_text.find("bay-1"), std::string::npos) << one_text;
  EXPECT_NE(one_text.find("\nbay-2             3 "), std::string::npos) << one_text;
}

}  // namespace
