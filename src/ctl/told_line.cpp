// SPDX-License-Identifier: MIT
#include "ctl/told_line.h"

#include <string>

#include "common/one_line_text.h"

// Joins the whole line first, then writes and flushes it.
void TellLine(std::ostream& err, std::string_view text) {
  err << ("kvx-ctl: " + OneLineText(text) + "\n") << std::flush;
}
