// SPDX-License-Identifier: MIT
#include "protocol/device_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  WriteBytes(path, text);
}

// A busy device is told with its holder: by a serial lock file first (as Qt, minicom and the
// station make them), else by a process that has it open; a stale lock tells nothing.
TEST(DeviceHolder, LockFileElseOpenProcessElseNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "serial devices are found under /dev, which Windows lacks";
#endif
  TempFolder temp;
  DeviceFolders folders;
  folders.dev = temp.path / "dev";
  folders.proc = temp.path / "proc";
  folders.locks = {temp.path / "empty-lock", temp.path / "lock"};
  for (const char* tty : {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyACM0", "pts/5"}) {
    Write(folders.dev / tty, "");
  }
  Write(folders.proc / "4242/comm", "minicom\n");
  fs::create_directories(folders.proc / "4242/fd");
  fs::create_symlink(folders.dev / "ttyUSB0", folders.proc / "4242/fd/3");
  fs::create_symlink("/dev/null", folders.proc / "4242/fd/0");
  Write(folders.proc / "4243/comm", "kvx-station\n");
  Write(temp.path / "lock/LCK..ttyUSB1", "4243\nkvx-station\nlab-pc\n");
  Write(temp.path / "lock/LCK..pts_5", "      4243\n");
  Write(temp.path / "lock/LCK..ttyUSB2", "9999\n");  // its process is gone
  Write(folders.proc / "self/comm", "x");

  const struct {
    const char* tty;
    const char* holder;
  } cases[] = {
      {"ttyUSB0", "process 4242 (minicom)"},
      {"ttyUSB1", "process 4243 (kvx-station)"},
      {"pts/5", "process 4243 (kvx-station)"},
      {"ttyUSB2", ""},
      {"ttyACM0", ""},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceHolder(folders.dev / c.tty, folders), c.holder) << c.tty;
  }
}

}  // namespace
