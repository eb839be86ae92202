// SPDX-License-Identifier: MIT
#include "polling/logged_second.h"

#include "station/followers.h"
#include "station/log_events.h"
#include "station/station.h"
#include "storage/logging_store.h"
#include "storage/run_metadata.h"

// Writes the sample before the count moves, so `taken`, the change notes and the caller all get
// the number just written: at SampleCount 7 they get 7, and the next second becomes 8.
int32_t TakeLoggedSecond(Station& station, bool replied,
                         const std::function<void(int32_t sample)>& taken) {
  AppendSample(station);
  LoggingBuffer& log = station.Logging;
  const int32_t sample = log.SampleCount;
  if (taken) taken(sample);
  log.SampleCount = sample + 1;
  if (!replied) NoteLogEvent(station, kNoReportEvent);
  NoteAgreedChannelChanges(station, sample);
  TellReport(station, replied);
  return sample;
}
