// SPDX-License-Identifier: MIT
#include "support/qt_broker_process.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <fstream>

#include "support/qt_wait_for.h"

namespace {

// Runs mosquitto and mosquitto_sub as child processes and uses the broker's log to tell when they
// are ready. Start writes a configuration for a free port and hands over to Launch, which waits
// for a new log line and then tries a connection. The restarts reuse that configuration and port,
// so Start has to come first. A subscriber in turn waits until the broker's log shows one more
// subscription to its topic.
bool Accepts(int port) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  const bool ok = connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  close(fd);
  return ok;
}

}  // namespace

// Binding to port 0 makes the system choose a free port, which getsockname then reads back. The
// socket is closed before the return, so the number is free but not reserved.
int FreePort() {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  close(fd);
  return ntohs(address.sin_port);
}

bool BrokerProcess::Start(const std::vector<std::string>& config) {
#ifndef KVX_MOSQUITTO_EXE
  failure = "mosquitto is not installed";
  return false;
#else
  // A free port may be taken by a test beside this one before mosquitto binds it: then another
  // port, rather than this test's clients reaching the other test's broker.
  for (int attempt = 0; attempt < 5; ++attempt) {
    port_ = FreePort();
    std::ofstream conf(Folder() + "/mosquitto.conf");
    conf << "listener " << port_ << " 127.0.0.1\n";
    bool authenticated = false;
    for (const std::string& line : config) {
      conf << line << "\n";
      // Anonymous clients are let in unless a line of the caller's configuration begins with
      // password_file.
      authenticated = authenticated || line.starts_with("password_file");
    }
    if (!authenticated) conf << "allow_anonymous true\n";
    // Started by root, mosquitto would become the user mosquitto, who cannot read this folder.
    if (const passwd* user = getpwuid(geteuid())) conf << "user " << user->pw_name << "\n";
    conf << "persistence true\npersistence_location " << Folder() << "/\n"
         << "max_queued_messages 0\nlog_dest file " << Folder() << "/broker.log\n";
    // The defaults, and each subscription, which a subscriber waits for.
    for (const char* type : {"error", "warning", "notice", "information", "subscribe"}) {
      conf << "log_type " << type << "\n";
    }
    // Closing flushes the stream, so mosquitto reads the whole file when Launch starts it.
    conf.close();
    if (Launch()) return true;
    // A process that runs but failed the checks must end before the next attempt can start another
    // on the same QProcess.
    Stop();
  }
  return false;
#endif
}

// A log that does not exist yet cannot be opened and counts as 0 lines.
std::size_t BrokerProcess::LogLinesWith(const std::string& text) const {
  std::ifstream in(Folder() + "/broker.log");
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    count += line.find(text) != std::string::npos ? 1 : 0;
  }
  return count;
}

bool BrokerProcess::Launch() {
#ifdef KVX_MOSQUITTO_EXE
  // Up once its log says it runs, which it says only after binding the port.
  constexpr const char* kRunning = " running";
  // The log may hold lines from an earlier run. With one such line already there, only a second
  // one proves that this start succeeded.
  const std::size_t before = LogLinesWith(kRunning);
  process_.start(KVX_MOSQUITTO_EXE, {"-c", QString::fromStdString(Folder() + "/mosquitto.conf")});
  const bool up =
      process_.waitForStarted(5000) &&
      WaitFor(
          [&] { return process_.state() != QProcess::Running || LogLinesWith(kRunning) > before; },
          5000) &&
      process_.state() == QProcess::Running && LogLinesWith(kRunning) > before && Accepts(port_);
  if (!up) {
    std::ifstream log(Folder() + "/broker.log");
    failure = "mosquitto did not start: " + process_.readAllStandardError().toStdString() +
              std::string(std::istreambuf_iterator<char>(log), {});
    return false;
  }
  return true;
#else
  return false;
#endif
}

void BrokerProcess::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  process_.waitForFinished(5000);
}

bool BrokerProcess::Restart() {
  Stop();
  return Launch();
}

bool BrokerProcess::RestartKilled() {
  // Waiting for the end matters: the port must be released and the QProcess idle before Launch.
  process_.kill();
  process_.waitForFinished(5000);
  return Launch();
}

std::size_t BrokerProcess::Subscriptions(const std::string& topic) const {
  std::ifstream in(Folder() + "/broker.log");
  std::size_t count = 0;
  for (std::string line; std::getline(in, line);) {
    // Matches the end of a subscribe line, where the QoS stands before the topic: a line ending in
    // " 1 kvx/#" counts, one ending in " 0 kvx/#" does not.
    count += line.ends_with(" 1 " + topic) ? 1 : 0;
  }
  return count;
}

std::string BrokerProcess::Url(const char* scheme) const {
  return std::string(scheme) + "://127.0.0.1:" + std::to_string(port_);
}

bool SubscriberProcess::Start(const BrokerProcess& broker, const std::string& topic,
                              const std::vector<std::string>& extra) {
#ifndef KVX_MOSQUITTO_SUB_EXE
  return false;
#else
  // The fixed client id together with -c lets a subscriber started again resume its session on the
  // broker.
  QStringList args{"-h", "127.0.0.1",
                   "-p", QString::number(broker.Port()),
                   "-t", QString::fromStdString(topic),
                   "-v", "-q",
                   "1",  "-c",
                   "-i", "kvx-test-subscriber"};
  for (const std::string& a : extra) args << QString::fromStdString(a);
  // Counted before the start, so an earlier subscription to the same topic is not taken for this
  // one.
  const std::size_t before = broker.Subscriptions(topic);
  process_.start(KVX_MOSQUITTO_SUB_EXE, args);
  if (!process_.waitForStarted(5000)) return false;
  return WaitFor([&] { return broker.Subscriptions(topic) > before; }, 5000) &&
         process_.state() == QProcess::Running;
#endif
}

void SubscriberProcess::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  process_.waitForFinished(5000);
}

// Returns the lines since the object was made, not just the new ones. The zero wait only lets
// QProcess take in what has arrived. An unfinished line stays in the buffer: after "a 1\nb" the
// list gains "a 1", and "b" waits for its newline.
std::vector<std::string> SubscriberProcess::Lines() {
  process_.waitForReadyRead(0);
  buffer_ += process_.readAllStandardOutput().toStdString();
  for (std::size_t end; (end = buffer_.find('\n')) != std::string::npos;) {
    lines_.push_back(buffer_.substr(0, end));
    buffer_.erase(0, end + 1);
  }
  return lines_;
}
