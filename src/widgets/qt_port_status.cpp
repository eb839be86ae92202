// SPDX-License-Identifier: MIT
#include "widgets/qt_port_status.h"

#include "polling/family_check.h"
#include "protocol/port_watch.h"

// A lost port says more than a silent controller, whose device is still there.
QtPortStatus::QtPortStatus(Station& station, QWidget* parent)
    : QtStatusLine(
          station,
          [&station] {
            const std::string lost = PortLostText(station);
            return lost.empty() ? FamilyStatusText(station) : lost;
          },
          [] { return std::optional<std::string>(); }, parent) {
  // A window opened while the port is lost says so from its first paint.
  Refresh();
}
