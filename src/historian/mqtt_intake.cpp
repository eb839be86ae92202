// SPDX-License-Identifier: MIT
#include "historian/mqtt_intake.h"

#include <mosquitto.h>
#include <mqtt_protocol.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <stdexcept>

#include "historian/local_clock.h"
#include "historian/station_message.h"
#include "publish/mqtt_client.h"

namespace {

constexpr int kKeepAliveSeconds = 10;
// The session never expires at the broker: a historian away for a week still finds its messages,
// as far as the broker's queue limits allow.
constexpr uint32_t kSessionNeverExpires = 0xFFFFFFFFu;
// Messages the broker may have on their way to us unacknowledged: the library's 20 hold a fab's
// 8,000 a second to what 20 round trips allow.
constexpr int kReceiveMaximum = 1000;
// The spool is flushed to disk this often, not after each message: a flush costs a disk's round
// trip, and a killed process loses nothing written without one.
constexpr std::chrono::milliseconds kFlushEvery{50};
// A connection lost sooner than this after it was opened is taken for one the broker will not keep.
constexpr std::chrono::seconds kBriefConnection{10};

}  // namespace

std::string MqttIntake::Filter(const std::string& share_group) {
  return share_group.empty() ? "kvx/#" : "$share/" + share_group + "/kvx/#";
}

MqttIntake::MqttIntake(IntakeSettings settings, Spool& spool)
    : settings_(std::move(settings)), spool_(spool) {
  mosquitto_lib_init();
  mosq_ = mosquitto_new(settings_.client_id.c_str(), false, this);
  mosquitto_int_option(mosq_, MOSQ_OPT_PROTOCOL_VERSION, MQTT_PROTOCOL_V5);
  mosquitto_int_option(mosq_, MOSQ_OPT_RECEIVE_MAXIMUM, kReceiveMaximum);
  if (!settings_.username.empty()) {
    mosquitto_username_pw_set(mosq_, settings_.username.c_str(),
                              settings_.password.empty() ? nullptr : settings_.password.c_str());
  }
  if (settings_.broker.tls) SetUpTls(mosq_, settings_.ca_file);
  mosquitto_connect_v5_callback_set(mosq_, &MqttIntake::OnConnect);
  mosquitto_message_v5_callback_set(mosq_, &MqttIntake::OnMessage);
  thread_ = std::thread([this] { Run(); });
}

MqttIntake::~MqttIntake() {
  Stop();
  mosquitto_destroy(mosq_);
}

void MqttIntake::Stop() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
}

void MqttIntake::OnConnect(mosquitto* mosq, void* self, int rc, int, const mqtt5__property*) {
  auto* intake = static_cast<MqttIntake*>(self);
  if (rc != 0) {
    intake->settings_.log(std::string("the broker refused the connection: ") +
                          mosquitto_reason_string(rc));
    return;
  }
  intake->connected_ = true;
  intake->settings_.log("connected to " + BrokerAddress(intake->settings_.broker) + " as " +
                        intake->settings_.client_id);
  // Subscribed again at every connect: the session keeps it, and asking again costs nothing.
  mosquitto_subscribe_v5(mosq, nullptr, Filter(intake->settings_.share_group).c_str(), 1, 0,
                         nullptr);
}

void MqttIntake::OnMessage(mosquitto*, void* self, const mosquitto_message* m,
                           const mqtt5__property*) {
  static_cast<MqttIntake*>(self)->Take(m->topic, m->payload, m->payloadlen);
}

void MqttIntake::Take(const char* topic, const void* payload, int length) {
  ++received_;
  const auto size = static_cast<std::size_t>(length);
  if (size > kLargestPayload) {
    ++refused_;
    settings_.log("refused a message on " + LogSafe(topic) + ": a payload of " +
                  std::to_string(size) + " bytes, past the " + std::to_string(kLargestPayload) +
                  " a station sends");
    return;
  }
  const int64_t received = UtcNowMs();
  const std::string_view bytes(static_cast<const char*>(payload), size);
  if (held_.empty() && Spooled(received, topic, bytes)) return;
  // Once one message could not be spooled, those after it wait behind it, in order.
  held_.push_back({received, topic, std::string(bytes)});
}

