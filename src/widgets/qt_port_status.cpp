// SPDX-License-Identifier: MIT
#include "widgets/qt_port_status.h"

#include "protocol/port_watch.h"
#include "widgets/qt_control_colours.h"

namespace {

constexpr int kRefreshMs = 1000;

}  // namespace

QtPortStatus::QtPortStatus(Station& station, QWidget* parent) : QLabel(parent), station_(station) {
  SetForeColor(this, {220, 0, 0});
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  timer_.start(kRefreshMs);
  Refresh();
}

void QtPortStatus::Refresh() {
  const QString text = QString::fromStdString(PortLostText(station_));
  if (text != this->text()) setText(text);
}
