// SPDX-License-Identifier: MIT
#include "publish/mqtt_client.h"

#include <mosquitto.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

#include "common/host_name.h"
#include "protocol/port_watch.h"
#include "publish/publish_messages.h"
#include "publish/station_id.h"
#include "station/system_clock.h"

namespace {

// Messages handed to the library and not yet acknowledged: enough to fill a local round trip, few
// enough that the queue, not the library, holds the backlog of an outage.
constexpr std::size_t kWindow = 100;
constexpr int kKeepAliveSeconds = 10;
constexpr std::chrono::seconds kConnectTimeout{10};
constexpr std::chrono::milliseconds kFirstPause{1000};
constexpr std::chrono::milliseconds kLongestPause{15000};
// A broker closes a connection for another client of the same client ID without a word (MQTT
// 3.1.1; mosquitto 2.0 drops even MQTT 5's reason), as it does when it is restarted or crashes:
// closes alone cannot tell two stations under one ID from a broker restarted three times in a
// minute. What mosquitto 2.0.11 does on a takeover: it publishes the closed connection's last will
// (offline, retained, with that client's session and connect number) before it takes the new
// connection. The client taking over, subscribed to its status topic before it says online, is
// handed that will; the one taken over, back a second later, is handed the other's next will in
// turn. Neither ever sees the other online. So a close counts as a takeover only when it came this
// soon after a connect on which the topic showed a status of another session not shown before;
// this many running, each reconnect taken, stop publishing. A status of another session left on
// the topic (this station's earlier process gone while the broker was down, a broker's restored
// save) stops nothing: it counts once at most, and a broker crashing and restoring it again and
// again shows the same status each time, while a second station's wills number its connects.
constexpr std::chrono::seconds kTakenOverWithin{30};
constexpr int kTakeoversToStop = 3;

// This start's token: 64 random bits in hex, which no other start of any station draws again.
std::string NewSessionToken() {
  std::random_device random;
  const uint64_t bits = (uint64_t{random()} << 32) ^ random();
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(bits));
  return text;
}

void InitLibraryOnce() {
  static std::once_flag once;
  std::call_once(once, [] { mosquitto_lib_init(); });
}

}  // namespace

void SetUpTls(mosquitto* mosq, const std::string& ca_file) {
  // The broker's certificate is always checked, its name included; nothing turns that off.
  if (ca_file.empty()) {
    mosquitto_int_option(mosq, MOSQ_OPT_TLS_USE_OS_CERTS, 1);
  } else {
    mosquitto_tls_set(mosq, ca_file.c_str(), nullptr, nullptr, nullptr, nullptr);
  }
  mosquitto_tls_opts_set(mosq, 1, nullptr, nullptr);
  mosquitto_tls_insecure_set(mosq, false);
  // The context the library builds at the first connect, checks included, is kept for every
  // reconnect: left to build it again, libmosquitto 2.0.11 refuses a context of the system's CAs
  // and the broker would never be reached again after a restart.
  mosquitto_int_option(mosq, MOSQ_OPT_SSL_CTX_WITH_DEFAULTS, 0);
}

std::string DefaultStationId(std::string_view station_name, const std::filesystem::path& folder) {
  const std::string host = LocalHostName();
  return FolderStationId(host.empty() ? "station" : host, station_name, folder);
}

MqttClient::MqttClient(MqttClientSettings settings, MessageQueue& queue)
    : settings_(std::move(settings)), session_(NewSessionToken()), queue_(queue) {
  InitLibraryOnce();
  online_ = settings_.online;
  status_ = "Connecting to " + BrokerAddress(settings_.broker);
  mosq_ = mosquitto_new(("kvx-" + settings_.station_id).c_str(), true, this);
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V311);
  if (!settings_.username.empty()) {
    mosquitto_username_pw_set(mosq_, settings_.username.c_str(),
                              settings_.password.empty() ? nullptr : settings_.password.c_str());
  }
  if (settings_.broker.tls) SetUpTls(mosq_, settings_.ca_file);
  mosquitto_connect_callback_set(mosq_, &MqttClient::OnConnect);
  mosquitto_disconnect_callback_set(mosq_, &MqttClient::OnDisconnect);
  mosquitto_publish_callback_set(mosq_, &MqttClient::OnPublish);
  mosquitto_message_callback_set(mosq_, &MqttClient::OnMessage);
  mosquitto_log_callback_set(mosq_, &MqttClient::OnLog);
  thread_ = std::thread([this] { Run(); });
}

