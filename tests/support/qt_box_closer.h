// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QMetaObject>
#include <QObject>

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
