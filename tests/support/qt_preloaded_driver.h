// SPDX-License-Identifier: MIT
#pragma once

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QLabel>
#include <QLineEdit>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QTest>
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

// From the event loop, not from inside the driver's tick: a click may open a box or a modal window
// and wait in its loop, where a timer still in its tick would not tick again.
inline void Click(QWidget* widget) {
  QPointer<QWidget> target = widget;
  QMetaObject::invokeMethod(
      widget,
      [target] {
        if (target)
          QTest::mouseClick(target, Qt::LeftButton, Qt::NoModifier, target->rect().center());
      },
      Qt::QueuedConnection);
}

// The PV box of each of the monitor's eight panels: the first text box of the panel that holds the
// caption "PV". Channel n is the nth panel; a present channel's box takes clicks, an absent one's
// is disabled.
inline QList<QLineEdit*> PvBoxes(QWidget* monitor) {
  QList<QLineEdit*> boxes;
  for (QLabel* caption : monitor->findChildren<QLabel*>()) {
    if (caption->text() != "PV" || !caption->parentWidget()) continue;
    const QList<QLineEdit*> in_panel = caption->parentWidget()->findChildren<QLineEdit*>();
    if (!in_panel.isEmpty()) boxes.append(in_panel.first());
  }
  return boxes;
}
