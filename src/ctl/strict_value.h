// SPDX-License-Identifier: MIT
#pragma once

#include <string>
#include <string_view>

#include "protocol/frames.h"

// Numbers on kvx-ctl's command line are read strictly: a script that passes a wrong variable must
// be refused, not turned into a control action by the windows' lenient reading.

// True when the whole text is one number: an optional sign, digits with at most one ".", an
// optional exponent ("e" or "E", an optional sign, digits). No blanks, nothing else.
bool IsStrictNumber(std::string_view text);

// Why `text` cannot be the VALUE of `command`; empty when it can.
std::string ValueRefusal(Command command, std::string_view text);

// True for a negative VALUE. The frames carry none, and rounding would turn a small one into 0.
bool IsBelowZero(std::string_view text);
