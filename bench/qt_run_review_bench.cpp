// SPDX-License-Identifier: MIT
// kvx-review with a week of all-channel samples: opening the file against a raw read of the same
// bytes, one redraw at 1920 pixels zoomed out and in (and of a month), and the memory the open run
// takes against the doubles of its samples.
#include <benchmark/benchmark.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>

#include "review/qt_plot_export.h"
#include "review/run_events.h"
#include "review/run_file.h"
#include "station/logging_buffer.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "support/temp_folder.h"
#include "trend/trend_decimation.h"

namespace {

constexpr int kWeek = 604'800;
constexpr int kMonth = 30 * 86'400;

// Samples as a station logs them: set values held for minutes, present values jittering around
// them at the channels' resolutions.
constexpr double kScales[8] = {10, 100, 1000, 1, 1, 100, 1000, 1};
double SetValueAt(int n, int c) {
  static constexpr double kSetValues[8] = {100, 50.5, 2.5, 0, 1000, 12.25, 0.75, 5000};
  return kSetValues[c] * ((n / 600) % 2 == 0 ? 1 : 0.5);
}
double PresentValueAt(int n, int c) {
  return std::round(SetValueAt(n, c) * kScales[c] + std::sin(n * 0.37 + c) * 40) / kScales[c];
}

struct WeekFile {
  TempFolder folder;
  std::filesystem::path path = folder.path / "[ALL]2026-12-15 09_30_00.CSV";
  std::uintmax_t bytes = 0;

  WeekFile() {
    LoggingBuffer log;
    log.PvSamples.resize(kWeek);
    log.SvSamples.resize(kWeek);
    for (int n = 0; n < kWeek; ++n) {
      for (int c = 0; c < 8; ++c) {
        log.SvSamples[n][c] = SetValueAt(n, c);
        log.PvSamples[n][c] = PresentValueAt(n, c);
      }
    }
    log.SampleCount = kWeek;
    WriteDataLoggingFile(log, "ALL", path);
    bytes = std::filesystem::file_size(path);
    // The run's description as the station writes it: two units, a full scale changed midweek.
    std::string events = EventFileHeader();
    auto line = [&](int32_t sample, const std::string& text) {
      events += EventFileRow({sample, {2026, 12, 15, 9, 30, 0}, text});
    };
    line(0, "run model=KVX-1000 version=3.1.1 port=COM3");
    static constexpr double kFullScales[8] = {200, 100, 5, 10, 2000, 20, 1, 5000};
    for (int c = 0; c < 8; ++c) {
      line(0, "channel CH" + std::to_string(c + 1) + " unit=" + (c % 2 == 0 ? "sccm" : "slpm") +
                  " full_scale=" + std::to_string(static_cast<int>(kFullScales[c])) +
                  " decimal_scale=" + std::to_string(static_cast<int>(kScales[c])));
    }
    line(kWeek / 2, "channel CH2 unit=slpm full_scale=50 decimal_scale=100");
    WriteBytes(EventFilePath(path), events);
  }
};

WeekFile& Week() {
  static WeekFile week;
  return week;
}

// A month of the same samples, made in memory: the redraw reads only the columns.
const RunData& Month() {
  static const RunData month = [] {
    RunData run;
    run.channels = {0, 1, 2, 3, 4, 5, 6, 7};
    run.sv.assign(8, std::vector<double>(kMonth));
    run.pv.assign(8, std::vector<double>(kMonth));
    for (int c = 0; c < 8; ++c) {
      for (int n = 0; n < kMonth; ++n) {
        run.sv[c][n] = SetValueAt(n, c);
        run.pv[c][n] = PresentValueAt(n, c);
      }
      run.sv_blocks.push_back(BlocksOf(run.sv[c]));
      run.pv_blocks.push_back(BlocksOf(run.pv[c]));
    }
    return run;
  }();
  return month;
}

long StatusKb(const char* field) {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind(field, 0) == 0) return std::stol(line.substr(std::string(field).size()));
  }
  return 0;
}

