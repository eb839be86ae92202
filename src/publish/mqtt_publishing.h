// SPDX-License-Identifier: MIT
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "publish/message_queue.h"
#include "publish/mqtt_client.h"
#include "storage/publish_settings_file.h"

struct Station;

// Publishing as the settings ask for it: the queue the station fills and the client that empties
// it. Destroyed after the station's followers stop being called.
struct Publishing {
  MessageQueue queue;
  std::string station_id;
  std::unique_ptr<MqttClient> client;
};

// Starts publishing `station`'s reports and events as `settings` say, with `online` as the first
// retained status. None when the settings name no broker, or when they cannot be used: then the
// reason is in `refusal` (a bad URL or station ID, a password file others can read).
std::unique_ptr<Publishing> StartPublishing(
    Station& station, const PublishSettings& settings, const std::string& online,
    std::string& refusal,
    std::function<void(const std::string&)> on_problem = [](const std::string&) {});
