// SPDX-License-Identifier: MIT
#include "app/qt_platform.h"

#include <QApplication>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <utility>

#include "common/messages.h"

namespace {

constexpr const char* kAplay = "/usr/bin/aplay";
constexpr int kToneRate = 22050;

// A sine tone as 16-bit little-endian mono samples, faded in and out so it does not click.
QByteArray SineTone(int hz, int ms) {
  const int count = kToneRate * ms / 1000;
  const int fade = std::min(count / 2, kToneRate / 200);
  QByteArray pcm(count * 2, '\0');
  for (int i = 0; i < count; ++i) {
    double gain = 0.4;
    if (i < fade) gain *= double(i) / fade;
    if (count - 1 - i < fade) gain *= double(count - 1 - i) / fade;
    const auto sample = static_cast<int16_t>(
        std::lround(32767 * gain * std::sin(2 * std::numbers::pi * hz * i / kToneRate)));
    pcm[2 * i] = static_cast<char>(sample & 0xFF);
    pcm[2 * i + 1] = static_cast<char>((sample >> 8) & 0xFF);
  }
  return pcm;
}

void InformationBox(const QString& title, const std::string& text) {
  QMessageBox::information(QApplication::activeWindow(), title, QString::fromStdString(text),
                           QMessageBox::Ok);
}

bool WritableFolder(const QString& path) {
  const QFileInfo info(path);
  return info.isDir() && info.isWritable();
}

// An installed station has its menu entry under the prefix's share folder. Its bin folder is no
// place for an operator's files even where it is writable, as /usr/bin is to root.
bool Installed(const QString& executable_folder) {
  return QFileInfo::exists(executable_folder + "/../share/applications/kvx-station.desktop");
}

}  // namespace

void QtPlatform::ShowMessage(const std::string& text) {
  ShowFolded(
      folding_, text, [this](const std::string& shown) { InformationBox(BoxTitle(), shown); },
      trace);
}

// Messages that come while the question is up are folded as under any box. A question cannot wait
// in the fold, so under a box already up it opens over it.
bool QtPlatform::Ask(const std::string& question) {
  bool asked = false;
  bool yes = false;
  const auto box = [&](const std::string& shown) {
    if (asked) {
      InformationBox(BoxTitle(), shown);
      return;
    }
    asked = true;
    yes = QMessageBox::question(QApplication::activeWindow(), BoxTitle(),
                                QString::fromStdString(shown), QMessageBox::Yes | QMessageBox::No,
                                QMessageBox::Yes) == QMessageBox::Yes;
  };
  if (folding_.box_up) {
    box(question);
  } else {
    ShowFolded(folding_, question, box, trace);
  }
  return yes;
}

void QtPlatform::Sleep(int ms) {
  if (ms > 0) QThread::msleep(static_cast<unsigned long>(ms));
}

void QtPlatform::DoEvents() {
  QCoreApplication::processEvents();
}

// The tone plays in its own process, so the caller goes on at once; without a sound player the
// system bell stands in.
void QtPlatform::Beep(int hz, int ms) {
  if (hz <= 0 || ms <= 0 || !QFileInfo(kAplay).isExecutable()) {
    QApplication::beep();
    return;
  }
  auto* player = new QProcess(qApp);
  QObject::connect(player, &QProcess::finished, player, &QObject::deleteLater);
  QObject::connect(player, &QProcess::errorOccurred, player, &QObject::deleteLater);
  player->start(kAplay,
                {"-q", "-t", "raw", "-f", "S16_LE", "-c", "1", "-r", QString::number(kToneRate)});
  player->write(SineTone(hz, ms));
  player->closeWriteChannel();
}

LocalTime QtPlatform::Now() {
  const QDateTime now = QDateTime::currentDateTime();
  const QDate d = now.date();
  const QTime t = now.time();
  return {d.year(), d.month(), d.day(), t.hour(), t.minute(), t.second()};
}

std::filesystem::path QtPlatform::ProgramFolder() {
  if (!folder_) {
    QString path = QCoreApplication::applicationDirPath();
    if (Installed(path) || !WritableFolder(path)) {
      path = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
      QDir().mkpath(path);
    }
    // Through UTF-16, so a user folder named outside the ANSI code page survives on Windows.
    folder_ = QDir(path).filesystemPath();
  }
  return *folder_;
}

QString QtPlatform::BoxTitle() const {
  return QString::fromStdString(WindowTitle(box_title, station_name_));
}

void QtPlatform::SetProgramFolder(std::filesystem::path folder, std::string station_name) {
  folder_ = std::move(folder);
  station_name_ = std::move(station_name);
}

void QtPlatform::EndProgram() {
  std::fflush(nullptr);
  std::exit(0);
}
