// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "review/line_reader.h"

struct RunData;

// One line of `bytes` from `at` as ReadLines hands it over: cut at kMaxLineLength, without its
// line end; `next` is where the following line starts.
struct LineAt {
  std::string_view text;
  bool ended = false;
  std::size_t next = 0;
};
LineAt LineFrom(std::string_view bytes, std::size_t at);

// `text` in quotes for a message: cut after 24 bytes, bytes outside printable ASCII as '?'.
std::string Quoted(std::string_view text);

// The rows' bytes: all of them in memory, or those of `file` from `offset` on, `size` of them.
struct RowSource {
  std::string_view bytes;
  const std::filesystem::path* file = nullptr;
  std::size_t offset = 0;
  std::size_t size = 0;
};

// The rows of a logging file after its header into the columns of `run`, whose channels are
// known: sv, pv, skipped_rows, empty_samples and first_skipped, as reading them one after another
// would give. `rows` start at line `first_line`; no sample may reach `limit`. The rows are read in
// parts side by side, a file's a megabyte at a time, each part straight into its place in columns
// allocated once. False when `progress` stopped the reading. Raises std::bad_alloc for columns
// beyond memory, and the run-time error of a file that cannot be read.
bool ReadRows(const RowSource& rows, std::size_t first_line, std::size_t limit, RunData& run,
              const ReadProgress& progress);
