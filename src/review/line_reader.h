// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string_view>

// A saved run is read in parts of a fixed size, never whole: a week of samples or a gigabyte of
// noise costs the same memory as a short run.

// One line without its line end (CR LF or LF); `ended` is false for a last line cut before its
// line end. Lines longer than kMaxLineLength are handed over cut at that length. Return false to
// stop reading.
using LineVisitor = std::function<bool(std::string_view line, std::size_t number, bool ended)>;

// No line the station writes comes near this; anything longer is not one of its lines.
inline constexpr std::size_t kMaxLineLength = 4096;

struct FileCloser {
  void operator()(std::FILE* f) const { std::fclose(f); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;
// The file opened for reading bytes. Raises the run-time error of a file that cannot be opened
// or is a folder.
OpenFile OpenForReading(const std::filesystem::path& path);

// Called after each part with the share of the file read so far (0 to 1); false stops reading.
using ReadProgress = std::function<bool(double share)>;

// Hands every line of `path` to `visit`, numbered from 1. False when reading was stopped by
// `visit` or `progress`. Raises the run-time error of a file that cannot be opened or read.
bool ReadLines(const std::filesystem::path& path, const LineVisitor& visit,
               const ReadProgress& progress = {});