MqttClient::~MqttClient() {
  Finish(std::chrono::milliseconds(0));
  mosquitto_destroy(mosq_);
}

std::string MqttClient::Status() const {
  std::lock_guard lock(mutex_);
  return status_;
}

void MqttClient::SetOnline(std::string payload) {
  std::lock_guard lock(mutex_);
  if (payload == online_) return;
  online_ = std::move(payload);
  online_changed_ = true;
}

std::size_t MqttClient::Finish(std::chrono::milliseconds wait) {
  {
    std::lock_guard lock(mutex_);
    if (!thread_.joinable()) return unsent_;
    stopping_ = true;
    deadline_ = Clock::now() + wait;
  }
  wake_.notify_all();
  thread_.join();
  return unsent_;
}

void MqttClient::StartConnecting() {
  last_library_error_.clear();
  ++connection_;
  const std::string will = WithSession(OfflineJson(), session_, connection_);
  mosquitto_will_set(mosq_, StatusTopic(settings_.station_id).c_str(),
                     static_cast<int>(will.size()), will.data(), 1, true);
  const int rc = ever_tried_ ? mosquitto_reconnect_async(mosq_)
                             : mosquitto_connect_async(mosq_, settings_.broker.host.c_str(),
                                                       settings_.broker.port, kKeepAliveSeconds);
  ever_tried_ = true;
  attempt_started_ = Clock::now();
  if (rc == MOSQ_ERR_SUCCESS) {
    socket_open_ = true;
  } else {
    LostConnection(Failure(rc));
  }
}

std::string MqttClient::Failure(int rc) const {
  if (rc == MOSQ_ERR_ERRNO) return std::strerror(errno);
  // The library has no text of its own for this one ("Unknown error").
  if (rc == MOSQ_ERR_KEEPALIVE) return NoAnswer();
  return mosquitto_strerror(rc);
}

std::string MqttClient::NoAnswer() const {
  return "no answer from " + BrokerAddress(settings_.broker) +
         "; check that an MQTT broker listens there (" +
         (settings_.broker.tls ? "mqtt:// for a port without TLS" : "mqtts:// for a TLS port") +
         ")";
}

void MqttClient::LostConnection(const std::string& reason) {
  takeovers_ = taken_over_ ? takeovers_ + 1 : 0;
  taken_over_ = false;
  other_session_ = false;
  if (socket_open_) mosquitto_disconnect(mosq_);
  socket_open_ = false;
  connected_ = false;
  online_mid_ = -1;
  if (takeovers_ >= kTakeoversToStop) {
    StopTakenOver();
    return;
  }
  // Short of the run's end a takeover is not told: the other session's status may have been stale.
  const std::string why = last_library_error_.empty() ? reason : last_library_error_;
  NoteProblem(why);
  // A pause that doubles up to its longest, with a little jitter so that a broker back after an
  // outage is not met by every station in the same second.
  static thread_local std::minstd_rand random{std::random_device{}()};
  const auto jitter = std::chrono::milliseconds(random() % (backoff_.count() / 4 + 1));
  next_attempt_ = Clock::now() + backoff_ + jitter;
  backoff_ = std::min(backoff_ * 2, kLongestPause);
}

