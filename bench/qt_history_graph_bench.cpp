// SPDX-License-Identifier: MIT
// The history view's graph at its largest, 1800 x 920 with every channel selected and a full
// window of samples, painted as the window paints it; as a share of a 16.7 ms frame and against a
// plain clear of the same surface measured in the same run.
#include <benchmark/benchmark.h>

#include <time.h>

#include <QFontDatabase>
#include <cmath>

#include "history_view/history_graph.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"
#include "trend/trend_drawing.h"
#include "widgets/qt_picture_box.h"

namespace {

constexpr int kWidth = 1800;
constexpr int kHeight = 920;
constexpr double kFrameSeconds = 1.0 / 60;

// The thread's own processor time: other work on a shared machine does not count.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

void BM_DrawHistoryGraph(benchmark::State& state) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  FillChannelColorTable(station);
  station.VIEW_X = 1000;
  // More samples than the window shows; steps and slopes so both shadow directions are drawn.
  const int samples = 400;
  station.Logging.PvSamples.assign(samples, LogSample{});
  station.Logging.SvSamples.assign(samples, LogSample{});
  for (int n = 0; n < samples; ++n) {
    for (int c = 0; c < 8; ++c) {
      station.Logging.SvSamples[n][c] = 100.0 * (c + 1) * ((n / 60) % 2 + 1) / 2;
      station.Logging.PvSamples[n][c] = 100.0 * (c + 1) + 80 * std::sin(n * 0.2 + c);
    }
  }
  station.Logging.SampleCount = samples;
  std::array<bool, 8> selected;
  selected.fill(true);

  QtPictureBox bb;
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(9.75);
  bb.setFont(fixed);
  bb.resize(kWidth, kHeight);
  Canvas& canvas = bb.Canvas();

  double draw = 0, clear = 0;
  for (auto _ : state) {
    const double t0 = CpuSeconds();
    {
      const QtCanvas::Batch batch(canvas);
      Draw_History_Graph(canvas, kWidth, kHeight, station, selected, true);
    }
    const double t1 = CpuSeconds();
    canvas.Clear({22, 49, 99});
    const double t2 = CpuSeconds();
    draw += t1 - t0;
    clear += t2 - t1;
    state.SetIterationTime(t1 - t0);
  }
  const double per_draw = draw / static_cast<double>(state.iterations());
  state.counters["share_of_frame"] = per_draw / kFrameSeconds;
  state.counters["ratio_vs_clear"] = draw / clear;
}
BENCHMARK(BM_DrawHistoryGraph)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
