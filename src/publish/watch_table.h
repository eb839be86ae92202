// SPDX-License-Identifier: MIT
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

// The last state one station published for one of its channels, as kvx-ctl watch shows it.
struct WatchedChannel {
  std::string time;
  std::string sv, pv, fs, sum;
  std::string unit;
  bool flow = false;
  bool safe = false;
  bool fresh = false;
};

// Stations by name, their channels 1 to 8, and whether a station's status says offline.
struct WatchTable {
  std::map<std::pair<std::string, int>, WatchedChannel> channels;
  std::map<std::string, bool> offline;
};

// Takes one message into the table; false when it is no state or status message of a station.
bool TakeWatchedMessage(WatchTable& table, std::string_view topic, std::string_view payload);

// The table as kvx-ctl watch prints it: a header, then one aligned line per station and channel.
std::string WatchTableText(const WatchTable& table);
