#include "storage/logging_store.h"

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
