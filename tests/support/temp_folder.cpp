// SPDX-License-Identifier: MIT
#include "support/temp_folder.h"

#ifdef __linux__
#include <sys/mount.h>
#endif
#include <unistd.h>

#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <system_error>
#include <vector>

// Gives tests real folders, a real small disk and whole-file reads and writes. The process id and
// a random number make up the folder name, and a name already taken leads to another draw. A small
// disk is mounted over such a folder, so it has to be unmounted before the folder's own destructor
// removes it.
TempFolder::TempFolder() {
  std::random_device random;
  for (;;) {
    path = std::filesystem::temp_directory_path() /
           ("kvx-test-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    if (std::filesystem::create_directory(path)) return;
  }
}

TempFolder::~TempFolder() {
  // With an error code remove_all reports failure instead of throwing, which a destructor must not
  // do.
  std::error_code ignored;
  std::filesystem::remove_all(path, ignored);
}

#ifdef __linux__
SmallDisk::SmallDisk(std::size_t bytes) {
  std::string options = "size=" + std::to_string(bytes);
  mounted = mount("tmpfs", folder.path.c_str(), "tmpfs", 0, options.c_str()) == 0;
}

SmallDisk::~SmallDisk() {
  // The lazy unmount works even while a file on the disk is still open.
  if (mounted) umount2(folder.path.c_str(), MNT_DETACH);
}
#else
// Only Linux mounts a tmpfs; the tests that need one skip themselves.
SmallDisk::SmallDisk(std::size_t) {}
SmallDisk::~SmallDisk() {}
#endif

void SmallDisk::Fill() {
  std::ofstream filler(folder.path / "filler", std::ios::binary);
  std::vector<char> block(512, 'x');
  // Flushing after each 512-byte block brings a full disk to light at once, and that ends the
  // loop.
  while (filler.write(block.data(), block.size()) && filler.flush()) {
  }
}

bool SmallDisk::MakeReadOnly() {
#ifdef __linux__
  return mount("tmpfs", folder.path.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, nullptr) == 0;
#else
  return false;
#endif
}

std::string ReadBytes(const std::filesystem::path& path) {
  // A file that cannot be opened reads as an empty string.
  std::ifstream file(path, std::ios::binary);
  std::ostringstream text;
  text << file.rdbuf();
  return text.str();
}

void WriteBytes(const std::filesystem::path& path, std::string_view bytes) {
  std::ofstream file(path, std::ios::binary);
  file.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}
