// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string_view>

// A whole file mapped for reading: the readers walk the file's pages where they lie instead of
// copying them out part by part. The file must not be cut shorter while it is mapped (the station
// and kvx-ctl replace their files instead of cutting them).
struct MappedFile {
  // Raises the run-time error of a file that cannot be opened or mapped.
  explicit MappedFile(const std::filesystem::path& path);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  // The pages wholly inside `part` (a part of `bytes`) given back: read once, a week's file need
  // not stay in memory beside its columns. They are read from the file again if touched.
  void LetGo(std::string_view part) const;

  std::string_view bytes;
#ifdef _WIN32
  void* file = nullptr;
  void* mapping = nullptr;
#endif
};
