#include <QApplication>

#include "app/frm_main.h"
#include "app/qt_platform.h"
#include "app/station.h"
#include "protocol/qt_serial_port.h"

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  QtSerialPort port(platform.ProgramFolder());
  Station station(port, platform);

  Frm_Main form(station);
  form.ShowMonitor = [] {};
  form.Form_Load();
  form.show();
  return QApplication::exec();
}
