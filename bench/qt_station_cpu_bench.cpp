// SPDX-License-Identifier: MIT
// The station's own CPU use while it monitors the simulated controller, and while the single
// channel view logs a channel: the windows wired as main() wires them, the real Qt serial adapter
// on kvx-sim's pseudo-terminal, "Port Open" pressed (and the view opened from the monitor with
// logging started), then a minute of the event loop in wall time. Reported as CPU seconds per wall
// second of this process, with the paint events of that minute per second, by window and kind of
// widget (on stderr), since repainting what did not change is most of an idle station's cost. The
// logging view is measured again with publishing on, to a mosquitto started on 127.0.0.1: the
// client thread's share is in the process's CPU.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QPaintEvent>
#include <QProcess>
#include <QThread>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <utility>

#include "app/frm_main.h"
#include "app/qt_platform.h"
#include "app/qt_publishing.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

constexpr int kWatchSeconds = 60;

// The real platform, kept in a temporary folder; a message box would wait for a click that never
// comes, so messages are counted and printed instead.
class BenchPlatform : public QtPlatform {
 public:
  explicit BenchPlatform(fs::path folder) : folder_(std::move(folder)) {}
  void ShowMessage(const std::string& text) override {
    ++messages;
    std::fprintf(stderr, "message: %s\n", text.c_str());
  }
  fs::path ProgramFolder() override { return folder_; }

  int messages = 0;

 private:
  fs::path folder_;
};

struct CpuTime {
  double user = 0;
  double system = 0;
};

CpuTime CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) / 1e6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// Counts the paint events every widget receives while it is installed on the application.
class PaintCounter : public QObject {
 public:
  bool eventFilter(QObject* object, QEvent* event) override {
    if (event->type() == QEvent::Paint) {
      auto* widget = static_cast<QWidget*>(object);
      const QWidget* window = widget->window();
      ++paints[std::string(window->metaObject()->className()) + " " +
               widget->metaObject()->className()];
      ++total;
    }
    return false;
  }

  std::map<std::string, int> paints;
  int total = 0;
};

int CountLines(const fs::path& log, const std::string& word) {
  std::ifstream in(log);
  int count = 0;
  for (std::string line; std::getline(in, line);) count += line.find(word) != std::string::npos;
  return count;
}

// What the minute measures: the monitor polling alone, or the single channel view logging, with
// or without publishing.
enum class Watch { Monitor, ViewLogging, ViewLoggingPublished };

