// SPDX-License-Identifier: MIT
#include "support/port_locks.h"

#include <filesystem>
#include <fstream>

// Reads the number at the start of each LCK.. file in /var/lock and deletes the file if it matches
// the pid.
void RemovePortLocksOf(int64_t pid) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const auto& entry : fs::directory_iterator("/var/lock", ec)) {
    if (!entry.path().filename().string().starts_with("LCK..")) continue;
    int64_t holder = 0;
    if (std::ifstream(entry.path()) >> holder && holder == pid) fs::remove(entry.path(), ec);
  }
}
