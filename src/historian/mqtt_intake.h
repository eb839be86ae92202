// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "historian/spool.h"
#include "publish/broker_url.h"

struct mosquitto;
struct mosquitto_message;
struct mqtt5__property;

struct IntakeSettings {
  BrokerUrl broker;
  std::string username, password, ca_file;
  // The persistent session's name at the broker: the same at every start, so the broker keeps what
  // arrived meanwhile.
  std::string client_id = "kvx-historian";
  // Several historians sharing one load subscribe to $share/<group>/kvx/#.
  std::string share_group;
  std::function<void(const std::string&)> log;
};

// The historian's side of the broker, on a thread of its own: an MQTT v5 session that outlives
// every disconnect (clean start off, no expiry), subscribed to kvx/# with QoS 1. Each message is
// appended to the spool before its callback returns; the spool is flushed to disk every 50 ms. A
// payload past kLargestPayload is refused, logged and never kept. When the spool cannot take a
// message (a full disk) it is held in memory and the intake reads nothing more, so the broker's
// session keeps the rest, until the spool takes the held ones again.
class MqttIntake {
 public:
  MqttIntake(IntakeSettings settings, Spool& spool);
  ~MqttIntake();
  MqttIntake(const MqttIntake&) = delete;
  MqttIntake& operator=(const MqttIntake&) = delete;

  uint64_t Received() const { return received_; }
  uint64_t Refused() const { return refused_; }
  bool Connected() const { return connected_; }
  void Stop();

  // The subscription's filter: kvx/# or $share/<group>/kvx/#.
  static std::string Filter(const std::string& share_group);

 private:
  void Run();
  static void OnConnect(mosquitto*, void* self, int rc, int flags, const mqtt5__property*);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message,
                        const mqtt5__property*);
  void Take(const char* topic, const void* payload, int length);
  // Appends one message to the spool; false, logged, when it cannot.
  bool Spooled(int64_t received, std::string_view topic, std::string_view payload);
  // Spools the messages held back; false while the spool refuses them.
  bool SpoolHeld();
  void Wait(std::chrono::milliseconds pause) const;

  IntakeSettings settings_;
  Spool& spool_;
  mosquitto* mosq_ = nullptr;
  std::atomic<bool> stopping_{false};
  std::atomic<bool> connected_{false};
  std::atomic<uint64_t> received_{0};
  std::atomic<uint64_t> refused_{0};
  std::string spool_failure_;
  // What the spool refused, kept until it takes them; the broker meanwhile keeps the rest.
  std::deque<SpooledMessage> held_;
  std::thread thread_;
};
