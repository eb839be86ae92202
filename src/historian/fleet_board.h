// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "historian/write_batch.h"

// What the dashboard shows of every station heard: its status, each channel's last reading, its
// active alarms and its last event. Filled from the committed batches, so what it shows is what the
// database holds; read by the web side from another thread.
class FleetBoard {
 public:
  void Take(const WriteBatch& batch);
  // {"now":ms,"version":N,"stations":[...]}: the stations changed after `since` (all for 0), each
  // whole.
  std::string Json(uint64_t since, int64_t now_ms) const;
  uint64_t Version() const;

 private:
  struct Channel {
    std::optional<ReadingRow> last;
  };
  struct Station {
    std::optional<bool> online;  // none until a status is heard
    std::string model, port, version;
    std::array<Channel, 8> channels;
    std::vector<ActiveAlarm> alarms;
    std::optional<EventRow> last_event;
    uint64_t changed = 0;
  };
  static std::string StationJson(const std::string& id, const Station& s);
  // The station's place on the board, marked changed in this version; none once the board holds
  // kMostStations others, so a flood of made-up station IDs cannot take the historian's memory
  // (their rows are stored all the same).
  Station* Place(const std::string& id);
  static constexpr std::size_t kMostStations = 10000;

  mutable std::mutex mutex_;
  std::map<std::string, Station> stations_;
  uint64_t version_ = 0;
};