void MqttClient::StopTakenOver() {
  // Reconnecting would take the connection back and interleave the two stations' messages on
  // one topic again: this one stops, the other keeps the ID, and the operator is told.
  next_attempt_ = Clock::time_point::max();
  const std::string reason = "the broker gave this station's connection (client ID kvx-" +
                             settings_.station_id + ") to another client " +
                             std::to_string(takeovers_) +
                             " times running: two stations publish under one station ID; give "
                             "each its own STATION_ID in Publish.Set and start it again";
  {
    std::lock_guard lock(mutex_);
    status_ = "Publishing stopped at " + ClockText(SystemLocalTime()) + ": " + reason;
    problem_ = reason;
  }
  settings_.on_problem(reason);
}

void MqttClient::NoteProblem(const std::string& reason) {
  bool tell = false;
  {
    std::lock_guard lock(mutex_);
    if (unreachable_since_.empty()) unreachable_since_ = ClockText(SystemLocalTime());
    status_ =
        "Broker unreachable since " + unreachable_since_ + (reason.empty() ? "" : ": " + reason);
    tell = !reason.empty() && reason != problem_;
    problem_ = reason;
  }
  if (tell) settings_.on_problem(reason);
}

void MqttClient::PublishOnline() {
  std::string online;
  {
    std::lock_guard lock(mutex_);
    online = online_;
    online_changed_ = false;
  }
  int mid = 0;
  const std::string topic = StatusTopic(settings_.station_id);
  online = WithSession(online, session_, connection_);
  if (mosquitto_publish(mosq_, &mid, topic.c_str(), static_cast<int>(online.size()), online.data(),
                        1, true) == MOSQ_ERR_SUCCESS) {
    online_mid_ = mid;
  }
}

void MqttClient::Pump() {
  bool online_changed = false;
  {
    std::lock_guard lock(mutex_);
    online_changed = online_changed_;
  }
  if (online_changed) PublishOnline();
  while (in_flight_ < kWindow) {
    std::optional<OutMessage> message = queue_.TakeFront();
    if (!message) return;
    const int rc = mosquitto_publish(mosq_, nullptr, message->topic.c_str(),
                                     static_cast<int>(message->payload.size()),
                                     message->payload.data(), 1, message->retain);
    // Success, or a connection lost under the call: either way the library holds the message and
    // sends it (again) once connected.
    if (rc == MOSQ_ERR_SUCCESS || rc == MOSQ_ERR_NO_CONN || rc == MOSQ_ERR_CONN_LOST) {
      ++in_flight_;
    } else {
      // The broker is fine; the message is not (it cannot be sent at all): counted as unsent.
      ++unsent_;
      settings_.on_problem(std::string("a message was refused: ") + mosquitto_strerror(rc));
    }
  }
}

void MqttClient::Run() {
  next_attempt_ = Clock::now();
  backoff_ = kFirstPause;
  while (true) {
    bool stopping = false;
    Clock::time_point deadline;
    {
      std::lock_guard lock(mutex_);
      stopping = stopping_;
      deadline = deadline_;
    }
    if (stopping) {
      const bool done = queue_.Size() == 0 && in_flight_ == 0;
      if (done || Clock::now() >= deadline) break;
      if (!socket_open_ && next_attempt_ > deadline) break;
    }
    if (!socket_open_) {
      if (Clock::now() >= next_attempt_) {
        StartConnecting();
      } else {
        std::unique_lock lock(mutex_);
        wake_.wait_for(lock, std::chrono::milliseconds(100));
      }
      continue;
    }
    const int rc = mosquitto_loop(mosq_, 100, 1);
    if (rc != MOSQ_ERR_SUCCESS && socket_open_) {
      LostConnection(Failure(rc));
      continue;
    }
    if (!connected_ && online_mid_ < 0 && Clock::now() - attempt_started_ > kConnectTimeout) {
      LostConnection(NoAnswer());
      continue;
    }
    if (connected_) Pump();
  }

  // Whatever the broker did not take is left unsent; a clean goodbye replaces the last will.
  unsent_ += queue_.Size() + in_flight_;
  if (connected_) {
    const std::string offline = WithSession(OfflineJson(), session_, connection_);
    int mid = 0;
    mosquitto_publish(mosq_, &mid, StatusTopic(settings_.station_id).c_str(),
                      static_cast<int>(offline.size()), offline.data(), 1, true);
    online_mid_ = mid;
    const auto until = Clock::now() + std::chrono::seconds(1);
    while (online_mid_ >= 0 && Clock::now() < until) {
      if (mosquitto_loop(mosq_, 50, 1) != MOSQ_ERR_SUCCESS) break;
    }
    mosquitto_disconnect(mosq_);
    mosquitto_loop(mosq_, 50, 1);
  } else if (socket_open_) {
    mosquitto_disconnect(mosq_);
  }
}

