// SPDX-License-Identifier: MIT
#include "storage/qt_station_lock.h"

#include <QCoreApplication>
#include <QString>
#include <QSysInfo>
#include <array>
#include <cerrno>
#include <cstdio>
#include <string_view>
#include <system_error>

#include "common/run_time_error.h"
#include "storage/file_io.h"

#ifdef _WIN32
#define WIN32_LEAN_AND_MEAN
// mingw's libstdc++ defines it already.
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#else
#include <signal.h>
#include <unistd.h>
#endif

#include "storage/ports_file.h"

namespace {

// A process on this machine that still runs; one named by a lock made on another machine is
// taken to run, since nothing here can tell.
bool ProcessRuns(qint64 pid, const QString& host) {
  if (pid <= 0) return false;
  if (host != QSysInfo::machineHostName()) return true;
#ifdef _WIN32
  HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(pid));
  if (process == nullptr) return GetLastError() == ERROR_ACCESS_DENIED;
  DWORD code = 0;
  const bool runs = GetExitCodeProcess(process, &code) && code == STILL_ACTIVE;
  CloseHandle(process);
  return runs;
#else
  return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM;
#endif
}

// The error of writing one byte to disk in `folder`, 0 when it can be written.
int FolderWriteError(const std::filesystem::path& folder) {
  const std::filesystem::path probe =
      folder / (std::string(kStationLockName) + "." +
                std::to_string(QCoreApplication::applicationPid()) + ".probe");
  errno = 0;
  std::FILE* file = std::fopen(probe.string().c_str(), "wbx");
  if (file == nullptr) return errno != 0 ? errno : EACCES;
  bool written = std::fputc('x', file) != EOF && std::fflush(file) == 0;
#ifndef _WIN32
  written = written && fsync(fileno(file)) == 0;
#endif
  const int error = written ? 0 : (errno != 0 ? errno : EIO);
  std::fclose(file);
  std::remove(probe.string().c_str());
  return error;
}

// Why no lock can be made in `folder`, for the operator; empty when the folder can be written.
std::string UnwritableText(const std::filesystem::path& folder) {
  const int error = FolderWriteError(folder);
  if (error == 0) return "";
  const std::string cannot = ": the KVX station cannot write its files there, not even its lock. ";
  const std::string until = "; until then nothing the station saves is kept.";
  if (FileError(error, false).number == kErrDiskFull) {
    return "The folder " + folder.string() + " is full" + cannot + "Free some space on its disk" +
           until;
  }
  return "The folder " + folder.string() + " cannot be written (" +
         std::error_code(error, std::generic_category()).message() + ")" + cannot +
         "Give it write access" + until;
}

// The process of the live station holding `lock`'s file, 0 when none does.
qint64 LiveHolder(QLockFile& lock) {
  if (lock.error() != QLockFile::LockFailedError) return 0;
  qint64 pid = 0;
  QString host, app;
  if (!lock.getLockInfo(&pid, &host, &app)) return 0;
  return ProcessRuns(pid, host) ? pid : 0;
}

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
  if (const qint64 pid = LiveHolder(*lock); pid != 0) {
    held.refusal = "Another KVX station is using " + folder.string() + " (process " +
                   std::to_string(pid) + ")";
    return held;
  }
  held.warning = UnwritableText(folder);
  if (held.warning.empty() && lock->error() == QLockFile::LockFailedError) {
    held.warning = "The lock " + std::string(kStationLockName) + " in " + folder.string() +
                   " was left by a KVX station that has ended and cannot be taken over; remove "
                   "it if no station runs there.";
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
  return LiveHolder(*lock);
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
