// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QObject>
#include <QTimer>

// For the drivers preloaded into the station: boxes come up in their own event loop, where a
// driver's timer may be a second away, so `close` runs from the event loop as soon as a dialog
// shows.
class BoxCloser : public QObject {
 public:
  BoxCloser(QObject* parent, void (*close)()) : QObject(parent), close_(close) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::Show && qobject_cast<QDialog*>(watched)) {
      QMetaObject::invokeMethod(qApp, close_, Qt::QueuedConnection);
    }
    return false;
  }

 private:
  void (*close_)();
};

// Runs while the application is being built: boxes are closed as they show, and `tick` runs
// every `ms` once the event loop runs, on the timer it puts in `timer`.
inline void StartPreloadedDriver(QTimer*& timer, int ms, void (*tick)(), void (*close_boxes)()) {
  qApp->installEventFilter(new BoxCloser(qApp, close_boxes));
  QMetaObject::invokeMethod(
      qApp,
      [&timer, ms, tick] {
        timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, tick);
        timer->start(ms);
      },
      Qt::QueuedConnection);
}
