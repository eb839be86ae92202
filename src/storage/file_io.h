// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "common/run_time_error.h"

// Whole-file reads and writes of the station's files, failures raised as run-time errors
// 53 "File not found", 75 "Path/File access error", 76 "Path not found", 61 "Disk full" and 7 for a
// file too large to be one of them.

// The run-time error for a failed file operation; `reading` tells a missing file (53) from a
// missing folder (76).
RunTimeError FileError(int errno_value, bool reading);

// 62 "Input past end of file": a file that holds nothing to read.
RunTimeError InputPastEndError();

// The settings and program files hold a few kilobytes; anything past this is no such file.
inline constexpr std::size_t kMaxReadSize = 1 << 20;
inline constexpr int kErrFileTooLarge = 7;

// 7 "File too large (over 1 MiB)": a file refused without being read.
RunTimeError FileTooLargeError();

// The whole content of an existing regular file of at most kMaxReadSize bytes; a larger one is
// refused before it is read, anything else that is no regular file raises 75.
std::string ReadWholeFile(const std::filesystem::path& path);

// The bytes of a regular file of any size, in a buffer sized from the file and read without being
// cleared first. A link in the file's place is refused, never followed, and anything else that is
// no regular file raises 75.
struct FileBytes {
  std::unique_ptr<char[]> data;
  std::size_t size = 0;

  std::string_view Text() const { return {data.get(), size}; }
};
FileBytes ReadFileBytes(const std::filesystem::path& path);

// Replaces `target` with new content through a temporary file in the same folder that is flushed to
// disk before it is renamed over the target, so a failure at any point leaves the previous file
// whole. The temporary file gets a fresh name and is created exclusively, never through a link,
// and the rename replaces a link standing at `target` instead of writing through it. `fill` points
// its argument at the next part of the content, which stays put until the next call, and returns
// false after the last part.
// With `keep_as`, the previous target (if any) is renamed to it just before the new one takes its
// place.
void ReplaceFile(const std::filesystem::path& target,
                 const std::function<bool(std::string_view& part)>& fill,
                 const std::filesystem::path& keep_as = {});
void ReplaceFile(const std::filesystem::path& target, std::string_view content,
                 const std::filesystem::path& keep_as = {});

// Creates `folder` unless it exists; its parent must exist.
void EnsureFolder(const std::filesystem::path& folder);

// The one of `files` that is the very file `file` names, under whatever name: a hard link, a link
// or another spelling of its path (device and inode, not text). Nullptr when none is, or `file`
// does not exist.
const std::filesystem::path* SameFileAmong(const std::filesystem::path& file,
                                           const std::vector<std::filesystem::path>& files);

// Why nothing may be written at `file`, empty when it may: a link stands there, and writing would
// reach whatever it points to.
std::string LinkRefusal(const std::filesystem::path& file);
