// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>

#include "station/platform.h"

// The operating system's local date and time, for those that run without a window platform
// (kvx-ctl) or off its thread (the publisher's client).
LocalTime SystemLocalTime();

// The instant (seconds since 1970 UTC) of a local time, none when the C library cannot tell (out
// of its range); a time the clock skips is moved as mktime moves it.
std::optional<int64_t> InstantOf(const LocalTime& t);
// The local time of an instant, none out of the C library's range.
std::optional<LocalTime> LocalOf(int64_t instant);
// The local clock's lead over UTC at `instant` in seconds, 0 where the C library cannot tell.
int64_t UtcOffsetAt(int64_t instant);
