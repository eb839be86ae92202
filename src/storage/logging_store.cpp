// SPDX-License-Identifier: MIT
#include "storage/logging_store.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "common/run_time_error.h"
#include "station/station.h"

namespace {

// A day of logging holds 86,400 samples; growing by a fifth keeps the room unused at any time
// within 20 % of the samples, where the usual doubling could leave as much again. Each growth still
// adds a share of what is held, so appending stays amortised constant time.
constexpr std::size_t kGrowthDivisor = 5;
// Small buffers grow by this many samples at least, so the first minutes do not move them at
// every sample.
constexpr std::size_t kMinimumGrowth = 64;

void MakeRoom(std::vector<LogSample>& samples, std::size_t size) {
  const std::size_t capacity = samples.capacity();
  if (size <= capacity) return;
  samples.reserve(std::max(size, capacity + std::max(capacity / kGrowthDivisor, kMinimumGrowth)));
}

}  // namespace

void AppendSample(Station& station) {
  LoggingBuffer& log = station.Logging;
  if (log.SampleCount < 0) throw SubscriptError();
  const std::size_t size = static_cast<std::size_t>(log.SampleCount) + 1;
  MakeRoom(log.SvSamples, size);
  MakeRoom(log.PvSamples, size);
  log.SvSamples.resize(size);
  log.PvSamples.resize(size);
  for (std::size_t c = 0; c < station.Channels.size(); ++c) {
    log.SvSamples[size - 1][c] = station.Channels[c].SV;
    log.PvSamples[size - 1][c] = station.Channels[c].PV;
  }
}

void ResetLoggingBuffer(Station& station) {
  LoggingBuffer& log = station.Logging;
  // New arrays: the room of a long run goes back instead of staying with the next one.
  log.SvSamples = std::vector<LogSample>(1);
  log.PvSamples = std::vector<LogSample>(1);
  log.SampleCount = 0;
}

std::string StartStampText(const LocalTime& time) {
  char text[48];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d_%02d_%02d", time.year, time.month, time.day,
                time.hour, time.minute, time.second);
  return text;
}
