// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QApplication>
#include <QMetaObject>
#include <QTimer>

// Preloaded into an installed kvx-station by a test: once the main window shows, it presses
// "Port Open" as an operator would, so the test can watch the station open its port and save its
// settings without a display or a hand on the mouse.
namespace {

QAbstractButton* PortOpenButton() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (button->text() == "Port Open" && button->isEnabled()) return button;
    }
  }
  return nullptr;
}

// Runs while the application is being built; the timer starts once its event loop runs.
void StartWatching() {
  QMetaObject::invokeMethod(
      qApp,
      [] {
        auto* timer = new QTimer(qApp);
        QObject::connect(timer, &QTimer::timeout, timer, [timer] {
          QAbstractButton* button = PortOpenButton();
          if (!button) return;
          // The station processes events while it opens; one press is all.
          timer->stop();
          button->click();
        });
        timer->start(50);
      },
      Qt::QueuedConnection);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWatching)
