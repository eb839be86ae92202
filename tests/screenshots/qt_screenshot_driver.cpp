// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <cstdio>
#include <cstdlib>

#include "support/qt_preloaded_driver.h"

// Preloaded into kvx-station or kvx-review by scripts/screenshots: walks the windows as an operator
// would and grabs each one into KVX_SHOTS_DIR. In the station it presses "Port Open", waits for the
// monitor's polls, opens the Single Channel View of the first present channel and logs for half a
// minute, then the History View (KVX-1000) logs, switches the first channel's flow off and on
// again, and stops, which saves its run. In the review it
// lays KVX_SHOTS_OVERLAY over the run when given, sets the two measuring cursors and selects a
// range as an operator's clicks and Shift + drag do, and grabs the window. Boxes are closed as
// they show, so none blocks the walk.
namespace {

constexpr int kTickMs = 250;

enum class Step {
  OpenPort,
  Monitor,
  OpenView,
  StartViewLogging,
  ViewLogging,
  CloseView,
  OpenHistory,
  StartHistoryLogging,
  HistoryLogging,
  StopHistory,
  Review,
  Done
};

struct Walk {
  QString folder;
  Step step = Step::OpenPort;
  QElapsedTimer in_step;
  QTimer* timer = nullptr;
  bool scale_chosen = false;
  int flow_clicks = 0;
  bool overlay_asked = false;
  bool measured = false;
};

Walk& TheWalk() {
  static Walk walk;
  return walk;
}

void Say(const QString& text) {
  std::fprintf(stderr, "screenshots: %s\n", text.toUtf8().constData());
  std::fflush(stderr);
}

// By class, not by title: titles carry the model and the station's folder.
QWidget* Shown(const char* class_name) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && window->inherits(class_name)) return window;
  }
  return nullptr;
}

QAbstractButton* Button(QWidget* window, const QString& caption_end) {
  if (!window) return nullptr;
  for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
    if (button->text().endsWith(caption_end) && button->isVisible() && button->isEnabled())
      return button;
  }
  return nullptr;
}

void Grab(QWidget* window, const QString& name) {
  if (!window) return;
  const QString path = TheWalk().folder + "/" + name + ".png";
  if (window->grab().save(path)) {
    Say("wrote " + path);
  } else {
    Say("could not write " + path);
  }
}

// The PV box of the first present channel.
QLineEdit* PresentPvBox(QWidget* monitor) {
  for (QLineEdit* box : PvBoxes(monitor)) {
    if (box->isVisible() && box->isEnabled()) return box;
  }
  return nullptr;
}

// The run in percent of each channel's full scale: channels of several units side by side.
void ChooseScale(QWidget* review) {
  if (!review) return;
  for (QComboBox* combo : review->findChildren<QComboBox*>()) {
    const int percent = combo->findText("% of full scale");
    if (percent >= 0) combo->setCurrentIndex(percent);
  }
}

// The review's picture: A at a third, B at two thirds, a range between them, the pointer over it.
void Measure(QWidget* review) {
  QWidget* plot = nullptr;
  for (QWidget* w : review->findChildren<QWidget*>()) {
    if (w->inherits("RunPlotWidget") && w->isVisible()) plot = w;
  }
  if (!plot) return;
  const int y = plot->height() / 2;
  auto at = [&](double share) { return QPoint(static_cast<int>(plot->width() * share), y); };
  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at(0.3));
  QTest::mouseClick(plot, Qt::LeftButton, Qt::NoModifier, at(0.7));
  QTest::mousePress(plot, Qt::LeftButton, Qt::ShiftModifier, at(0.42));
  QTest::mouseMove(plot, at(0.5));
  QTest::mouseMove(plot, at(0.58));
  QTest::mouseRelease(plot, Qt::LeftButton, Qt::ShiftModifier, at(0.58));
  QTest::mouseMove(plot, at(0.62));
}

// The file dialog of "Lay over...", answered with the overlay's file as typed into its name box.
void AnswerFileDialog() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QFileDialog*>(window);
    auto* name = dialog ? dialog->findChild<QLineEdit*>("fileNameEdit") : nullptr;
    if (!dialog || !dialog->isVisible() || !name) continue;
    const QFileInfo overlay(qEnvironmentVariable("KVX_SHOTS_OVERLAY"));
    Say("laying over " + overlay.filePath());
    dialog->setDirectory(overlay.absolutePath());
    name->setText(overlay.fileName());
    static_cast<QDialog*>(dialog)->done(QDialog::Accepted);
  }
}

void CloseBoxes() {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* box = qobject_cast<QMessageBox*>(window);
    if (box && box->isVisible()) {
      Say("closed a box: " + box->text().simplified());
      box->done(QMessageBox::Ok);
    }
  }
}

