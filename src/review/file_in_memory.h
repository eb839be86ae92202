// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string_view>

// A file's bytes read into memory for the run reader. Not mapped: a file cut shorter while it is
// read (kvx-ctl log starts a file anew under its old name) then only reads shorter.
struct FileInMemory {
  struct Free {
    void operator()(char* bytes) const;
  };
  std::unique_ptr<char, Free> data;
  std::size_t size = 0;
  std::string_view View() const { return {data.get(), size}; }
};

// The first `most` bytes of the file, fewer when it is shorter. Raises the run-time error of a
// file that cannot be opened or read.
FileInMemory ReadFileStart(const std::filesystem::path& path, std::size_t most);

// The whole file, its parts read side by side; a file cut shorter meanwhile gives the bytes
// before the cut. Raises as ReadFileStart, and std::bad_alloc.
FileInMemory ReadFileSideBySide(const std::filesystem::path& path);
