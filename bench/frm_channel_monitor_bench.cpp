// SPDX-License-Identifier: MIT
// The cost of the monitor's refresh and of one whole poll tick on the offscreen platform, against
// the parse alone as the baseline measured in the same run; and of the alarms' evaluation of a
// report with every rule of all eight channels on, against the same refresh.
#include <benchmark/benchmark.h>

#include <QApplication>

#include "alarms/alarm_evaluation.h"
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

void AllRulesOn(Station& station) {
  for (auto& channel : station.Alarms.Rules) {
    for (AlarmRule& rule : channel) rule.On = true;
  }
}

// Each report a second after the last, so holds run out and alarms start and end as in a run.
void BM_EvaluateAlarmsAllRulesEightChannels(benchmark::State& state) {
  Bench b;
  AllRulesOn(b.station);
  int64_t now = 0;
  for (auto _ : state) {
    b.station.Channels[0].PV = now % 20 < 10 ? 0 : 25;
    benchmark::DoNotOptimize(EvaluateAlarms(b.station.Alarms, b.station.Channels, ++now, true));
  }
}
BENCHMARK(BM_EvaluateAlarmsAllRulesEightChannels);

// The refresh with an alarm active on every panel: the outlines and names drawn as well.
void BM_DataRefreshWithAlarmsShown(benchmark::State& state) {
  Bench b;
  AllRulesOn(b.station);
  for (auto& channel : b.station.Alarms.States) channel[kDeviationAlarm].Active = true;
  for (auto _ : state) {
    b.form.Data_Refresh();
    QCoreApplication::processEvents();
  }
}
BENCHMARK(BM_DataRefreshWithAlarmsShown)->Unit(benchmark::kMicrosecond);

}  // namespace
