// SPDX-License-Identifier: MIT
#include "app/qt_publishing.h"

#include <chrono>
#include <string>

#include "publish/publish_messages.h"
#include "station/station.h"
#include "storage/publish_settings_file.h"

namespace {

std::string Online(const Station& station) {
  return OnlineJson(station.MODEL_NO, "COM" + std::to_string(station.COM_PORT));
}

}  // namespace

QtPublishing::QtPublishing(Station& station) : station_(station) {
  std::string refusal;
  const PublishSettings settings =
      LoadPublishSettingFile(station.platform.ProgramFolder(), refusal);
  // Loading and starting report through the same refusal text, so a start is tried only with
  // usable settings and either failure ends in the one message below.
  if (refusal.empty()) publishing_ = StartPublishing(station, settings, Online(station), refusal);
  if (!refusal.empty()) {
    station.PublishStatus = "Publishing off: " + refusal;
    station.platform.ShowMessage("Publishing is off: " + refusal);
    return;
  }
  // No client and no refusal means publishing was not started and nothing went wrong; the status
  // text stays untouched.
  if (!publishing_) return;
  MqttClient& client = *publishing_->client;
  // The follower keeps a plain reference to the client that publishing_ owns, so it must not be
  // called after this object is gone.
  station.ReportFollowers.push_back(
      [&station, &client](bool) { client.SetOnline(Online(station)); });
  QObject::connect(&status_timer_, &QTimer::timeout,
                   [&station, &client] { station.PublishStatus = client.Status(); });
  status_timer_.start(1000);
  station.PublishStatus = client.Status();
}

QtPublishing::~QtPublishing() {
  if (publishing_) publishing_->client->Finish(std::chrono::seconds(2));
}