void MqttClient::OnConnect(mosquitto*, void* self, int rc) {
  auto* client = static_cast<MqttClient*>(self);
  if (rc != 0) {
    client->last_library_error_ =
        std::string("the broker refused the connection: ") + mosquitto_connack_string(rc);
    return;  // the library closes the connection and the loop reports it
  }
  client->backoff_ = kFirstPause;
  client->other_session_ = false;
  // Subscribed before saying online, so the retained status it is handed is the one this connect
  // found: another session's will when it took the connection from another client.
  mosquitto_subscribe(client->mosq_, nullptr, StatusTopic(client->settings_.station_id).c_str(), 1);
  // The queue flows once the status is acknowledged: by then the library has sent again what it
  // had in flight, so the order of the messages is kept across the reconnect.
  client->PublishOnline();
}

void MqttClient::OnDisconnect(mosquitto*, void* self, int rc) {
  auto* client = static_cast<MqttClient*>(self);
  // The broker hung up (the socket read its end) on a connection it had taken moments before, on
  // which another session had shown itself.
  if (client->connected_ && rc == MOSQ_ERR_CONN_LOST && client->other_session_ &&
      Clock::now() - client->connected_at_ < kTakenOverWithin) {
    client->taken_over_ = true;
  }
  client->connected_ = false;
}

void MqttClient::OnPublish(mosquitto*, void* self, int mid) {
  auto* client = static_cast<MqttClient*>(self);
  ++client->acknowledged_;
  if (mid == client->online_mid_) {
    client->online_mid_ = -1;
    if (!client->connected_) {
      client->connected_ = true;
      client->connected_at_ = Clock::now();
      std::lock_guard lock(client->mutex_);
      client->status_ = "Publishing to " + BrokerAddress(client->settings_.broker);
      client->problem_.clear();
      client->unreachable_since_.clear();
    }
    return;
  }
  if (client->in_flight_ > 0) --client->in_flight_;
}

void MqttClient::OnMessage(mosquitto*, void* self, const mosquitto_message* message) {
  auto* client = static_cast<MqttClient*>(self);
  if (message->payload == nullptr) return;  // a retained status cleared
  // Anyone allowed on the topic may put anything there: only a session member is read.
  const std::string_view status(static_cast<const char*>(message->payload),
                                static_cast<std::size_t>(message->payloadlen));
  const std::optional<std::string> session = FlatJsonMember(status, "session");
  if (session && *session != client->session_ && status != client->other_status_) {
    client->other_session_ = true;
    client->other_status_ = status;
  }
}

void MqttClient::OnLog(mosquitto*, void* self, int level, const char* text) {
  if (level != MOSQ_LOG_ERR || text == nullptr) return;
  // OpenSSL's lines end in the reason: "...:SSL routines::certificate verify failed".
  const std::string line = text;
  const std::size_t reason = line.rfind("::");
  static_cast<MqttClient*>(self)->last_library_error_ =
      line.starts_with("OpenSSL Error") && reason != std::string::npos
          ? "TLS: " + line.substr(reason + 2)
          : line;
}
