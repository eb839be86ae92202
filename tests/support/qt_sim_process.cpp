// SPDX-License-Identifier: MIT
#include "support/qt_sim_process.h"

#include <QDeadlineTimer>
#include <QThread>
#include <fstream>

// Runs the simulator in a temporary folder, where it makes its port link and writes its log. Start
// returns true only once the link exists, so a test can open the port right away. The log is then
// read back from the file, optionally waiting for lines to appear.
bool SimProcess::Start(int model, int port, const QStringList& extra) {
#ifndef KVX_SIM_EXE
  failure = "kvx-sim is not built";
  return false;
#else
  if (!dir_.isValid()) {
    failure = "no temporary folder";
    return false;
  }
  const QString link = "COM" + QString::number(port);
  process_.start(KVX_SIM_EXE,
                 QStringList{"--folder", dir_.path(), "--port", QString::number(port), "--model",
                             QString::number(model), "--log", dir_.path() + "/sim.log"} +
                     extra);
  if (!process_.waitForStarted(5000)) {
    failure = "kvx-sim did not start";
    return false;
  }
  const QDeadlineTimer deadline(5000);
  while (!std::filesystem::exists(Folder() / link.toStdString()) && !deadline.hasExpired()) {
    QThread::msleep(20);
  }
  // The loop ends on the link or on the deadline, so the link is checked again to tell which; port
  // 3 needs "COM3".
  if (!std::filesystem::exists(Folder() / link.toStdString())) {
    failure = "kvx-sim made no link " + link.toStdString();
    return false;
  }
  return true;
#endif
}

void SimProcess::Stop() {
  if (process_.state() == QProcess::NotRunning) return;
  process_.terminate();
  process_.waitForFinished(5000);
}

std::vector<std::string> SimProcess::LogLinesWith(const std::string& word) const {
  std::ifstream in(Folder() / "sim.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.find(word) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// Rereads the whole log every 20 ms for up to 5 s. On a timeout it returns the fewer lines found,
// so callers must check the size before indexing.
std::vector<std::string> SimProcess::WaitForLogLines(const std::string& word, size_t count) const {
  const QDeadlineTimer deadline(5000);
  std::vector<std::string> lines = LogLinesWith(word);
  while (lines.size() < count && !deadline.hasExpired()) {
    QThread::msleep(20);
    lines = LogLinesWith(word);
  }
  return lines;
}
