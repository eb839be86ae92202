// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QTemporaryDir>
#include <string>
#include <vector>

// A mosquitto broker run by the test on 127.0.0.1 on a free port, with its own configuration and
// persistence in a fresh folder; ended when this goes.
class BrokerProcess {
 public:
  BrokerProcess() = default;
  BrokerProcess(const BrokerProcess&) = delete;
  BrokerProcess& operator=(const BrokerProcess&) = delete;
  ~BrokerProcess() { Stop(); }

  // Starts it with `config` lines added to its listener; waits until it takes connections on a
  // port of its own.
  bool Start(const std::vector<std::string>& config = {});
  // Stopped as an administrator stops it (SIGTERM: it saves its persistent sessions and retained
  // messages), and started again on the same port.
  void Stop();
  bool Restart();
  // Killed as a crash ends it (SIGKILL: nothing saved since its last save), and started again on
  // the same port.
  bool RestartKilled();

  int Port() const { return port_; }
  // How many subscriptions to `topic` with QoS 1 the broker took so far; a reconnected session
  // subscribes again.
  std::size_t Subscriptions(const std::string& topic) const;
  std::string Url(const char* scheme = "mqtt") const;
  std::string Folder() const { return dir_.path().toStdString(); }

  std::string failure;

 private:
  bool Launch();
  std::size_t LogLinesWith(const std::string& text) const;

  QTemporaryDir dir_;
  QProcess process_;
  int port_ = 0;
};

// mosquitto_sub on every kvx topic with QoS 1 and a persistent session, printing "topic payload"
// lines.
class SubscriberProcess {
 public:
  ~SubscriberProcess() { Stop(); }
  bool Start(const BrokerProcess& broker, const std::string& topic = "kvx/#",
             const std::vector<std::string>& extra = {});
  void Stop();
  // The lines received so far.
  std::vector<std::string> Lines();

 private:
  QProcess process_;
  std::string buffer_;
  std::vector<std::string> lines_;
};

// A free TCP port on 127.0.0.1.
int FreePort();
