// The single channel view at the largest size a 1920 x 1080 screen gives it, on the offscreen
// platform: Draw_Graph against a plain clear of the same surface and as a share of a 60 Hz frame,
// and one whole receive tick (parse, sample, status, graph, table and the repaint they ask for)
// as a share of its 500 ms window. The log is an hour long, so the graph is full.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <chrono>
#include <cmath>

#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "ui_layout/canvas.h"

namespace {

constexpr double kFrameMs = 1000.0 / 60;
constexpr double kReceiveWindowMs = 500;
constexpr int kLogSeconds = 3600;

struct Bench {
  Bench() {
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
    view = std::make_unique<Frm_Channel_View>(station, state, monitor, [] {});
    view->resize(1920, 1080);
    view->show();
    QCoreApplication::processEvents();
    LoggingBuffer& log = station.Logging;
    log.SvSamples.resize(kLogSeconds);
    log.PvSamples.resize(kLogSeconds);
    for (int n = 0; n < kLogSeconds; ++n) {
      log.SvSamples[n][0] = 50;
      log.PvSamples[n][0] = 50 + 30 * std::sin(n / 20.0);
    }
    log.SampleCount = kLogSeconds;
    station.Channels[0].FullScale = 100;
    station.Channels[0].Scale = 10;
    // Logging is on; the benchmark's clock drives the ticks.
    view->BT_LOGGING_Click(0);
    view->Timer_Logging.SetEnabled(false);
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
  Bench b;
  Measure(state, kFrameMs, [&] { b.view->BB->Canvas().Clear({39, 69, 101}); });
  state.counters["width"] = b.view->BB->width();
  state.counters["height"] = b.view->BB->height();
}
BENCHMARK(BM_ClearGraphSurface)->Unit(benchmark::kMicrosecond);

void BM_DrawGraph(benchmark::State& state) {
  Bench b;
  Measure(state, kFrameMs, [&] { b.view->Draw_Graph(kLogSeconds - 1); });
  state.counters["width"] = b.view->BB->width();
  state.counters["height"] = b.view->BB->height();
}
BENCHMARK(BM_DrawGraph)->Unit(benchmark::kMicrosecond);

void BM_ReceiveTick(benchmark::State& state) {
  Bench b;
  Measure(state, kReceiveWindowMs, [&] {
    b.platform.now_ms += 1000;
    b.view->Timer_Logging_Timer();
    b.port.Receive(b.report);
    b.view->Timer_Receive_Timer();
    QCoreApplication::processEvents();  // the repaints the tick asked for
    b.port.sent.clear();
  });
}
BENCHMARK(BM_ReceiveTick)->Unit(benchmark::kMicrosecond);

}  // namespace
