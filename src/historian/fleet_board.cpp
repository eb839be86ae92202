// SPDX-License-Identifier: MIT
#include "historian/fleet_board.h"

#include "publish/publish_messages.h"

namespace {

// Keeps the latest state of each station in memory and renders it as JSON. Take() raises version_
// once per batch and applies the rows through Place(), which finds or adds the station and stamps
// it with that version. Json() compares the stamps with the caller's `since` to pick the stations
// to send. mutex_ is held for a whole batch and a whole rendering, so a reader never sees half a
// batch.
std::string Number(const std::optional<double>& value) {
  return value ? SqlNumber(*value) : "null";
}

const char* Bool(bool value) {
  return value ? "true" : "false";
}

}  // namespace

// The caller must hold mutex_ and have raised version_ already, or the stamp would not show the
// change. A full board still finds the stations it has.
FleetBoard::Station* FleetBoard::Place(const std::string& id) {
  auto found = stations_.find(id);
  if (found == stations_.end()) {
    if (stations_.size() >= kMostStations) return nullptr;
    found = stations_.emplace(id, Station{}).first;
  }
  found->second.changed = version_;
  return &found->second;
}

void FleetBoard::Take(const WriteBatch& batch) {
  std::lock_guard lock(mutex_);
  ++version_;
  for (const ReadingRow& r : batch.readings) {
    Station* s = Place(r.station);
    if (s == nullptr) continue;
    // Channels count from 1, so r.channel has to be 1 to 8 to stay inside the array.
    auto& last = s->channels[static_cast<std::size_t>(r.channel - 1)].last;
    // A late message (a replay after an outage) never hides a newer reading.
    if (!last || last->time <= r.time) last = r;
  }
  for (const StatusRow& r : batch.statuses) {
    Station* s = Place(r.station);
    if (s == nullptr) continue;
    s->online = r.online;
    // An offline status leaves model, port and version as last heard, so the card can still show
    // them.
    if (r.online) {
      s->model = r.model;
      s->port = r.port;
      s->version = r.version;
    }
  }
  for (const EventRow& r : batch.events) {
    Station* s = Place(r.station);
    if (s == nullptr) continue;
    if (!s->last_event || s->last_event->time <= r.time) s->last_event = r;
  }
  for (const AlarmsRow& r : batch.alarms) {
    Station* s = Place(r.station);
    // The list is replaced whole, so a row with no alarms clears the station's.
    if (s != nullptr) s->alarms = r.alarms;
  }
}

uint64_t FleetBoard::Version() const {
  std::lock_guard lock(mutex_);
  return version_;
}

std::string FleetBoard::StationJson(const std::string& id, const Station& s) {
  std::string json = "{\"station\":" + JsonString(id) +
                     ",\"online\":" + (s.online ? Bool(*s.online) : "null") +
                     ",\"model\":" + JsonString(s.model) + ",\"port\":" + JsonString(s.port) +
                     ",\"version\":" + JsonString(s.version) + ",\"channels\":[";
  const char* separator = "";
  for (const Channel& c : s.channels) {
    // A channel without a reading is left out of the array.
    if (!c.last) continue;
    const ReadingRow& r = *c.last;
    json += std::string(separator) + "{\"channel\":" + std::to_string(r.channel) +
            ",\"time\":" + std::to_string(r.time) + ",\"pv\":" + Number(r.pv) +
            ",\"sv\":" + Number(r.sv) + ",\"fs\":" + Number(r.fs) +
            ",\"unit\":" + JsonString(r.unit) + ",\"flow\":" + Bool(r.flow) +
            ",\"fresh\":" + Bool(r.fresh) + "}";
    separator = ",";
  }
  json += "],\"alarms\":[";
  separator = "";
  for (const ActiveAlarm& a : s.alarms) {
    json += std::string(separator) + "{\"channel\":" + std::to_string(a.channel) +
            ",\"rule\":" + JsonString(a.rule) + ",\"since\":" + std::to_string(a.since) +
            ",\"acknowledged\":" + Bool(a.acknowledged) + "}";
    separator = ",";
  }
  json += "],\"event\":";
  json += s.last_event ? "{\"time\":" + std::to_string(s.last_event->time) +
                             ",\"text\":" + JsonString(s.last_event->text) + "}"
                       : "null";
  return json + "}";
}

std::string FleetBoard::Json(uint64_t since, int64_t now_ms) const {
  std::lock_guard lock(mutex_);
  std::string json = "{\"now\":" + std::to_string(now_ms) +
                     ",\"version\":" + std::to_string(version_) + ",\"stations\":[";
  const char* separator = "";
  for (const auto& [id, station] : stations_) {
    // A station stamped 5 is sent for `since` 4 but not for 5. Stamps start at 1, so 0 gets them
    // all.
    if (station.changed <= since) continue;
    json += separator + StationJson(id, station);
    separator = ",";
  }
  return json + "]}";
}
