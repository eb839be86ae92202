// SPDX-License-Identifier: MIT
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>

#include "publish/broker_url.h"
#include "publish/message_queue.h"

struct mosquitto;
struct mosquitto_message;

struct MqttClientSettings {
  BrokerUrl broker;
  std::string station_id;
  std::string username;
  std::string password;
  std::string ca_file;  // mqtts://: the CA that signed the broker; empty: the system's CAs
  std::string online;   // the retained status while connected
  // Told from the client's thread when a new reason keeps the broker away (a refusal, a TLS
  // failure), once per reason.
  std::function<void(const std::string&)> on_problem = [](const std::string&) {};
};

// The station's connection to its broker, on a thread of its own: takes the queue's messages in
// order and publishes them with QoS 1, a window of them in flight at a time. It subscribes only to
// its own status topic, to tell another station publishing under its ID from a broker restarting.
// While the broker is away the queue holds the messages, and connecting is tried again with a
// growing pause; what the library had in flight it sends again after the reconnect. The broker's
// last will says offline when the station goes without a word. Every status it publishes carries
// the session token this client drew at its start and the number of the connect.
class MqttClient {
 public:
  MqttClient(MqttClientSettings settings, MessageQueue& queue);
  ~MqttClient();
  MqttClient(const MqttClient&) = delete;
  MqttClient& operator=(const MqttClient&) = delete;

  // "Publishing to host:port", "Broker unreachable since HH:MM:SS" with the reason, or
  // "Publishing stopped at HH:MM:SS" with the reason when another client of this station's ID took
  // the connection over again and again (two stations under one ID): then it is not tried again.
  std::string Status() const;
  // A new retained status (the port or model changed); sent now when connected, and again at
  // every reconnect.
  void SetOnline(std::string payload);
  // Sends what is queued for at most `wait`, says offline, disconnects and ends the thread.
  // Returns how many messages did not reach the broker.
  std::size_t Finish(std::chrono::milliseconds wait);
  // Messages the broker acknowledged, the status included.
  uint64_t Acknowledged() const { return acknowledged_; }

 private:
  using Clock = std::chrono::steady_clock;

  void Run();
  void Pump();
  void StartConnecting();
  void LostConnection(const std::string& reason);
  void NoteProblem(const std::string& reason);
  void StopTakenOver();
  void PublishOnline();
  // The reason of a failed library call.
  std::string Failure(int rc) const;
  std::string NoAnswer() const;

  static void OnConnect(mosquitto*, void* self, int rc);
  static void OnDisconnect(mosquitto*, void* self, int rc);
  static void OnPublish(mosquitto*, void* self, int mid);
  static void OnMessage(mosquitto*, void* self, const mosquitto_message* message);
  static void OnLog(mosquitto*, void* self, int level, const char* text);

  MqttClientSettings settings_;
  const std::string session_;
  MessageQueue& queue_;
  mosquitto* mosq_ = nullptr;

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string status_;
  std::string problem_;
  std::string
      unreachable_since_;  // HH:MM:SS of the first failure since the broker was last reached
  std::string online_;
  bool online_changed_ = false;
  bool stopping_ = false;
  Clock::time_point deadline_;

  // Touched only by the client's thread (the library calls back on it).
  bool socket_open_ = false;
  bool connected_ = false;  // CONNACK taken and the status acknowledged: the queue may flow
  Clock::time_point connected_at_;
  int connection_ = 0;          // connects tried since the start
  bool other_session_ = false;  // this connection was shown a new status of another session
  std::string other_status_;    // the last status of another session shown
  bool taken_over_ = false;     // the broker hung up soon after such a connection
  int takeovers_ = 0;           // such closes running, each reconnect taken
  int online_mid_ = -1;
  bool ever_tried_ = false;
  Clock::time_point attempt_started_;
  Clock::time_point next_attempt_;
  std::chrono::milliseconds backoff_{1000};
  std::string last_library_error_;
  std::size_t in_flight_ = 0;
  std::atomic<uint64_t> acknowledged_{0};
  std::size_t unsent_ = 0;

  std::thread thread_;
};

// TLS to an mqtts:// broker: its certificate and name checked against `ca_file`, or against the
// system's CAs when that is empty, at the first connect and at every reconnect.
void SetUpTls(mosquitto* mosq, const std::string& ca_file);

// The station ID when Publish.Set names none: FolderStationId of this machine's host name, the
// station's folder name (empty for the default folder) and its folder.
std::string DefaultStationId(std::string_view station_name, const std::filesystem::path& folder);
