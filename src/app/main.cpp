#include <QApplication>
#include <cstdio>
#include <memory>

#include "app/frm_main.h"
#include "app/qt_platform.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "history_view/frm_history_view.h"
#include "history_view/history_view_state.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/qt_station_lock.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  // Before anything reads or writes the program folder: a second station there ends untouched.
  const StationLock lock = LockProgramFolder(platform.ProgramFolder());
  if (!lock.refusal.empty()) {
    std::fprintf(stderr, "kvx-station: %s\n", lock.refusal.c_str());
    platform.ShowMessage(lock.refusal);
    return 1;
  }
  QtSerialPort port(platform.ProgramFolder());
  Station station(port, platform);
  HistoryViewState history;
  platform.trace = [&station](const std::string& line) { AppendLabel1Line(station, line); };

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
      monitor->OpenChannelView = [&](int) {
        auto* view = new Frm_Channel_View(station, channel_view, *monitor);
        view->show();
      };
    }
    monitor->show();
    monitor->raise();
  };
  form.Form_Load();
  form.show();
  return QApplication::exec();
}
