// SPDX-License-Identifier: MIT
// The CSV writer against a raw write of the same bytes, the number text of one value, sample
// appends, and the memory a sample costs.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "common/number_text.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_store.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

#include <unistd.h>

namespace {

constexpr int kSamples = 1'000'000;

// Readings as the parsers store them (received integer / channel scale): set values held for
// minutes, present values jittering around them.
void SetReadings(Station& station, int n) {
  static constexpr double kSetValues[8] = {100, 50.5, 2.5, 0, 1000, 12.25, 0.75, 5000};
  static constexpr double kScales[8] = {10, 100, 1000, 1, 1, 100, 1000, 1};
  for (int c = 0; c < 8; ++c) {
    double sv = kSetValues[c] * ((n / 600) % 2 == 0 ? 1 : 0.5);
    double jitter = std::sin(n * 0.37 + c) * 40;
    station.Channels[c].SV = sv;
    station.Channels[c].PV = std::round(sv * kScales[c] + jitter) / kScales[c];
  }
}

// The writer's worst case: no value repeats in its column.
void SetDistinctValues(Station& station, int n) {
  for (int c = 0; c < 8; ++c) {
    station.Channels[c].SV = (n * 8 + c) / 1000.0;
    station.Channels[c].PV = -(n * 8 + c) / 100.0 - 0.125;
  }
}

void FillLog(Station& station, bool distinct) {
  for (int n = 0; n < kSamples; ++n) {
    if (distinct) {
      SetDistinctValues(station, n);
    } else {
      SetReadings(station, n);
    }
    AppendSample(station);
    ++station.Logging.SampleCount;
  }
}

double Seconds(std::chrono::steady_clock::duration d) {
  return std::chrono::duration<double>(d).count();
}

// Writes `bytes` to `path` in one call; with `flush`, also to the disk, as the CSV writer does.
void RawWrite(const std::filesystem::path& path, const std::string& bytes, bool flush) {
  std::FILE* file = std::fopen(path.c_str(), "wb");
  std::fwrite(bytes.data(), 1, bytes.size(), file);
  std::fflush(file);
  if (flush) fsync(fileno(file));
  std::fclose(file);
}

void FlushFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  fsync(fileno(file));
  std::fclose(file);
}

void BM_SaveDataLoggingFile(benchmark::State& state) {
  TempFolder folder;
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.Logging.StartStamp = "2026-12-15 09_30_00";
  FillLog(station, state.range(0) == 1);
  std::string name = state.range(1) == 0 ? "ALL" : "CH1";
  const std::filesystem::path csv = DataLoggingFilePath(station, name);
  SaveDataLoggingFile(station, name);
  const std::string bytes = ReadBytes(csv);
  const std::filesystem::path raw = folder.path / "raw.CSV";

  double save = 0, flushed = 0, plain = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    SaveDataLoggingFile(station, name);
    auto t1 = std::chrono::steady_clock::now();
    RawWrite(raw, bytes, true);
    auto t2 = std::chrono::steady_clock::now();
    RawWrite(raw, bytes, false);
    auto t3 = std::chrono::steady_clock::now();
    // Untimed: the plain write's pages would otherwise still be on their way to the disk during
    // the next save, and the save's own flush would wait behind them.
    FlushFile(raw);
    save += Seconds(t1 - t0);
    flushed += Seconds(t2 - t1);
    plain += Seconds(t3 - t2);
    state.SetIterationTime(Seconds(t1 - t0));
  }
  state.counters["ratio_vs_flushed_raw"] = save / flushed;
  state.counters["ratio_vs_plain_raw"] = save / plain;
  state.counters["MB"] = bytes.size() / 1e6;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes.size()));
  if (!platform.messages.empty()) state.SkipWithError(platform.messages.front().c_str());
}
// values 0: readings as a controller gives them; 1: every value distinct.
// channels 0: the all-channel file; 1: a single channel's, whose short rows weigh the line number
// and time more.
BENCHMARK(BM_SaveDataLoggingFile)
    ->ArgNames({"values", "channels"})
    ->ArgsProduct({{0, 1}, {0, 1}})
    ->UseManualTime()
    ->Iterations(5)
    ->Unit(benchmark::kMillisecond);

// One number text: short decimals as the distinct save above writes them, and values whose text is
// searched (thirds, whose shortest texts have 16 or 17 digits).
void BM_WriteNumberText(benchmark::State& state) {
  std::vector<double> values(1 << 16);
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = state.range(0) == 0 ? -static_cast<double>(i * 8) / 100 - 0.125
                                    : static_cast<double>(3 * i + 1) / 3;
  }
  char text[kNumberTextRoom];
  for (auto _ : state) {
    for (double value : values) benchmark::DoNotOptimize(WriteNumberText(text, value));
  }
  state.counters["ns_per_value"] =
      benchmark::Counter(double(state.iterations()) * values.size(),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
// kind 0: short decimals; 1: searched texts.
BENCHMARK(BM_WriteNumberText)->ArgName("kind")->Arg(0)->Arg(1);

void BM_AppendSample(benchmark::State& state) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  double bytes_per_sample = 0;
  for (auto _ : state) {
    state.PauseTiming();
    Station station{port, platform};
    SetReadings(station, 7);
    state.ResumeTiming();
    for (int n = 0; n < kSamples; ++n) {
      AppendSample(station);
      ++station.Logging.SampleCount;
    }
    benchmark::DoNotOptimize(station.Logging.PvSamples.data());
    const LoggingBuffer& log = station.Logging;
    bytes_per_sample =
        double((log.PvSamples.capacity() + log.SvSamples.capacity()) * sizeof(LogSample)) /
        kSamples;
  }
  state.counters["ns_per_sample"] =
      benchmark::Counter(double(state.iterations()) * kSamples,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
  state.counters["bytes_per_sample"] = bytes_per_sample;
}
BENCHMARK(BM_AppendSample)->Iterations(5)->Unit(benchmark::kMillisecond);

}  // namespace