void MeasureCpu(benchmark::State& state, Watch watch) {
  const int model = static_cast<int>(state.range(0));
  TempFolder folder;
  {
    std::ofstream settings(folder.path / "MainSetting.Set", std::ios::binary);
    settings << "[SETTING VALUE]\r\nMODEL_NO=" << model
             << "\r\nCOM_PORT=1\r\nCOM_BAUD_RATE=9600\r\n";
  }
  const QString dir = QString::fromStdString(folder.path.string());
  QProcess sim;
  sim.start(KVX_SIM_EXE, {"--folder", dir, "--port", "1", "--model", QString::number(model),
                          "--log", dir + "/sim.log"});
  const QDeadlineTimer deadline(5000);
  while (!fs::exists(folder.path / "COM1") && !deadline.hasExpired()) QThread::msleep(20);
  if (!fs::exists(folder.path / "COM1")) {
    state.SkipWithError("kvx-sim made no COM1");
    return;
  }

  QProcess broker;
  if (watch == Watch::ViewLoggingPublished) {
    const int broker_port = 20000 + static_cast<int>(QCoreApplication::applicationPid() % 20000);
    std::ofstream(folder.path / "mosquitto.conf")
        << "listener " << broker_port << " 127.0.0.1\nallow_anonymous true\n";
    std::ofstream(folder.path / "Publish.Set")
        << "BROKER_URL=mqtt://127.0.0.1:" << broker_port << "\r\nSTATION_ID=bench\r\n";
    broker.start(KVX_MOSQUITTO_EXE, {"-c", dir + "/mosquitto.conf"});
    if (!broker.waitForStarted(5000)) {
      state.SkipWithError("mosquitto did not start");
      return;
    }
    QThread::msleep(300);
  }

  BenchPlatform platform(folder.path);
  QtSerialPort port(platform.ProgramFolder());
  Station station(port, platform);
  auto form = std::make_unique<Frm_Main>(station);
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  ChannelViewState view_state;
  std::unique_ptr<Frm_Channel_View> view;
  form->ShowMonitor = [&] {
    if (!monitor) {
      form->Timer1.SetEnabled(false);
      monitor = std::make_unique<Frm_Channel_Monitor>(station, form->Combo2->currentText());
      monitor->OpenChannelView = [&](int) {
        view = std::make_unique<Frm_Channel_View>(station, view_state, *monitor);
        view->show();
      };
    }
    monitor->show();
    monitor->raise();
  };
  form->Form_Load();
  // Publishing starts only where Publish.Set names a broker.
  QtPublishing publishing(station);
  form->show();
  form->BT_Click(0);
  if (!port.PortOpen() || !monitor) {
    state.SkipWithError("the port did not open");
    return;
  }
  if (watch != Watch::Monitor) {
    monitor->Text_PV_Click(0);
    if (!view) {
      state.SkipWithError("the view did not open");
      return;
    }
    view->BT_LOGGING_Click(0);
  }

  CpuTime cpu;
  double wall = 0;
  PaintCounter counter;
  for (auto _ : state) {
    // What opening the windows painted is not the idle station's.
    QCoreApplication::processEvents();
    qApp->installEventFilter(&counter);
    const CpuTime before = CpuSeconds();
    QElapsedTimer clock;
    clock.start();
    // The application's quit would close the windows, and closing the monitor ends the program.
    QEventLoop loop;
    QTimer::singleShot(kWatchSeconds * 1000, &loop, &QEventLoop::quit);
    loop.exec();
    wall = double(clock.nsecsElapsed()) / 1e9;
    const CpuTime after = CpuSeconds();
    qApp->removeEventFilter(&counter);
    cpu = {after.user - before.user, after.system - before.system};
  }
  const int polls =
      CountLines(folder.path / "sim.log", model == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA CH1 ");
  const bool shown = watch == Watch::Monitor ? !monitor->Text_PV[0]->text().isEmpty()
                                             : station.Logging.SampleCount >= kWatchSeconds - 1;
  const int32_t samples = station.Logging.SampleCount;
  const bool publishing_to = station.PublishStatus.starts_with("Publishing to");

  view.reset();
  monitor.reset();
  form.reset();
  if (port.PortOpen()) port.SetPortOpen(false);
  sim.terminate();
  sim.waitForFinished(5000);
  broker.terminate();
  broker.waitForFinished(5000);

  if (!shown || polls == 0 || platform.messages != 0) {
    state.SkipWithError("the window did not show the simulator's values without messages");
    return;
  }
  if (watch == Watch::ViewLoggingPublished && !publishing_to) {
    state.SkipWithError("the station was not publishing");
    return;
  }
  state.counters["cpu_s_per_wall_s"] = (cpu.user + cpu.system) / wall;
  state.counters["cpu_percent_of_core"] = 100 * (cpu.user + cpu.system) / wall;
  state.counters["user_percent"] = 100 * cpu.user / wall;
  state.counters["system_percent"] = 100 * cpu.system / wall;
  state.counters["polls"] = polls;
  if (watch != Watch::Monitor) state.counters["samples"] = samples;
  state.counters["paints_per_s"] = counter.total / wall;
  std::fprintf(stderr, "paint events per second, %s, model %d:\n",
               watch == Watch::Monitor ? "monitoring" : "a view logging", model);
  for (const auto& [widget, count] : counter.paints) {
    std::fprintf(stderr, "  %8.2f  %s\n", count / wall, widget.c_str());
  }
}

// One run each, both families: a minute of the real clock per run.
const bool kRegistered = [] {
  const std::pair<const char*, Watch> watches[] = {
      {"BM_StationCpuWhileMonitoring", Watch::Monitor},
      {"BM_StationCpuWhileChannelViewLogs", Watch::ViewLogging},
      {"BM_StationCpuWhileChannelViewLogsAndPublishes", Watch::ViewLoggingPublished},
  };
  for (const auto& [name, watch] : watches) {
    benchmark::RegisterBenchmark(name, MeasureCpu, watch)
        ->ArgName("model")
        ->Arg(1)
        ->Arg(0)
        ->Iterations(1)
        ->Unit(benchmark::kSecond)
        ->UseRealTime();
  }
  return true;
}();

}  // namespace
