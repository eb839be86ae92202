// SPDX-License-Identifier: MIT
#pragma once

#include <ctime>
#include <string>

#include "station/platform.h"

// The offset from UTC, in seconds east, that the system's time zone gives the local time `local`.
// A local time the clocks pass twice (the hour they go back) has two: the one whose instant lies
// nearer `near` is taken, so a time read just now gets the offset it was read under. A local time
// the clocks skip gets the offset before the skip.
int UtcOffsetSeconds(const LocalTime& local, std::time_t near);

// The offset as ISO 8601 writes it after a time: "+01:00", "-05:00", "+05:30", "+00:00".
std::string UtcOffsetText(int seconds);
