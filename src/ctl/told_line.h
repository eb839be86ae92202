// SPDX-License-Identifier: MIT
#pragma once

#include <ostream>
#include <string_view>

// Every line kvx-ctl tells on stderr: "kvx-ctl: " and `text` as one line (OneLineText), so a
// refusal is one line whatever its argument or a file's bytes hold.
void TellLine(std::ostream& err, std::string_view text);
