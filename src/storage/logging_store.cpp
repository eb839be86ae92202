#include "storage/logging_store.h"

#include <cstdio>

#include "common/run_time_error.h"
#include "station/station.h"

void AppendSample(Station& station) {
  LoggingBuffer& log = station.Logging;
  if (log.SampleCount < 0) throw SubscriptError();
  std::size_t size = static_cast<std::size_t>(log.SampleCount) + 1;
  // resize adds one element at the end in amortised constant time; it never copies per sample.
  log.SvSamples.resize(size);
  log.PvSamples.resize(size);
  for (std::size_t c = 0; c < station.Channels.size(); ++c) {
    log.SvSamples[size - 1][c] = station.Channels[c].SV;
    log.PvSamples[size - 1][c] = station.Channels[c].PV;
  }
}

void ResetLoggingBuffer(Station& station) {
  LoggingBuffer& log = station.Logging;
  log.SvSamples.assign(1, LogSample{});
  log.PvSamples.assign(1, LogSample{});
  log.SampleCount = 0;
}

std::string StartStampText(const LocalTime& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d_%02d_%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}
