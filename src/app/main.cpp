// SPDX-License-Identifier: MIT
#include <QApplication>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "alarms/alarm_follower.h"
#include "app/frm_main.h"
#include "app/program_help.h"
#include "app/qt_alarm_notices.h"
#include "app/qt_alarms_file.h"
#include "app/qt_platform.h"
#include "app/qt_publishing.h"
#include "app/station_args.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "history_view/frm_history_view.h"
#include "history_view/history_view_state.h"
#include "monitor/frm_alarms.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "protocol/serial_device.h"
#include "station/station.h"
#include "storage/ports_file.h"
#include "storage/qt_station_lock.h"
#include "storage/station_folder.h"

namespace {

constexpr const char* kHelp =
    R"(kvx-station: monitoring and control station for KVX gas mass-flow controllers.

Usage: kvx-station [--folder DIR] [--help]

Starts with the main window. Pick the COM port, then press "Port Open": the Channel Monitor
opens and polls every channel every two seconds. Click a channel's flow to open its single channel
view, or "History View" for the graph and timer programs of every channel. Qt's own options
(-platform, -style, ...) are accepted as well.

The model (MODEL_NO in MainSetting.Set: 0 KVX-200, the default, or 1 KVX-1000) is found by the
station: when the first polls after "Port Open" bring no report, it asks once with the other
model's read request, and if that model answers it offers to switch to it; a yes saves the model
and sends SAFE ON again in that model. When neither model answers, the monitor says "No answer
from the controller on COMN since HH:MM:SS" until the first report.

Files:
  The program folder is DIR of --folder DIR; without it, the folder of the executable when it is
  writable and the program is not installed, else the per-user data folder ~/.local/share/KVX
  ($XDG_DATA_HOME/KVX). It holds MainSetting.Set (the port, baud rate and model chosen last),
  TimerSetting.Set (the History View's timer programs), TimerSetting_Single.Set (the single
  channel view's programs), Logging.journal (samples not yet saved, recovered at the next start)
  and the saved CSV logging files in DATA/YEAR.

  Ports: the station gives every USB serial adapter it finds a port number of its own and keeps
  it in Ports.Set, by the adapter's /dev/serial/by-id name, so an adapter keeps its number when
  it is plugged in again; the window shows beside the port list which device the port reaches.
  A link COMN in the program folder to a serial device is used as port N before that (for
  example: ln -s /dev/ttyUSB0 ~/.local/share/KVX/COM3, then pick port 3); any other port N is
  /dev/ttyS(N-1). Opening a serial device needs membership of its group (dialout).

Options:
  --folder DIR  Run the station of one controller whose program folder is DIR: its settings,
                programs, DATA, journal, lock, Alarms.Set, Publish.Set and Ports.Set are there.
                Run one station per controller, each with its own folder. DIR must exist (mkdir
                it for a new controller); a relative DIR is taken from the current folder and a
                link is followed. The windows carry the folder's name in their titles, and the
                default STATION_ID adds it to the host name (host-DIR).
  --help        Print this help.
)";

}  // namespace

int main(int argc, char** argv) {
  if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
  const FolderArgument folder_argument = FindFolderArgument(argc, argv);
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  std::string refusal = folder_argument.refusal;
  std::optional<StationFolder> folder;
  if (refusal.empty() && folder_argument.given) {
    folder = CheckStationFolder(folder_argument.dir, refusal);
  }
  if (!refusal.empty()) {
    // Started from a launcher, nobody reads stderr.
    std::fprintf(stderr, "kvx-station: %s\n", refusal.c_str());
    platform.ShowMessage("kvx-station --folder: " + refusal);
    return 2;
  }
  if (folder) platform.SetProgramFolder(folder->path, folder->name);
  // Before anything reads or writes the program folder: a second station there ends untouched.
  const StationLock lock = LockProgramFolder(platform.ProgramFolder());
  if (!lock.refusal.empty()) {
    std::fprintf(stderr, "kvx-station: %s\n", lock.refusal.c_str());
    platform.ShowMessage(lock.refusal);
    return 1;
  }
  if (!lock.warning.empty()) {
    std::fprintf(stderr, "kvx-station: %s\n", lock.warning.c_str());
    platform.ShowMessage(lock.warning);
  }
  // Port numbers reach the adapters found, each keeping its number in Ports.Set.
  PortsBook ports;
  ports.folder = platform.ProgramFolder();
  const std::string ports_refused = OpenPortsBook(ports);
  // A failed write of Ports.Set is said once, by the main window's look-up rather than inside a
  // port call.
  std::string ports_problem;
  const auto refresh_ports = [&] {
    if (std::string problem = RefreshPorts(ports); !problem.empty()) ports_problem = problem;
  };
  QtSerialPort port(platform.ProgramFolder());
  // Looked up at every call while a port is lost, so no device scan here: the window's look-up
  // numbers new adapters every 2 s and just before an open.
  port.SetRouter([&](int16_t number) { return RouteOf(ports, number); });
  Station station(port, platform);
  if (folder) station.StationName = folder->name;
  HistoryViewState history;
  platform.trace = [&station](const std::string& line) { AppendLabel1Line(station, line); };

  QtAlarmsFile alarms_file(station, platform.ProgramFolder());
  QtAlarmNotices alarm_notices(station);
  FollowAlarms(station, [&alarm_notices](const AlarmChange& c) { alarm_notices.Told(c); });

  Frm_Main form(station);
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  // The single channel view's own values live for the whole run; its window, built afresh at each
  // opening, deletes itself when closed.
  ChannelViewState channel_view;
  form.ShowMonitor = [&] {
    // A later open shows the same monitor again rather than a second poller on the one port.
    if (!monitor) {
      form.Timer1.SetEnabled(false);
      monitor = std::make_unique<Frm_Channel_Monitor>(station, form.Combo2->currentText());
      monitor->OpenHistoryView = [&] {
        Frm_History_View view(station, history, *monitor);
        view.ShowModal();
      };
      monitor->OpenAlarms = [&](int channel) {
        Frm_Alarms dialog(station, channel, monitor.get());
        if (dialog.exec() == QDialog::Accepted) alarms_file.Save(monitor.get());
      };
      monitor->OpenChannelView = [&](int) {
        auto* view = new Frm_Channel_View(station, channel_view, *monitor);
        view->show();
      };
    }
    monitor->show();
    monitor->raise();
  };
  form.ShowModelElsewhere = [&] {
    if (monitor) monitor->ShowModel(form.Combo2->currentText());
  };
  form.PortDevice = [&](int number) {
    refresh_ports();
    if (!ports_problem.empty()) platform.ShowMessage(std::exchange(ports_problem, {}));
    return RouteText(RouteOf(ports, number));
  };
  form.Form_Load();

  // Publishing, when Publish.Set names a broker: the station hands its messages to the client's
  // thread and never waits for the network.
  QtPublishing publishing(station);
  form.SyncTraces();

  form.show();
  if (!alarms_file.Refusal().empty()) platform.ShowMessage(alarms_file.Refusal());
  if (!ports_refused.empty()) platform.ShowMessage(ports_refused);
  return QApplication::exec();
}
