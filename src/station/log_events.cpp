// SPDX-License-Identifier: MIT
#include "station/log_events.h"

#include <algorithm>

#include "station/followers.h"
#include "station/station.h"

namespace {

// Builds and recognises the texts that mark a run, and appends events to the open run's record,
// where each is stored before the followers hear of it.
constexpr std::string_view kSavedPrefix = "saved ";

}  // namespace

std::string SavedEventText(const std::filesystem::path& csv) {
  return std::string(kSavedPrefix) + csv.filename().string();
}

bool IsRunMark(std::string_view text) {
  return text == kLoggingStartEvent || text == kLoggingStopEvent ||
         text.starts_with(kSavedPrefix) || text.starts_with(kRunInfoPrefix) ||
         text.starts_with(kChannelInfoPrefix);
}

void NoteLogEvent(Station& station, std::string text) {
  NoteLogEventAt(station, station.Logging.SampleCount - 1, std::move(text));
}

void NoteLogEventAt(Station& station, int32_t sample, std::string text) {
  if (station.Record.name.empty()) return;
  // With no sample taken yet, NoteLogEvent passes 0 - 1 = -1, which is stored as sample 0.
  sample = std::clamp(sample, 0, std::max(station.Logging.SampleCount - 1, 0));
  station.Record.events.push_back({sample, station.platform.Now(), std::move(text)});
  // The text was moved into the record, so the stored event is passed on.
  TellEvent(station, station.Record.events.back());
}
