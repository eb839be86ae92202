// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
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

// The rows of a logging file after its header into the columns of `run`, whose channels are
// known: sv, pv, skipped_rows, empty_samples and first_skipped, as reading them one after another
// would give. `rows` starts at line `first_line`; no sample may reach `limit`. The rows are read
// in parts side by side, each part straight into its place in columns allocated once. False when
// `progress` stopped the reading. Raises std::bad_alloc for columns beyond memory.
bool ReadRows(std::string_view rows, std::size_t first_line, std::size_t limit, RunData& run,
              const ReadProgress& progress);
