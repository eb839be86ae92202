// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

// A file that grows by whole rows, each on disk before the next is taken. A write that fails cuts
// the file back to its last whole row, so a reader never meets half a row.
struct DurableRows {
  DurableRows() = default;
  DurableRows(const DurableRows&) = delete;
  DurableRows& operator=(const DurableRows&) = delete;
  ~DurableRows();

  int fd = -1;
  long long whole = 0;  // length up to the end of the last whole row
};

// Why rows cannot go to `path`, empty when they can: it must name a regular file or nothing yet,
// never a device or a folder. Asked before anything is sent or written.
std::string RowsRefusal(const std::filesystem::path& path);

// Creates `path` or empties it. Raises RunTimeError, also when `path` is no regular file.
void OpenRows(DurableRows& rows, const std::filesystem::path& path);

// Opens `path` to add rows after those it holds, creating it when missing. A link in the file's
// place is refused, never followed, so nothing planted there can take the rows elsewhere.
void ContinueRows(DurableRows& rows, const std::filesystem::path& path);

// Appends `text` (whole rows) and flushes it to disk. On failure the file is cut back to the rows
// before and RunTimeError is raised (61 "Disk full" for a full disk).
void AppendRows(DurableRows& rows, std::string_view text);
