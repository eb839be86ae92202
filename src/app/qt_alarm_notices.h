// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

#include "alarms/alarm_evaluation.h"

struct Station;

// How the station calls the operator to an alarm without a box: a tray message at each start where
// the desktop has a tray, and, with the tone on, a tone every few seconds while an active alarm is
// not acknowledged.
class QtAlarmNotices : public QObject {
  Q_OBJECT
 public:
  static constexpr int kToneEveryMs = 3000;
  static constexpr int kToneHz = 880;
  static constexpr int kToneMs = 200;

  explicit QtAlarmNotices(Station& station, QObject* parent = nullptr);

  void Told(const AlarmChange& change);
  void ToneTick();

  QSystemTrayIcon Tray;
  QTimer ToneTimer;

 private:
  Station& station_;
};
