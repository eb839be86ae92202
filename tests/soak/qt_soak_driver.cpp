// SPDX-License-Identifier: MIT
#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QDialog>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMetaObject>
#include <QPlainTextEdit>
#include <QPointer>
#include <QStringList>
#include <QTest>
#include <QTextDocument>
#include <QTimer>
#include <algorithm>
#include <cstdio>

#include "support/qt_preloaded_driver.h"

// Preloaded into kvx-station by scripts/soak: operates one long logging run as an operator would,
// with nobody at the screen. It presses "Port Open", clicks the PV box of a present channel on the
// monitor, presses "Data Logging Start", and after KVX_SOAK_SECONDS "Data Logging Stop" and "Save
// Data". Every message box is counted, written down and closed, so none blocks the run. What
// happens goes to KVX_SOAK_REPORT (standard error without it), one line each: the epoch time in
// seconds, a tab, the event, a tab, its detail.
namespace {

// Its own CPU counts as the station's: while logging it wakes once a second, as the progress lines
// need, and boxes are closed when they show, not looked for.
constexpr int kTickMs = 100;
constexpr int kProgressMs = 1000;
constexpr qint64 kClickAgainMs = 3000;

enum class Step { OpenPort, OpenView, StartLogging, Logging, Save, Saving, Done };

struct Driver {
  std::FILE* report = stderr;
  qint64 log_ms = 60000;
  int channel = 0;  // 1 to 8; 0 takes the first present one
  Step step = Step::OpenPort;
  QElapsedTimer since_click;
  QElapsedTimer logging;
  int boxes = 0;
  QTimer* timer = nullptr;
  // Found once logging starts: looking for them among all widgets was most of the driver's cost.
  QPointer<QWidget> view;
  QPointer<QLabel> logging_time;
  QList<QPointer<QPlainTextEdit>> traces;
};

Driver& TheDriver() {
  static Driver driver;
  return driver;
}

void Note(const char* event, const QString& detail = {}) {
  Driver& d = TheDriver();
  QString line = detail;
  line.replace("\r\n", " | ").replace('\n', " | ").replace('\t', ' ');
  std::fprintf(d.report, "%.3f\t%s\t%s\n", QDateTime::currentMSecsSinceEpoch() / 1000.0, event,
               line.toUtf8().constData());
  std::fflush(d.report);
}

// A station started with --folder adds the folder's name to every title.
bool TitleIs(const QString& shown, const QString& title) {
  return shown == title || shown.startsWith(title + QString::fromUtf8(" \u2014 "));
}

QWidget* VisibleWindow(const QString& title) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible() && TitleIs(window->windowTitle(), title)) return window;
  }
  return nullptr;
}

// The titles of the windows shown, sorted and joined by " | ".
QString VisibleTitles() {
  QStringList titles;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (window->isVisible()) titles.append(window->windowTitle());
  }
  titles.sort();
  return titles.join(" | ");
}

QAbstractButton* EnabledButton(const QString& caption) {
  for (QWidget* window : QApplication::topLevelWidgets()) {
    if (!window->isVisible()) continue;
    for (QAbstractButton* button : window->findChildren<QAbstractButton*>()) {
      if (button->text() == caption && button->isVisible() && button->isEnabled()) return button;
    }
  }
  return nullptr;
}

// A present channel's box takes clicks; an absent one's is disabled.
QLineEdit* ChosenPvBox(QWidget* monitor, int& channel) {
  const QList<QLineEdit*> boxes = PvBoxes(monitor);
  for (int i = 0; i < boxes.size(); ++i) {
    const bool wanted = TheDriver().channel == 0 || TheDriver().channel == i + 1;
    if (wanted && boxes[i]->isVisible() && boxes[i]->isEnabled()) {
      channel = i + 1;
      return boxes[i];
    }
  }
  return nullptr;
}

// The station's trace boxes: the main window's hidden text boxes.
QList<QPointer<QPlainTextEdit>> TraceBoxes() {
  QList<QPointer<QPlainTextEdit>> boxes;
  for (QWidget* window : QApplication::topLevelWidgets()) {
    for (QPlainTextEdit* box : window->findChildren<QPlainTextEdit*>()) boxes.append(box);
  }
  return boxes;
}

qsizetype TraceCharacters() {
  qsizetype characters = 0;
  for (const QPointer<QPlainTextEdit>& box : TheDriver().traces) {
    // A hidden trace box lays its trace out only when shown; it tells what it holds.
    if (box) characters += box->property("trace").toString().size();
  }
  return characters;
}

QString LoggingTime() {
  Driver& d = TheDriver();
  if (!d.logging_time && d.view) {
    for (QLabel* label : d.view->findChildren<QLabel*>()) {
      if (label->text().startsWith("Logging Time")) d.logging_time = label;
    }
  }
  return d.logging_time ? d.logging_time->text() : QString();
}

