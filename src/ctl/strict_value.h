// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "protocol/frames.h"
#include "station/channel_table.h"

// Numbers on kvx-ctl's command line are read strictly: a script that passes a wrong variable must
// be refused, not turned into a control action by the windows' lenient reading. kvx-ctl sends no
// value the station's own windows would hold back.

// True when the whole text is one number: an optional sign, digits with at most one ".", an
// optional exponent ("e" or "E", an optional sign, digits). No blanks, nothing else.
bool IsStrictNumber(std::string_view text);

// Why `text` cannot be the VALUE of `command` whatever the controller reports: no strict number, a
// negative one, or a full scale the windows would not take. Empty when it can. Asked before the
// port is opened.
std::string ValueRefusal(Command command, std::string_view text);

// Why `value` cannot be sent as the set value of `channel` (as the poll reported it) in the family
// `model`: negative, above the channel's full scale, or beyond what a frame carries at its scale.
// Empty when it can go. Every set value kvx-ctl sends (send, a program step) is asked here after
// the poll and before anything goes out.
std::string SetValueRefusal(int16_t model, const ChannelState& channel, std::string_view value);

// True for a negative VALUE. The frames carry none, and rounding would turn a small one into 0.
bool IsBelowZero(std::string_view text);
