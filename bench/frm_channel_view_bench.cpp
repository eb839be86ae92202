// SPDX-License-Identifier: MIT
// The single channel view at the largest size a 1920 x 1080 screen gives it, on the offscreen
// platform: Draw_Graph against a plain clear of the same surface and as a share of a 60 Hz frame,
// and one whole receive tick (parse, sample, status, graph, table, journal and the repaint they ask
// for) as a share of its 500 ms window, with an hour in the log (the graph is full). Then the tick
// with a day in the log against the same tick in the first minute of a run (the buffer nearly
// empty) and with an hour in it, measured in turn in the same run, and the buffer's bytes per
// sample after the day.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>

#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "station/station.h"
#include "storage/logging_store.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "ui_layout/canvas.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kReceiveWindowMs = 500;
constexpr int32_t kHour = 3'600;
constexpr int32_t kDay = 86'400;
constexpr int32_t kMinute = 60;

// A view logging channel 1 with `samples` already taken, through the buffer's own append.
struct Bench {
  explicit Bench(int32_t samples) {
    platform.folder = folder.path;
    station.MODEL_NO = 1;
    station.ViewChannel = 1;
    port.SetCommPort(1);
    port.Open();
    std::vector<std::optional<ReportedChannel>> channels(8, ReportedChannel{});
    for (auto& c : channels) {
      c->flow = true;
      c->full_scale = 1000;
      c->divisor = 10;
    }
    report = AllChannelReportOf(channels);
    view = std::make_unique<Frm_Channel_View>(station, state, monitor);
    view->resize(1920, 1080);
    view->show();
    QCoreApplication::processEvents();
    station.Channels[0].FullScale = 100;
    station.Channels[0].Scale = 10;
    for (int32_t n = 0; n < samples; ++n) {
      station.Channels[0].SV = 50;
      station.Channels[0].PV = 50 + 30 * std::sin(n / 20.0);
      AppendSample(station);
      ++station.Logging.SampleCount;
    }
    StartLogging();
  }

  // "Data Logging Start"; the benchmark's clock drives the ticks.
  void StartLogging() {
    view->BT_LOGGING_Click(0);
    view->Timer_Logging.SetEnabled(false);
  }

  // "Data Logging Stop", "Reset Logging Data" and "Data Logging Start" again.
  void Restart() {
    view->BT_LOGGING_Click(0);
    view->BT_LOGGING_Click(1);
    StartLogging();
    QCoreApplication::processEvents();
  }

  void Tick() {
    platform.now_ms += 1000;
    view->Timer_Logging_Timer();
    port.Receive(report);
    view->Timer_Receive_Timer();
    QCoreApplication::processEvents();  // the repaints the tick asked for
    port.sent.clear();
  }

  double BytesPerSample() const {
    const LoggingBuffer& log = station.Logging;
    return static_cast<double>((log.SvSamples.capacity() + log.PvSamples.capacity()) *
                               sizeof(LogSample)) /
           log.SampleCount;
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
  QWidget monitor;
  std::unique_ptr<Frm_Channel_View> view;
  Bytes report;
};

// Runs `step` once per iteration and reports its mean wall time as a percentage of `window_ms`.
template <typename Step>
void Measure(benchmark::State& state, double window_ms, Step step) {
  double total_ms = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    step();
    total_ms +=
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["percent_of_window"] =
      100 * total_ms / static_cast<double>(state.iterations()) / window_ms;
}

void BM_ClearGraphSurface(benchmark::State& state) {
  Bench b(kHour);
  Measure(state, kFrameMs, [&] { b.view->BB->Canvas().Clear({39, 69, 101}); });
  state.counters["width"] = b.view->BB->width();
  state.counters["height"] = b.view->BB->height();
}
BENCHMARK(BM_ClearGraphSurface)->Unit(benchmark::kMicrosecond);

void BM_DrawGraph(benchmark::State& state) {
  Bench b(kHour);
  Measure(state, kFrameMs, [&] { b.view->Draw_Graph(kHour - 1); });
  state.counters["width"] = b.view->BB->width();
  state.counters["height"] = b.view->BB->height();
}
BENCHMARK(BM_DrawGraph)->Unit(benchmark::kMicrosecond);

void BM_ReceiveTick(benchmark::State& state) {
  Bench b(kHour);
  Measure(state, kReceiveWindowMs, [&] { b.Tick(); });
}
BENCHMARK(BM_ReceiveTick)->Unit(benchmark::kMicrosecond);

// Each iteration ticks three views in turn, so drift of the machine falls on all alike: the first
// starts its run again (stop, reset, start, untimed) at every minute, so its ticks are those of the
// first minute of a run; the others hold an hour (the graph full) and a day, and keep growing.
void BM_ReceiveTickAcrossADay(benchmark::State& state) {
  Bench first(0);
  Bench hour(kHour);
  Bench day(kDay);
  // A long log's first tick writes its whole journal; a run pays that once, when logging starts.
  for (Bench* b : {&first, &hour, &day}) b->Tick();
  double first_ms = 0;
  double hour_ms = 0;
  double day_ms = 0;
  auto timed = [](Bench& b) {
    const auto start = std::chrono::steady_clock::now();
    b.Tick();
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start)
        .count();
  };
  for (auto _ : state) {
    if (first.station.Logging.SampleCount >= kMinute) first.Restart();
    first_ms += timed(first);
    hour_ms += timed(hour);
    day_ms += timed(day);
  }
  for (Bench* b : {&first, &hour, &day}) {
    if (!b->platform.messages.empty()) state.SkipWithError(b->platform.messages.front().c_str());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["first_minute_us"] = 1000 * first_ms / n;
  state.counters["hour_us"] = 1000 * hour_ms / n;
  state.counters["day_us"] = 1000 * day_ms / n;
  state.counters["day_vs_first_minute"] = day_ms / first_ms;
  state.counters["day_vs_hour"] = day_ms / hour_ms;
  state.counters["bytes_per_sample"] = day.BytesPerSample();
  state.counters["day_samples"] = day.station.Logging.SampleCount;
}
BENCHMARK(BM_ReceiveTickAcrossADay)->Unit(benchmark::kMicrosecond)->MinTime(5);

}  // namespace
