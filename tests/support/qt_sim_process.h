// SPDX-License-Identifier: MIT
#pragma once

#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <string>
#include <vector>

// kvx-sim run as a child process, as operators run it, in a fresh temporary folder where it links
// its pseudo-terminal as COM<port> and logs every frame to sim.log. Ended when this goes.
class SimProcess {
 public:
  SimProcess() = default;
  SimProcess(const SimProcess&) = delete;
  SimProcess& operator=(const SimProcess&) = delete;
  ~SimProcess() { Stop(); }

  // Starts it and waits for its link; on failure says why in `failure`.
  bool Start(int model, int port, const QStringList& extra = {});
  void Stop();

  std::filesystem::path Folder() const { return dir_.path().toStdString(); }
  QString FolderText() const { return dir_.path(); }
  qint64 Pid() const { return process_.processId(); }
  // The lines of its frame log that hold `word`.
  std::vector<std::string> LogLinesWith(const std::string& word) const;
  // The same, waiting up to 5 s for at least `count` such lines.
  std::vector<std::string> WaitForLogLines(const std::string& word, size_t count) const;

  std::string failure;

 private:
  QTemporaryDir dir_;
  QProcess process_;
};
