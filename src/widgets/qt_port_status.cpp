// SPDX-License-Identifier: MIT
#include "widgets/qt_port_status.h"

#include "protocol/port_watch.h"

QtPortStatus::QtPortStatus(Station& station, QWidget* parent)
    : QtStatusLine(
          station, [&station] { return PortLostText(station); },
          [] { return std::optional<std::string>(); }, parent) {
  // A window opened while the port is lost says so from its first paint.
  Refresh();
}
