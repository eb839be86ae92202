// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>

#include "station/platform.h"

// A date and time as seconds on a steady count of days (from 1970-01-01, proleptic Gregorian),
// counted as if it were UTC: for hold times across midnight and months, for stepping a time on
// by seconds, and for a UTC time once its offset is taken off.
int64_t CalendarSeconds(const LocalTime& t);
// The date and time of calendar seconds: the inverse of CalendarSeconds.
LocalTime CalendarTime(int64_t seconds);
// The calendar date and time `seconds` after `t` (before it for fewer than none), counted without
// the local clock's jumps.
LocalTime CalendarAfter(const LocalTime& t, int64_t seconds);
