// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

// `text` as one line of a terminal or log: a line break, a tab or any other control character
// becomes its escape ("\n", "\r", "\t", "\x1b"), and so does every byte that is not part of valid
// UTF-8, so an argument or a file's bytes never break the line or reach the terminal raw. A
// backslash stays as it is.
std::string OneLineText(std::string_view text);
