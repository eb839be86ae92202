// SPDX-License-Identifier: MIT
#include "storage/qt_station_lock.h"

#include <QString>
#include <array>
#include <string_view>

#include "storage/ports_file.h"

namespace {

QString LockPath(const std::filesystem::path& folder) {
  return QString::fromStdString((folder / kStationLockName).string());
}

// A station runs for weeks: only a dead holder makes its lock stale, never the lock's age.
std::unique_ptr<QLockFile> NewLock(const std::filesystem::path& folder) {
  auto lock = std::make_unique<QLockFile>(LockPath(folder));
  lock->setStaleLockTime(0);
  return lock;
}

}  // namespace

StationLock LockProgramFolder(const std::filesystem::path& folder) {
  StationLock held;
  std::unique_ptr<QLockFile> lock = NewLock(folder);
  if (lock->tryLock(0)) {
    held.lock = std::move(lock);
    return held;
  }
  if (lock->error() == QLockFile::LockFailedError) {
    qint64 pid = 0;
    QString host, app;
    lock->getLockInfo(&pid, &host, &app);
    held.refusal = "Another KVX station is using " + folder.string() + " (process " +
                   std::to_string(pid) + ")";
  }
  return held;
}

qint64 StationHolding(const std::filesystem::path& folder) {
  std::unique_ptr<QLockFile> lock = NewLock(folder);
  qint64 pid = 0;
  QString host, app;
  if (!lock->getLockInfo(&pid, &host, &app)) return 0;
  // A lock whose holder is gone is no station; trying it removes it only if it is stale, and gives
  // it straight back.
  if (lock->tryLock(0)) {
    lock->unlock();
    return 0;
  }
  return lock->error() == QLockFile::LockFailedError ? pid : 0;
}

std::string StationFileRefusal(const std::filesystem::path& file) {
  constexpr std::array<std::string_view, 6> kStationFiles = {
      "Logging.journal",  kStationLockName,          "MainSetting.Set",
      "TimerSetting.Set", "TimerSetting_Single.Set", kPortsFileName};
  const std::filesystem::path absolute = std::filesystem::absolute(file).lexically_normal();
  const std::string name = absolute.filename().string();
  bool station_file = false;
  for (std::string_view own : kStationFiles) station_file = station_file || name == own;
  if (!station_file) return "";
  const qint64 pid = StationHolding(absolute.parent_path());
  if (pid == 0) return "";
  return file.string() + " is a file of the KVX station running in " +
         absolute.parent_path().string() + " (process " + std::to_string(pid) + ")";
}