// Boxes come up in their own event loop; each is written down once and closed.
void CloseBoxes() {
  Driver& d = TheDriver();
  for (QWidget* window : QApplication::topLevelWidgets()) {
    auto* dialog = qobject_cast<QDialog*>(window);
    if (!dialog || !dialog->isVisible() || dialog->property("kvx_soak_seen").toBool()) continue;
    dialog->setProperty("kvx_soak_seen", true);
    auto* box = qobject_cast<QMessageBox*>(dialog);
    if (!box) {
      Note("dialog", dialog->windowTitle());
      QMetaObject::invokeMethod(dialog, &QDialog::reject, Qt::QueuedConnection);
      continue;
    }
    ++d.boxes;
    const QString text = box->text();
    Note("box", text);
    if (d.step == Step::Saving && text.contains("Save Complete")) {
      Note("saved", text.section("\r\n", 0, 0).section('\n', 0, 0));
      d.step = Step::Done;
      Note("done", QString("boxes %1").arg(d.boxes));
    }
    QPointer<QMessageBox> shown = box;
    QMetaObject::invokeMethod(
        box,
        [shown] {
          if (!shown) return;
          if (QAbstractButton* ok = shown->button(QMessageBox::Ok)) {
            ok->click();
          } else {
            shown->reject();
          }
        },
        Qt::QueuedConnection);
  }
}

void Advance() {
  Driver& d = TheDriver();
  switch (d.step) {
    case Step::OpenPort: {
      // An open that failed (the simulator not there yet) shows its box and "Port Open" again.
      if (VisibleWindow("Channel Monitor")) {
        d.step = Step::OpenView;
        d.since_click.invalidate();
        break;
      }
      QAbstractButton* button = EnabledButton("Port Open");
      if (!button || (d.since_click.isValid() && d.since_click.elapsed() < kClickAgainMs)) break;
      d.since_click.start();
      Note("port-open");
      Click(button);
      break;
    }
    case Step::OpenView: {
      if (VisibleWindow("Single Channel View")) {
        Note("titles", VisibleTitles());
        d.step = Step::StartLogging;
        break;
      }
      QWidget* monitor = VisibleWindow("Channel Monitor");
      int channel = 0;
      QLineEdit* box = monitor ? ChosenPvBox(monitor, channel) : nullptr;
      if (!box || (d.since_click.isValid() && d.since_click.elapsed() < kClickAgainMs)) break;
      d.since_click.start();
      Note("view-click", QString("channel %1").arg(channel));
      Click(box);
      break;
    }
    case Step::StartLogging:
      if (QAbstractButton* button = EnabledButton("Data Logging Start")) {
        Note("logging-start");
        d.logging.start();
        d.step = Step::Logging;
        d.view = VisibleWindow("Single Channel View");
        d.traces = TraceBoxes();
        Click(button);
      }
      break;
    case Step::Logging: {
      if (!d.view || !d.view->isVisible()) {
        Note("view-gone");
        d.step = Step::Done;
        break;
      }
      Note("progress", LoggingTime());
      Note("trace", QString::number(TraceCharacters()));
      if (d.logging.elapsed() < d.log_ms) break;
      if (QAbstractButton* button = EnabledButton("Data Logging Stop")) {
        Note("logging-stop", LoggingTime());
        d.step = Step::Save;
        Click(button);
      }
      break;
    }
    case Step::Save:
      if (QAbstractButton* button = EnabledButton("Save Data")) {
        Note("save-click");
        d.step = Step::Saving;
        Click(button);
      }
      break;
    case Step::Saving:
    case Step::Done:
      break;
  }
}

// A tick a second while logging, and one at the end of it; quicker ticks for the clicks around it.
int NextTickMs() {
  const Driver& d = TheDriver();
  if (d.step != Step::Logging) return kTickMs;
  const qint64 left = d.log_ms - d.logging.elapsed();
  return left > 0 ? static_cast<int>(std::min<qint64>(left, kProgressMs)) : kTickMs;
}

void Tick() {
  // A box the watch below did not see closes here, within a tick.
  CloseBoxes();
  Advance();
  TheDriver().timer->setInterval(NextTickMs());
}

// Runs while the application is being built; the timer starts once its event loop runs.
void StartDriving() {
  // The station's own children (a tone player) run without the driver.
  qunsetenv("LD_PRELOAD");
  Driver& d = TheDriver();
  const QString report = qEnvironmentVariable("KVX_SOAK_REPORT");
  if (!report.isEmpty()) {
    if (std::FILE* file = std::fopen(report.toLocal8Bit().constData(), "a")) d.report = file;
  }
  bool ok = false;
  const qint64 seconds = qEnvironmentVariable("KVX_SOAK_SECONDS").toLongLong(&ok);
  if (ok && seconds > 0) d.log_ms = seconds * 1000;
  d.channel = qEnvironmentVariable("KVX_SOAK_CHANNEL").toInt();
  Note("start", QString("logging %1 s").arg(d.log_ms / 1000));
  StartPreloadedDriver(TheDriver().timer, kTickMs, &Tick, &CloseBoxes);
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(StartDriving)