bool MqttIntake::Spooled(int64_t received, std::string_view topic, std::string_view payload) {
  try {
    spool_.Append(received, topic, payload);
  } catch (const std::runtime_error& e) {
    if (spool_failure_ != e.what()) {
      settings_.log(std::string(e.what()) + "; the broker keeps the messages until it can be");
    }
    spool_failure_ = e.what();
    return false;
  }
  if (!spool_failure_.empty()) settings_.log("the spool takes messages again");
  spool_failure_.clear();
  return true;
}

bool MqttIntake::SpoolHeld() {
  for (; !held_.empty(); held_.pop_front()) {
    const SpooledMessage& m = held_.front();
    if (!Spooled(m.received, m.topic, m.payload)) return false;
  }
  return true;
}

void MqttIntake::Wait(std::chrono::milliseconds pause) const {
  for (auto until = std::chrono::steady_clock::now() + pause;
       !stopping_ && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

void MqttIntake::Run() {
  auto pause = std::chrono::milliseconds(500);
  bool open = false;
  std::string problem;
  auto opened = std::chrono::steady_clock::now();
  auto last_flush = std::chrono::steady_clock::now();
  const auto back_off = [&] {
    Wait(pause);
    pause = std::min(pause * 2, std::chrono::milliseconds(5000));
  };
  while (!stopping_) {
    // The library acknowledged the held messages already. Nothing more is read meanwhile: the
    // broker keeps the rest unacknowledged in the session (past the keep-alive it drops the
    // connection, and sends them again at the next).
    if (!SpoolHeld()) {
      back_off();
      continue;
    }
    if (!open) {
      mosquitto_property* props = nullptr;
      mosquitto_property_add_int32(&props, MQTT_PROP_SESSION_EXPIRY_INTERVAL, kSessionNeverExpires);
      // Connected afresh each time, not reconnected: the library would leave the session's expiry
      // out of a reconnect, and the broker would end the session at the next disconnect.
      const int rc =
          mosquitto_connect_bind_v5(mosq_, settings_.broker.host.c_str(), settings_.broker.port,
                                    kKeepAliveSeconds, nullptr, props);
      mosquitto_property_free_all(&props);
      open = rc == MOSQ_ERR_SUCCESS;
      if (!open) {
        const std::string why =
            rc == MOSQ_ERR_ERRNO ? std::strerror(errno) : mosquitto_strerror(rc);
        if (why != problem) {
          settings_.log("broker " + BrokerAddress(settings_.broker) + " unreachable: " + why);
          problem = why;
        }
        back_off();
        continue;
      }
      problem.clear();
      opened = std::chrono::steady_clock::now();
    }
    const int rc = mosquitto_loop(mosq_, 100, 1);
    if (const auto now = std::chrono::steady_clock::now(); now - last_flush >= kFlushEvery) {
      spool_.Sync();
      last_flush = now;
    }
    if (rc != MOSQ_ERR_SUCCESS) {
      // A connection refused, or ended soon after it began (the broker closes the older of two
      // clients of one id), is not opened again at once: two historians of one --client-id would
      // take the session from each other as fast as the broker answers.
      const bool brief =
          !connected_ || std::chrono::steady_clock::now() - opened < kBriefConnection;
      if (connected_) {
        settings_.log("broker connection lost: " + std::string(mosquitto_strerror(rc)) +
                      (brief ? " If another client is connected as " + settings_.client_id +
                                   ", give each historian its own --client-id."
                             : ""));
      }
      connected_ = false;
      mosquitto_disconnect(mosq_);
      open = false;
      if (brief) {
        back_off();
      } else {
        pause = std::chrono::milliseconds(500);
      }
    }
  }
  if (!SpoolHeld()) {
    settings_.log(std::to_string(held_.size()) +
                  " messages the broker handed over are lost: the spool never took them");
  } else if (open) {
    // Left unread while messages are held, as if cut: a goodbye's loop would take more.
    mosquitto_disconnect(mosq_);
    mosquitto_loop(mosq_, 50, 1);
  }
  spool_.Sync();
}
