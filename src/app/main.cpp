#include <QApplication>
#include <memory>

#include "app/frm_main.h"
#include "app/qt_platform.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "station/station.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  QtSerialPort port(platform.ProgramFolder());
  Station station(port, platform);
  platform.trace = [&station](const std::string& line) { AppendLabel1Line(station, line); };

  Frm_Main form(station);
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  form.ShowMonitor = [&] {
    // A later open shows the same monitor again rather than a second poller on the one port.
    if (!monitor) {
      form.Timer1.SetEnabled(false);
      monitor = std::make_unique<Frm_Channel_Monitor>(station, form.Combo2->currentText());
    }
    monitor->show();
    monitor->raise();
  };
  form.Form_Load();
  form.show();
  return QApplication::exec();
}
