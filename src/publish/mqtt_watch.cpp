// SPDX-License-Identifier: MIT
#include "publish/mqtt_watch.h"

#include <mosquitto.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "common/one_line_text.h"
#include "publish/broker_url.h"
#include "publish/mqtt_client.h"
#include "publish/watch_table.h"
#include "storage/publish_settings_file.h"

namespace {

// Watches a broker from one thread: it checks the settings, connects, and prints the table between
// calls of mosquitto_loop. The callbacks run inside that loop call and reach the shared Watch
// through the pointer given to mosquitto_new, so the table needs no lock. A failed loop call leads
// back to connecting, with the table kept as it was.
struct Watch {
  WatchTable table;
  std::string filter;
  bool changed = false;
};

// Subscribing here, not once after the connect call, renews the subscriptions on every reconnect;
// a clean session leaves none at the broker. An empty filter gives "kvx/+/+/state", the station
// "bay1" gives "kvx/bay1/+/state".
void OnConnect(mosquitto* mosq, void* data, int rc) {
  if (rc != 0) return;
  const std::string& station = static_cast<Watch*>(data)->filter;
  const std::string states = "kvx/" + (station.empty() ? "+" : station) + "/+/state";
  const std::string status = "kvx/" + (station.empty() ? "+" : station) + "/status";
  mosquitto_subscribe(mosq, nullptr, states.c_str(), 1);
  mosquitto_subscribe(mosq, nullptr, status.c_str(), 1);
}

void OnMessage(mosquitto*, void* data, const mosquitto_message* message) {
  auto* watch = static_cast<Watch*>(data);
  const std::string_view payload(static_cast<const char*>(message->payload),
                                 static_cast<std::size_t>(message->payloadlen));
  if (TakeWatchedMessage(watch->table, message->topic, payload)) watch->changed = true;
}

}  // namespace

int WatchBroker(const std::string& url, const std::string& station,
                const std::filesystem::path& folder, std::ostream& out, std::ostream& err,
                const std::atomic<bool>& stop) {
  std::string refusal;
  const std::optional<BrokerUrl> broker = ParseBrokerUrl(url, refusal);
  // Each step from here runs only while `refusal` is empty, so the first reason found is the one
  // printed.
  const PublishSettings settings =
      refusal.empty() ? LoadPublishSettingFile(folder, refusal) : PublishSettings{};
  std::string password;
  if (refusal.empty()) refusal = CaFileRefusal(settings.CA_FILE);
  if (refusal.empty() && !settings.PASSWORD_FILE.empty()) {
    password = ReadPasswordFile(settings.PASSWORD_FILE, refusal);
  }
  if (!refusal.empty()) {
    err << "kvx-ctl: " << OneLineText(refusal) << "\n";
    return 2;
  }
  mosquitto_lib_init();
  Watch watch;
  watch.filter = station;
  // A null client ID makes the library draw a random one, which it allows only with a clean
  // session (the `true`).
  mosquitto* mosq = mosquitto_new(nullptr, true, &watch);
  if (!settings.USERNAME.empty()) {
    mosquitto_username_pw_set(mosq, settings.USERNAME.c_str(),
                              password.empty() ? nullptr : password.c_str());
  }
  if (broker->tls) SetUpTls(mosq, settings.CA_FILE);
  mosquitto_connect_callback_set(mosq, OnConnect);
  mosquitto_message_callback_set(mosq, OnMessage);

  using Clock = std::chrono::steady_clock;
  auto pause = std::chrono::seconds(1);
  // Set one second back so the first change is printed without waiting.
  auto last_print = Clock::now() - std::chrono::seconds(1);
  bool open = false;
  while (!stop) {
    if (!open) {
      // Success here means the connection was opened and the request sent; the broker's answer
      // arrives later, in OnConnect.
      const int rc = mosquitto_connect(mosq, broker->host.c_str(), broker->port, 10);
      open = rc == MOSQ_ERR_SUCCESS;
      if (!open) {
        err << "kvx-ctl: broker " << BrokerAddress(*broker) << ": " << mosquitto_strerror(rc)
            << "\n";
        // Sleeps in slices of 100 ms so that `stop` is noticed soon even in a long pause.
        for (auto until = Clock::now() + pause; !stop && Clock::now() < until;) {
          std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
        // Failed attempts wait 1, 2, 4, 8 and then 15 seconds each; a connect that succeeds starts
        // again at 1.
        pause = std::min(pause * 2, std::chrono::seconds(15));
        continue;
      }
      pause = std::chrono::seconds(1);
    }
    if (mosquitto_loop(mosq, 100, 1) != MOSQ_ERR_SUCCESS) {
      mosquitto_disconnect(mosq);
      open = false;
      continue;
    }
    // A change that comes too early stays marked, and the loop call waits at most 100 ms, so it is
    // printed once the second is over even if no other message follows.
    if (watch.changed && Clock::now() - last_print >= std::chrono::seconds(1)) {
      out << WatchTableText(watch.table) << "\n" << std::flush;
      watch.changed = false;
      last_print = Clock::now();
    }
  }
  mosquitto_disconnect(mosq);
  mosquitto_destroy(mosq);
  mosquitto_lib_cleanup();
  return 0;
}
