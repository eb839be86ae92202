// SPDX-License-Identifier: MIT
#include "protocol/device_scan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>

#include "common/host_name.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

void Write(const fs::path& path, std::string_view text) {
  fs::create_directories(path.parent_path());
  WriteBytes(path, text);
}

// A busy device is told with its holder: by a serial lock file first (as Qt, minicom and the
// station make them), else by a process that has it open; a stale lock tells nothing. The far end
// of a pseudo-terminal (a simulator holding its master, and often its slave too) is never named,
// not even when a lock left by a process out of sight carries its number.
TEST(DeviceHolder, LockFileElseOpenProcessElseNothing) {
#ifdef _WIN32
  GTEST_SKIP() << "serial devices are found under /dev, which Windows lacks";
#endif
  TempFolder temp;
  DeviceFolders folders;
  folders.dev = temp.path / "dev";
  folders.proc = temp.path / "proc";
  folders.locks = {temp.path / "empty-lock", temp.path / "lock"};
  for (const char* tty :
       {"ttyUSB0", "ttyUSB1", "ttyUSB2", "ttyUSB3", "ttyACM0", "pts/5", "pts/0", "pts/1", "ptmx"}) {
    Write(folders.dev / tty, "");
  }
  const auto holds = [&](const char* pid, const char* fd, const fs::path& target) {
    fs::create_directories(folders.proc / pid / "fd");
    fs::create_symlink(target, folders.proc / pid / "fd" / fd);
  };
  Write(folders.proc / "4242/comm", "minicom\n");
  holds("4242", "3", folders.dev / "ttyUSB0");
  holds("4242", "0", "/dev/null");
  Write(folders.proc / "4243/comm", "kvx-station\n");
  Write(temp.path / "lock/LCK..ttyUSB1", "4243\nkvx-station\n" + LocalHostName() + "\n");
  Write(temp.path / "lock/LCK..pts_5", "      4243\n");
  Write(temp.path / "lock/LCK..ttyUSB2", "9999\n");  // its process is gone
  Write(temp.path / "lock/LCK..ttyUSB3", "3018\nkvx-ctl\nanother-machine\n");
  Write(folders.proc / "self/comm", "x");
  // A simulator with the masters of pts/0 and pts/1 and their slaves open; the lock of pts/0 left
  // by a process out of sight carries its number. A station holds pts/1.
  Write(folders.proc / "3018/comm", "kvx-sim\n");
  holds("3018", "3", folders.dev / "ptmx");
  holds("3018", "4", folders.dev / "pts/0");
  holds("3018", "5", folders.dev / "ptmx");
  holds("3018", "6", folders.dev / "pts/1");
  Write(folders.proc / "3018/fdinfo/3", "pos:\t0\nflags:\t02\ntty-index:\t0\n");
  Write(folders.proc / "3018/fdinfo/5", "pos:\t0\nflags:\t02\ntty-index:\t1\n");
  Write(temp.path / "lock/LCK..pts_0", "3018\nkvx_link_tests\n" + LocalHostName() + "\n");
  Write(folders.proc / "4244/comm", "kvx-station\n");
  holds("4244", "7", folders.dev / "pts/1");

  const struct {
    const char* tty;
    std::string holder;
  } cases[] = {
      {"ttyUSB0", "process 4242 (minicom)"},
      {"ttyUSB1", "process 4243 (kvx-station)"},
      {"pts/5", "process 4243 (kvx-station)"},
      {"ttyUSB2", ""},
      {"ttyUSB3", "process 3018 on another-machine (kvx-ctl), by its lock " +
                      (temp.path / "lock/LCK..ttyUSB3").string()},
      {"ttyACM0", ""},
      {"pts/0", ""},
      {"pts/1", "process 4244 (kvx-station)"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DeviceHolder(folders.dev / c.tty, folders), c.holder) << c.tty;
  }
}

}  // namespace
