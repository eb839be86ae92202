// SPDX-License-Identifier: MIT
// One second of a noisy line for the main window's hidden trace box: a burst of stray bytes is
// dropped before the poll, its trace goes in front, and past 32 kB the oldest end is cut. The box's
// sync against the baseline of giving it the whole trace again, as it used to, in the same run.
#include <benchmark/benchmark.h>

#include <QPlainTextEdit>
#include <cstdint>

#include "app/frm_main.h"
#include "polling/poll_cycle.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// Long enough that the trace is at its bound.
constexpr int kWarmSeconds = 1000;

struct NoisyLine {
  NoisyLine() {
    station.MODEL_NO = 1;
    port.SetCommPort(1);
    port.Open();
    for (int i = 0; i < kWarmSeconds; ++i) NextSecond();
  }

  void NextSecond() {
    port.Receive(Bytes(1 + second % 8, static_cast<uint8_t>(second)));
    ++second;
    ClearReceiveBufferNewestFirst(station);
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  Frm_Main form{station};
  int second = 0;
};

void BM_TraceBoxSync(benchmark::State& state) {
  NoisyLine line;
  line.form.SyncTraces();
  for (auto _ : state) {
    line.NextSecond();
    line.form.SyncTraces();
  }
}
BENCHMARK(BM_TraceBoxSync);

void BM_TraceBoxWholeText(benchmark::State& state) {
  NoisyLine line;
  QPlainTextEdit box;
  for (auto _ : state) {
    line.NextSecond();
    box.setPlainText(QString::fromStdString(line.station.Text_Debug).replace("\r\n", "\n"));
  }
}
BENCHMARK(BM_TraceBoxWholeText);

}  // namespace