// The baseline: the same bytes read in the same parts, nothing made of them.
void BM_RawReadOfTheWeek(benchmark::State& state) {
  WeekFile& week = Week();
  std::vector<char> part(1 << 20);
  for (auto _ : state) {
    std::FILE* f = std::fopen(week.path.c_str(), "rb");
    std::size_t total = 0;
    while (std::size_t got = std::fread(part.data(), 1, part.size(), f)) total += got;
    std::fclose(f);
    benchmark::DoNotOptimize(total);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * week.bytes));
}
BENCHMARK(BM_RawReadOfTheWeek)->Unit(benchmark::kMillisecond);

void BM_OpenAWeekOfAllChannels(benchmark::State& state) {
  WeekFile& week = Week();
  double peak_ratio = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Resets the peak of resident memory to what is resident now.
    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKb("VmRSS:");
    state.ResumeTiming();
    std::optional<RunData> run = ReadRunFile(week.path);
    state.PauseTiming();
    const double doubles = static_cast<double>(run->Samples()) * 16 * sizeof(double);
    // The largest of the rounds: a later one may find memory the last one gave back to the
    // allocator still resident.
    peak_ratio = std::max(peak_ratio, (StatusKb("VmHWM:") - before) * 1024.0 / doubles);
    benchmark::DoNotOptimize(run);
    run.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * week.bytes));
  state.counters["rows"] = kWeek;
  state.counters["file_MB"] = static_cast<double>(week.bytes) / 1e6;
  state.counters["peak_memory_per_sample_doubles"] = peak_ratio;
  state.counters["peak_bytes_per_sample"] = peak_ratio * 16 * sizeof(double);
}
BENCHMARK(BM_OpenAWeekOfAllChannels)->Unit(benchmark::kMillisecond)->Iterations(5);

