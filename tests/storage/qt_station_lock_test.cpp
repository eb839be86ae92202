// SPDX-License-Identifier: MIT
#include "storage/qt_station_lock.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <filesystem>
#include <functional>
#include <string>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// The lock a station leaves when it is killed: Qt's own lock file, naming a process that is gone.
bool LeaveStaleLock(const fs::path& folder) {
  QProcess gone;
  gone.start("sleep", {"30"});
  if (!gone.waitForStarted(5000)) return false;
  const qint64 pid = gone.processId();
  gone.kill();
  gone.waitForFinished(5000);

  TempFolder elsewhere;
  const QString own = QString::fromStdString((elsewhere.path / kStationLockName).string());
  QLockFile lock(own);
  if (!lock.tryLock(0)) return false;
  QFile file(own);
  if (!file.open(QIODevice::ReadOnly)) return false;
  QByteArray text = file.readAll();
  file.close();
  lock.unlock();
  // The first line is the holder's process.
  text.replace(0, text.indexOf('\n'), QByteArray::number(pid));
  QFile stale(QString::fromStdString((folder / kStationLockName).string()));
  return stale.open(QIODevice::WriteOnly) && stale.write(text) == text.size();
}

// A full disk with the lock of a killed station said "Another KVX station is using … (process N)"
// of a process long gone, at every start until space was freed. The station names what is wrong
// with the folder instead, and starts without the lock as it does where no lock can be made.
TEST(StationLock, AStaleLockOnAFolderThatCannotBeWrittenNamesTheFolderNotAProcess) {
  const struct Case {
    const char* name;
    std::function<bool(SmallDisk&)> spoil;
    const char* told;
  } cases[] = {
      {"a full disk",
       [](SmallDisk& disk) {
         disk.Fill();
         return true;
       },
       " is full: the KVX station cannot write its files there, not even its lock. Free some "
       "space on its disk; until then nothing the station saves is kept."},
      {"a folder that cannot be written", [](SmallDisk& disk) { return disk.MakeReadOnly(); },
       " cannot be written (Read-only file system): the KVX station cannot write its files there, "
       "not even its lock. Give it write access; until then nothing the station saves is kept."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SmallDisk disk(64 * 1024);
    if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
    const fs::path& folder = disk.folder.path;
    ASSERT_TRUE(LeaveStaleLock(folder));
    ASSERT_TRUE(c.spoil(disk));

    const StationLock lock = LockProgramFolder(folder);
    EXPECT_EQ(lock.refusal, "") << "a stale lock never keeps a station from starting";
    EXPECT_EQ(lock.warning, "The folder " + folder.string() + c.told);
    EXPECT_EQ(StationHolding(folder), 0) << "no station holds it";
    EXPECT_EQ(StationFileRefusal(folder / "Logging.journal"), "");
  }
}

TEST(StationLock, ALiveStationKeepsTheFolderAndAStaleLockIsTakenOver) {
  TempFolder folder;
  ASSERT_TRUE(LeaveStaleLock(folder.path));
  StationLock first = LockProgramFolder(folder.path);
  ASSERT_TRUE(first.lock);
  EXPECT_EQ(first.refusal, "");
  EXPECT_EQ(first.warning, "");

  const StationLock second = LockProgramFolder(folder.path);
  EXPECT_FALSE(second.lock);
  EXPECT_EQ(second.refusal, "Another KVX station is using " + folder.path.string() + " (process " +
                                std::to_string(QCoreApplication::applicationPid()) + ")");
  EXPECT_EQ(StationHolding(folder.path), QCoreApplication::applicationPid());
}

}  // namespace
