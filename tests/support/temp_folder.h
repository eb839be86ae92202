// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

// A fresh folder under the system's temporary folder, removed with its content at the end.
struct TempFolder {
  TempFolder();
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;

  std::filesystem::path path;
};

// A small tmpfs mounted on a fresh folder, to make a disk full or read-only for real. Mounting
// needs root; `mounted` is false where it is not allowed.
struct SmallDisk {
  explicit SmallDisk(std::size_t bytes);
  ~SmallDisk();
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;

  // Takes every free byte with a filler file.
  void Fill();
  // Makes the disk read-only; false if the remount was refused.
  bool MakeReadOnly();

  TempFolder folder;
  bool mounted = false;
};

std::string ReadBytes(const std::filesystem::path& path);
void WriteBytes(const std::filesystem::path& path, std::string_view bytes);
