// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

// The items of a settings or program file: an item ends at a line end or a comma, leading blanks
// are skipped, and an item that begins with a double quote runs to the next double quote, which is
// dropped. The views point into `text`. Both skip the UTF-8 byte-order mark that editors on Windows
// put before the first line.
std::vector<std::string_view> SplitItems(std::string_view text);

// The lines of `text`, each without its line end (CR LF, LF or CR); a blank line is an empty one.
// Unlike items they do not end at a comma, which paths may hold.
std::vector<std::string_view> SplitLines(std::string_view text);

// An item "key=value" split at its first "=" (later ones stay in the value); none without an "=".
std::optional<std::pair<std::string_view, std::string_view>> SplitKeyValue(std::string_view item);