// One redraw 1920 pixels wide: every channel's SV and PV; arg 0 the whole week, else that many
// samples in the middle of it. The view stays, as it does while the cursor or a selection moves.
void BM_RedrawAt1920(benchmark::State& state) {
  static const RunData run = *ReadRunFile(Week().path);
  PlotView view;
  view.width = 1920;
  view.height = 1080;
  FitAll(view, run);
  if (state.range(0) > 0) {
    ZoomTo(view, kWeek / 2.0, kWeek / 2.0 + static_cast<double>(state.range(0)), view.low,
           view.high);
  }
  for (auto _ : state) {
    QImage image = PlotImage(run, RunEvents{}, view);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["samples_shown"] =
      state.range(0) > 0 ? static_cast<double>(state.range(0)) : static_cast<double>(kWeek);
}
BENCHMARK(BM_RedrawAt1920)->Arg(0)->Arg(100'000)->Arg(1'000)->Unit(benchmark::kMillisecond);

// The same of a whole month (2,592,000 samples), against BM_RedrawAt1920/0 and /1000.
void BM_RedrawAt1920Month(benchmark::State& state) {
  PlotView view;
  view.width = 1920;
  view.height = 1080;
  FitAll(view, Month());
  for (auto _ : state) {
    QImage image = PlotImage(Month(), RunEvents{}, view);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["samples_shown"] = kMonth;
}
BENCHMARK(BM_RedrawAt1920Month)->Unit(benchmark::kMillisecond);

// A redraw while the whole run is panned a pixel at a time, so every redraw reads its samples
// anew: arg 0 the week, 1 the month.
void BM_RedrawAt1920WhilePanning(benchmark::State& state) {
  static const RunData week = *ReadRunFile(Week().path);
  const RunData& run = state.range(0) == 0 ? week : Month();
  PlotView view;
  view.width = 1920;
  view.height = 1080;
  FitAll(view, run);
  for (auto _ : state) {
    PanBy(view, 1);
    QImage image = PlotImage(run, RunEvents{}, view);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["samples_shown"] = static_cast<double>(run.Samples());
}
BENCHMARK(BM_RedrawAt1920WhilePanning)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same with the layers a report adds: the description read from the event file, local time
// with its dates, the heading and the legend, on the light theme; arg 1 the value scale: shared,
// per unit, percent (which spreads each channel's jitter over the height, so more pixels to paint).
void BM_RedrawAt1920WithTheReportsLayers(benchmark::State& state) {
  static const RunData run = *ReadRunFile(Week().path);
  static const RunEvents events = ReadRunEvents(Week().path, kWeek - 1);
  PlotView view;
  view.width = 1920;
  view.height = 1080;
  constexpr ValueScale kScales[] = {ValueScale::Shared, ValueScale::PerUnit, ValueScale::Percent};
  view.scale = kScales[state.range(1)];
  view.axis = TimeAxis::LocalTime;
  view.theme = Theme::Light;
  view.title = "A week";
  FitAll(view, run, &events);
  if (state.range(0) > 0) {
    ZoomTo(view, kWeek / 2.0, kWeek / 2.0 + static_cast<double>(state.range(0)), view.low,
           view.high);
  }
  for (auto _ : state) {
    QImage image = PlotImage(run, events, view);
    benchmark::DoNotOptimize(image.bits());
  }
  state.counters["samples_shown"] =
      state.range(0) > 0 ? static_cast<double>(state.range(0)) : static_cast<double>(kWeek);
}
BENCHMARK(BM_RedrawAt1920WithTheReportsLayers)
    ->Args({0, 0})
    ->Args({0, 1})
    ->Args({0, 2})
    ->Args({1'000, 0})
    ->Unit(benchmark::kMillisecond);

// The whole week with a second week laid over it ten minutes later, dashed, against
// BM_RedrawAt1920/0: what the overlay adds to a redraw.
void BM_RedrawAt1920WithAnOverlay(benchmark::State& state) {
  static const RunData run = *ReadRunFile(Week().path);
  static const RunEvents events = ReadRunEvents(Week().path, kWeek - 1);
  PlotView view;
  view.width = 1920;
  view.height = 1080;
  FitAll(view, run, &events);
  const PlotOverlay overlay{run, events, 600};
  for (auto _ : state) {
    QImage image = PlotImage(run, events, view, &overlay);
    benchmark::DoNotOptimize(image.bits());
  }
}
BENCHMARK(BM_RedrawAt1920WithAnOverlay)->Unit(benchmark::kMillisecond);

// Opening as the review does: the samples and the event file beside them.
void BM_OpenAWeekWithItsEventFile(benchmark::State& state) {
  WeekFile& week = Week();
  for (auto _ : state) {
    std::optional<RunData> run = ReadRunFile(week.path);
    RunEvents events = ReadRunEvents(week.path, static_cast<int64_t>(run->Samples()) - 1);
    benchmark::DoNotOptimize(run);
    benchmark::DoNotOptimize(events);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * week.bytes));
}
BENCHMARK(BM_OpenAWeekWithItsEventFile)->Unit(benchmark::kMillisecond)->Iterations(5);

// The share of a redraw that reads the samples: the 16 lines of the whole week decimated to
// 1820 pixel columns through their blocks, nothing drawn, each time a view a hair to the left so
// nothing kept serves. Arg 0 warm (the samples of the last round still in the processor's
// caches, as they are little), 1 cold (the caches filled with other bytes first, as after a
// pause or a long drawing).
void BM_DecimateAWeekOf16Lines(benchmark::State& state) {
  static const RunData run = *ReadRunFile(Week().path);
  const double per_pixel = kWeek / 1820.0;
  std::vector<char> other(256 << 20, 1);
  double left = 0;
  for (auto _ : state) {
    if (state.range(0) == 1) {
      state.PauseTiming();
      for (std::size_t n = 0; n < other.size(); n += 64) other[n] = static_cast<char>(other[n] + 1);
      benchmark::ClobberMemory();
      state.ResumeTiming();
    }
    left -= 1e-6;
    std::size_t columns = 0;
    for (std::size_t c = 0; c < run.channels.size(); ++c) {
      columns += DecimateToColumns(run.pv[c], left, per_pixel, 1820, &run.pv_blocks[c]).size();
      columns += DecimateToColumns(run.sv[c], left, per_pixel, 1820, &run.sv_blocks[c]).size();
    }
    benchmark::DoNotOptimize(columns);
  }
}
BENCHMARK(BM_DecimateAWeekOf16Lines)->Arg(0)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecimateAWeekOf16Lines)->Arg(1)->Iterations(40)->Unit(benchmark::kMillisecond);

}  // namespace
