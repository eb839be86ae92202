// SPDX-License-Identifier: MIT
#include "storage/logging_store.h"

#include <gtest/gtest.h>

#include <cstddef>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// SV and PV of eight channels.
constexpr std::size_t kBytesPerSample = 2 * sizeof(LogSample);
static_assert(kBytesPerSample == 128);

std::size_t BufferBytes(const LoggingBuffer& log) {
  return (log.SvSamples.capacity() + log.PvSamples.capacity()) * sizeof(LogSample);
}

struct LoggingBufferGrowth : ::testing::Test {
  void Sample(int32_t n) {
    for (int c = 0; c < 8; ++c) {
      station.Channels[c].SV = n + c;
      station.Channels[c].PV = -n - c;
    }
    AppendSample(station);
    ++station.Logging.SampleCount;
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
};

// A day of samples: the room held never exceeds a fifth more than the samples (plus the first
// growth), and the samples moved by all growths together stay a small multiple of the day, so an
// append costs amortised constant time.
TEST_F(LoggingBufferGrowth, GrowsByAFifthAtMostAndMovesEachSampleAFewTimes) {
  constexpr int32_t kDay = 86'400;
  constexpr std::size_t kFirstGrowthBytes = 64 * kBytesPerSample;
  const LoggingBuffer& log = station.Logging;
  std::size_t moved = 0;
  for (int32_t n = 0; n < kDay; ++n) {
    const LogSample* before = log.PvSamples.data();
    const std::size_t held = log.PvSamples.size();
    Sample(n);
    if (log.PvSamples.data() != before) moved += held;
    const std::size_t samples = static_cast<std::size_t>(n) + 1;
    ASSERT_LE(BufferBytes(log), samples * kBytesPerSample * 6 / 5 + kFirstGrowthBytes) << n;
    ASSERT_EQ(log.SvSamples.capacity(), log.PvSamples.capacity()) << n;
  }
  EXPECT_LE(moved, 6u * kDay);
  ASSERT_EQ(log.PvSamples.size(), static_cast<std::size_t>(kDay));
  for (int32_t n : {0, 1, 64, 65, 50'000, kDay - 1}) {
    EXPECT_EQ(log.SvSamples[n][3], n + 3) << n;
    EXPECT_EQ(log.PvSamples[n][7], -n - 7) << n;
  }
}

TEST_F(LoggingBufferGrowth, ResetGivesALongRunsRoomBack) {
  for (int32_t n = 0; n < 10'000; ++n) Sample(n);
  ResetLoggingBuffer(station);
  EXPECT_EQ(station.Logging.SampleCount, 0);
  EXPECT_EQ(station.Logging.PvSamples.size(), 1u);
  EXPECT_EQ(BufferBytes(station.Logging), kBytesPerSample);
  EXPECT_EQ(station.Logging.PvSamples[0], LogSample{});
}

}  // namespace
