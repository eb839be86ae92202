// SPDX-License-Identifier: MIT
#include "station/log_events.h"

#include <algorithm>

#include "station/followers.h"
#include "station/station.h"

void NoteLogEvent(Station& station, std::string text) {
  if (station.Record.name.empty()) return;
  const int32_t sample = std::max(station.Logging.SampleCount - 1, 0);
  station.Record.events.push_back({sample, station.platform.Now(), std::move(text)});
  TellEvent(station, station.Record.events.back());
}
