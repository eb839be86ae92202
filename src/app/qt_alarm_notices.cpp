// SPDX-License-Identifier: MIT
#include "app/qt_alarm_notices.h"

#include "common/messages.h"
#include "station/station.h"
#include "widgets/qt_pictures.h"

// Calls the operator in two independent ways: Told turns one alarm change into a tray message,
// while a timer running from construction on looks at the station's alarms and beeps through the
// platform.
QtAlarmNotices::QtAlarmNotices(Station& station, QObject* parent)
    : QObject(parent), station_(station) {
  Tray.setIcon(QIcon(LogoPicture()));
  Tray.setToolTip(QString::fromStdString(WindowTitle("KVX Station", station.StationName)));
  if (QSystemTrayIcon::isSystemTrayAvailable()) Tray.show();
  ToneTimer.setInterval(kToneEveryMs);
  connect(&ToneTimer, &QTimer::timeout, this, [this] { ToneTick(); });
  ToneTimer.start();
}

void QtAlarmNotices::Told(const AlarmChange& change) {
  // The end of an alarm brings no message, and without a visible tray icon a start is dropped here
  // too.
  if (!change.started || !Tray.isVisible()) return;
  Tray.showMessage(QString::fromStdString(WindowTitle("KVX alarm", station_.StationName)),
                   QString::fromStdString(AlarmEventText(change)), QSystemTrayIcon::Warning);
}

void QtAlarmNotices::ToneTick() {
  if (AlarmCallsForTone(station_.Alarms)) station_.platform.Beep(kToneHz, kToneMs);
}
