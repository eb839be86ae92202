#pragma once

#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <string_view>

#include "common/run_time_error.h"

// Whole-file reads and writes of the station's files, failures raised as run-time errors
// 53 "File not found", 75 "Path/File access error", 76 "Path not found" and 61 "Disk full".

// The run-time error for a failed file operation; `reading` tells a missing file (53) from a
// missing folder (76).
RunTimeError FileError(int errno_value, bool reading);

// 62 "Input past end of file": a file that holds nothing to read.
RunTimeError InputPastEndError();

// Opens a file to read, or to write from empty; names outside ASCII work on Windows as well.
std::FILE* OpenFile(const std::filesystem::path& path, bool writing);

// Flushes `file` through to the disk; false with errno set when that fails.
bool FlushToDisk(std::FILE* file);

// The whole content of an existing file.
std::string ReadWholeFile(const std::filesystem::path& path);

// Replaces `target` with new content through a temporary file in the same folder that is flushed to
// disk before it is renamed over the target, so a failure at any point leaves the previous file
// whole. `fill` appends the next part of the content to its argument and returns false after the
// last part.
void ReplaceFile(const std::filesystem::path& target,
                 const std::function<bool(std::string& part)>& fill);
void ReplaceFile(const std::filesystem::path& target, std::string_view content);

// Creates `folder` unless it exists; its parent must exist.
void EnsureFolder(const std::filesystem::path& folder);
