// SPDX-License-Identifier: MIT
#include "widgets/qt_window_title.h"

#include "common/messages.h"

// Passes the base title to WindowTitle as UTF-8 and turns its result back into a QString.
void SetStationTitle(QWidget* window, const Station& station, const QString& base) {
  window->setWindowTitle(
      QString::fromStdString(WindowTitle(base.toStdString(), station.StationName)));
}
