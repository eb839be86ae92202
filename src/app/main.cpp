#include <QApplication>
#include <memory>

#include "alarms/alarm_follower.h"
#include "app/frm_main.h"
#include "app/qt_alarm_notices.h"
#include "app/qt_platform.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "common/run_time_error.h"
#include "history_view/frm_history_view.h"
#include "history_view/history_view_state.h"
#include "monitor/frm_alarms.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/alarms_file.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  QtSerialPort port(platform.ProgramFolder());
  Station station(port, platform);
  HistoryViewState history;
  platform.trace = [&station](const std::string& line) { AppendLabel1Line(station, line); };

  // A file that failed to load is kept beside the next one the dialog writes.
  const std::string alarms_refused = LoadAlarmsFile(station.Alarms, platform.ProgramFolder());
  bool alarms_load_failed = !alarms_refused.empty();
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
        if (dialog.exec() != QDialog::Accepted) return;
        try {
          SaveAlarmsFile(station.Alarms, platform.ProgramFolder(), alarms_load_failed);
          alarms_load_failed = false;
        } catch (const RunTimeError& error) {
          platform.ShowMessage(std::string(kAlarmsFileName) + ": " + error.description);
        }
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
  if (!alarms_refused.empty()) platform.ShowMessage(alarms_refused);
  return QApplication::exec();
}
