// SPDX-License-Identifier: MIT
#include "publish/mqtt_publishing.h"

#include <mosquitto.h>

#include "publish/broker_url.h"
#include "publish/publish_messages.h"
#include "publish/publisher.h"
#include "station/station.h"

// Turns the publish settings into a running queue and client, or into null. The settings are
// checked first, and a check that fails returns with its reason in `refusal` before the station
// has been touched; an empty broker URL returns null without writing `refusal`. Only then are the
// station's followers hooked to the queue and the client built on the same queue.
std::unique_ptr<Publishing> StartPublishing(Station& station, const PublishSettings& settings,
                                            const std::string& online, std::string& refusal,
                                            std::function<void(const std::string&)> on_problem) {
  if (settings.BROKER_URL.empty()) return nullptr;
  const std::optional<BrokerUrl> broker = ParseBrokerUrl(settings.BROKER_URL, refusal);
  if (!broker) return nullptr;
  const std::string station_id =
      settings.STATION_ID.empty()
          ? DefaultStationId(station.StationName, station.platform.ProgramFolder())
          : settings.STATION_ID;
  refusal = StationIdRefusal(station_id);
  if (refusal.empty() &&
      mosquitto_validate_utf8(station_id.c_str(), static_cast<int>(station_id.size())) != 0) {
    refusal = "the station ID \"" + station_id + "\" is not UTF-8 text";
  }
  if (!refusal.empty()) return nullptr;
  // A CA file with a plain broker URL is refused rather than ignored, so nobody believes the link
  // is encrypted when it is not.
  if (!broker->tls && !settings.CA_FILE.empty()) {
    refusal = "CA_FILE is for an mqtts:// broker; " + settings.BROKER_URL + " is not one";
    return nullptr;
  }
  refusal = CaFileRefusal(settings.CA_FILE);
  if (!refusal.empty()) return nullptr;
  MqttClientSettings client;
  client.broker = *broker;
  client.station_id = station_id;
  client.username = settings.USERNAME;
  client.ca_file = settings.CA_FILE;
  client.online = online;
  client.on_problem = std::move(on_problem);
  if (!settings.PASSWORD_FILE.empty()) {
    client.password = ReadPasswordFile(settings.PASSWORD_FILE, refusal);
    // `refusal` was empty before the read, so text in it now can only come from the password file.
    if (!refusal.empty()) return nullptr;
    if (client.username.empty()) {
      refusal = "PASSWORD_FILE needs a USERNAME";
      return nullptr;
    }
  }
  auto publishing = std::make_unique<Publishing>();
  publishing->station_id = station_id;
  // The followers keep a reference to this queue, which stays at its address on the heap when the
  // pointer is returned. The first alarms message is queued here, before the client exists.
  FollowWithPublisher(station, station_id, publishing->queue);
  publishing->client = std::make_unique<MqttClient>(std::move(client), publishing->queue);
  return publishing;
}
