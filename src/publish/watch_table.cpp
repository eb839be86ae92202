// SPDX-License-Identifier: MIT
#include "publish/watch_table.h"

#include <cstdio>

#include "publish/publish_messages.h"

namespace {

// kvx/<station>/ch<N>/state and kvx/<station>/status, split.
bool SplitTopic(std::string_view topic, std::string& station, std::string& rest) {
  if (!topic.starts_with("kvx/")) return false;
  topic.remove_prefix(4);
  const std::size_t slash = topic.find('/');
  // A topic with no second slash or with an empty station name is refused, and the outputs are not
  // written.
  if (slash == std::string_view::npos || slash == 0) return false;
  // "kvx/bay1/ch3/state" gives the station "bay1" and the rest "ch3/state".
  station = std::string(topic.substr(0, slash));
  rest = std::string(topic.substr(slash + 1));
  return true;
}

}  // namespace

// The table is written only after a message has passed its checks, so one that is refused changes
// nothing.
bool TakeWatchedMessage(WatchTable& table, std::string_view topic, std::string_view payload) {
  std::string station, rest;
  if (!SplitTopic(topic, station, rest)) return false;
  if (rest == "status") {
    const auto state = FlatJsonMember(payload, "state");
    if (!state) return false;
    // Any state other than "offline" counts as online. A station known only by its status has no
    // line in the printed table until a channel state arrives.
    table.offline[station] = *state == "offline";
    return true;
  }
  // "ch", one digit and "/state" are exactly 9 characters, so "ch12/state" fails on its length.
  // The length is tested first, which keeps rest[2] within the text.
  if (rest.size() != 9 || !rest.starts_with("ch") || !rest.ends_with("/state") || rest[2] < '1' ||
      rest[2] > '8') {
    return false;
  }
  WatchedChannel channel;
  for (auto [key, field] : {std::pair{"time", &WatchedChannel::time},
                            {"sv", &WatchedChannel::sv},
                            {"pv", &WatchedChannel::pv},
                            {"fs", &WatchedChannel::fs},
                            {"sum", &WatchedChannel::sum},
                            {"unit", &WatchedChannel::unit}}) {
    const auto value = FlatJsonMember(payload, key);
    // These six members are required; one missing refuses the whole message.
    if (!value) return false;
    channel.*field = *value;
  }
  // A missing flag compares unequal to "true" and so reads as false, without refusing the message.
  channel.flow = FlatJsonMember(payload, "flow") == "true";
  channel.safe = FlatJsonMember(payload, "safe") == "true";
  channel.fresh = FlatJsonMember(payload, "fresh") == "true";
  table.channels[{station, rest[2] - '0'}] = channel;
  // Adds the station as online only if it has no entry yet. A channel state never clears an
  // "offline"; that takes a new status message.
  table.offline.try_emplace(station, false);
  return true;
}

std::string WatchTableText(const WatchTable& table) {
  std::string text;
  char line[256];
  std::snprintf(line, sizeof line, "%-16s %2s %-25s %10s %10s %10s %-5s %-4s %-4s %12s %s\n",
                "STATION", "CH", "TIME", "PV", "SV", "FS", "UNIT", "FLOW", "SAFE", "SUM", "NOTE");
  text += line;
  // The map's order sorts the lines by station, then by channel number.
  for (const auto& [key, c] : table.channels) {
    const auto offline = table.offline.find(key.first);
    // "offline" goes before "repeated": once the station is gone, the age of its last values
    // matters less.
    const char* note = offline != table.offline.end() && offline->second ? "offline"
                       : c.fresh                                         ? ""
                                                                         : "repeated";
    std::snprintf(line, sizeof line, "%-16s %2d %-25s %10s %10s %10s %-5s %-4s %-4s %12s %s\n",
                  key.first.c_str(), key.second, c.time.c_str(), c.pv.c_str(), c.sv.c_str(),
                  c.fs.c_str(), c.unit.c_str(), c.flow ? "ON" : "OFF", c.safe ? "ON" : "OFF",
                  c.sum.c_str(), note);
    text += line;
  }
  return text;
}
