// The cost of the monitor's refresh and of one whole poll tick on the offscreen platform, against
// the parse alone as the baseline measured in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "monitor/frm_channel_monitor.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

struct Bench {
  Bench() {
    station.MODEL_NO = 1;
    port.SetCommPort(1);
    port.Open();
    std::vector<std::optional<ReportedChannel>> channels(8, ReportedChannel{.flow = true});
    report = AllChannelReportOf(channels);
    form.show();
    port.Receive(report);
    ParseAllChannelReport(station);
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  Frm_Channel_Monitor form{station, "KVX-1000"};
  Bytes report;
};

void BM_ParseAllChannelReport(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.port.Receive(b.report);
    ParseAllChannelReport(b.station);
  }
}
BENCHMARK(BM_ParseAllChannelReport);

void BM_DataRefresh(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.form.Data_Refresh();
    QCoreApplication::processEvents();  // the repaints the refresh asked for
  }
}
BENCHMARK(BM_DataRefresh)->Unit(benchmark::kMicrosecond);

void BM_PollParseRefreshTick(benchmark::State& state) {
  Bench b;
  for (auto _ : state) {
    b.form.Timer1_Timer();
    b.port.Receive(b.report);
    b.form.Timer2_Timer();
    QCoreApplication::processEvents();
    b.port.sent.clear();
  }
}
BENCHMARK(BM_PollParseRefreshTick)->Unit(benchmark::kMicrosecond);

}  // namespace