void Next(Step step) {
  TheWalk().step = step;
  TheWalk().in_step.restart();
}

bool Waited(int ms) {
  return TheWalk().in_step.elapsed() >= ms;
}

void Finish(int code) {
  TheWalk().step = Step::Done;
  TheWalk().timer->stop();
  // The walk's files are written; the station's own close would send to the controller again.
  std::_Exit(code);
}

void Advance() {
  Walk& w = TheWalk();
  QWidget* main = Shown("Frm_Main");
  QWidget* monitor = Shown("Frm_Channel_Monitor");
  QWidget* view = Shown("Frm_Channel_View");
  QWidget* history = Shown("Frm_History_View");
  if (w.in_step.elapsed() > 120000) {
    Say("stuck; giving up");
    Finish(1);
  }
  switch (w.step) {
    case Step::OpenPort:
      if (QWidget* review = Shown("Frm_Run_Review")) {
        Q_UNUSED(review);
        Next(Step::Review);
      } else if (QAbstractButton* open = Button(main, "Port Open"); open && Waited(1000)) {
        Click(open);
        Next(Step::Monitor);
      }
      break;
    case Step::Monitor:
      if (monitor && Waited(7000)) {
        Grab(main, "main-window");
        Grab(monitor, "channel-monitor");
        Next(Step::OpenView);
      }
      break;
    case Step::OpenView:
      if (QLineEdit* pv = PresentPvBox(monitor)) {
        Click(pv);
        Next(Step::StartViewLogging);
      }
      break;
    case Step::StartViewLogging:
      if (QAbstractButton* start = Button(view, "Data Logging Start"); start && Waited(1000)) {
        Click(start);
        Next(Step::ViewLogging);
      }
      break;
    case Step::ViewLogging:
      if (view && Waited(34000)) {
        Grab(view, "single-channel-view");
        if (QAbstractButton* stop = Button(view, "Data Logging Stop")) Click(stop);
        Next(Step::CloseView);
      }
      break;
    case Step::CloseView:
      if (!view) {
        Next(Step::OpenHistory);
      } else if (QAbstractButton* close = Button(view, "Close"); close && Waited(1500)) {
        Click(close);
      }
      break;
    case Step::OpenHistory:
      if (QAbstractButton* open = Button(monitor, "History View"); open && Waited(2500)) {
        Click(open);
        Next(Step::StartHistoryLogging);
      } else if (Waited(10000)) {
        Say("no History View on this model");
        Finish(0);
      }
      break;
    case Step::StartHistoryLogging:
      if (QAbstractButton* start = Button(history, "Logging Start"); start && Waited(1500)) {
        Click(start);
        Next(Step::HistoryLogging);
      }
      break;
    case Step::HistoryLogging:
      // The first channel's flow switched off and on again: two command marks on the run.
      if (history && w.flow_clicks < 2 && Waited(12000 * (w.flow_clicks + 1))) {
        if (QAbstractButton* flow = Button(history, "Flow")) Click(flow);
        ++w.flow_clicks;
      }
      if (history && Waited(40000)) {
        Grab(history, "history-view");
        if (QAbstractButton* stop = Button(history, "Data Logging Stop")) Click(stop);
        Next(Step::StopHistory);
      }
      break;
    case Step::StopHistory:
      if (Waited(4000)) Finish(0);
      break;
    case Step::Review:
      if (Waited(1000) && !w.scale_chosen) {
        ChooseScale(Shown("Frm_Run_Review"));
        w.scale_chosen = true;
      }
      AnswerFileDialog();
      if (Waited(1500) && !w.overlay_asked && qEnvironmentVariableIsSet("KVX_SHOTS_OVERLAY")) {
        w.overlay_asked = true;
        // Clicked from the event loop: the dialog it opens is answered by a later tick.
        if (QAbstractButton* lay = Button(Shown("Frm_Run_Review"), "Lay over...")) Click(lay);
      }
      if (Waited(2500) && !w.measured) {
        w.measured = true;
        if (QWidget* review = Shown("Frm_Run_Review")) Measure(review);
      }
      if (Waited(4000)) {
        Grab(Shown("Frm_Run_Review"), qEnvironmentVariable("KVX_SHOTS_NAME", "run-review"));
        Finish(0);
      }
      break;
    case Step::Done:
      break;
  }
}

void Tick() {
  CloseBoxes();
  Advance();
}

void StartWalking() {
  qunsetenv("LD_PRELOAD");
  TheWalk().folder = qEnvironmentVariable("KVX_SHOTS_DIR", ".");
  TheWalk().in_step.start();
  StartPreloadedDriver(TheWalk().timer, kTickMs, &Tick, &CloseBoxes);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartWalking)
