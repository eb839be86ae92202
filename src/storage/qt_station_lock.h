// SPDX-License-Identifier: MIT
#pragma once

#include <QLockFile>
#include <filesystem>
#include <memory>
#include <string>

// One station per program folder: a second one would take over the first one's live journal and
// write its settings under it. The lock is a QLockFile in the folder; one left by a process that
// is gone (killed, crashed) is taken over.

inline constexpr const char* kStationLockName = "kvx-station.lock";

// The station holding `folder`, or nothing.
struct StationLock {
  std::unique_ptr<QLockFile> lock;  // held while the station runs
  std::string refusal;              // why the station must not start, empty when it may
  std::string warning;              // why it starts without the lock, for the operator
};

// Takes the folder's lock for this station. Held by another live station: no lock and the
// refusal "Another KVX station is using <folder> (process N)", with no file touched. A lock that
// cannot be made (a full folder, one that cannot be written), also where a station that has ended
// left its lock, lets the station start without one; the warning names what is wrong with the
// folder and what to do, never a process that is not running.
StationLock LockProgramFolder(const std::filesystem::path& folder);

// The process of a live station holding `folder`, 0 when none does.
qint64 StationHolding(const std::filesystem::path& folder);

// Why `file` must not be written by another program, empty when it may: it is one of the files a
// live station keeps open or rewrites in its program folder (its journal, lock, settings and
// program files).
std::string StationFileRefusal(const std::filesystem::path& file);
