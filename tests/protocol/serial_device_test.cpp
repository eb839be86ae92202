// SPDX-License-Identifier: MIT
#include "protocol/serial_device.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#ifndef _WIN32
#include <unistd.h>
#endif

namespace {

#ifdef _WIN32
// Windows names its serial ports itself; nothing in the program folder stands in for them.
TEST(SerialDevicePath, WindowsPortIsComN) {
  // Port numbers below 1 give an empty path, and the folder passed in does not appear in any
  // result.
  const struct {
    int port;
    std::filesystem::path want;
  } cases[] = {{0, {}}, {-1, {}}, {1, "COM1"}, {3, "COM3"}, {10, "COM10"}, {32767, "COM32767"}};
  for (const auto& c : cases) {
    EXPECT_EQ(SerialDevicePath("C:/KVX", c.port), c.want) << c.port;
  }
}
#else
// An entry in the folder wins over the system port. System names count from 0, so port 1 is ttyS0
// and port 6 is ttyS5.
TEST(SerialDevicePath, LinkInProgramFolderElseSystemPort) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  const fs::path folder = fs::temp_directory_path() / ("kvx_device_" + std::to_string(getpid()));
  fs::create_directories(folder);
  fs::create_symlink("/dev/null", folder / "COM3");
  // The link itself is expected back, so the lookup must not follow it to the missing target.
  fs::create_symlink(folder / "gone", folder / "COM4");  // a device that went away
  std::ofstream(folder / "COM5").put('x');

  const struct {
    int port;
    fs::path want;
  } cases[] = {
      {0, {}},
      {-1, {}},
      {-32768, {}},
      {1, "/dev/ttyS0"},
      {3, folder / "COM3"},
      {4, folder / "COM4"},
      {5, folder / "COM5"},
      {6, "/dev/ttyS5"},
      {32767, "/dev/ttyS32766"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SerialDevicePath(folder, c.port), c.want) << c.port;
  }
  // Removes the links, not what they point to.
  fs::remove_all(folder);
}
#endif

}  // namespace
