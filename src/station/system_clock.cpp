// SPDX-License-Identifier: MIT
#include "station/system_clock.h"

#include <ctime>

#include "station/calendar.h"

// Converts between instants and local calendar times by the C library's time zone rules; the
// current time and the UTC offset both go through LocalOf.
LocalTime SystemLocalTime() {
  return LocalOf(static_cast<int64_t>(std::time(nullptr))).value_or(LocalTime{});
}

std::optional<int64_t> InstantOf(const LocalTime& t) {
  std::tm tm{};
  // std::tm counts years from 1900 and months from 0: March 2024 goes in as 124 and 2.
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  // -1 lets mktime work out whether daylight saving applies.
  tm.tm_isdst = -1;
  const std::time_t instant = std::mktime(&tm);
  if (instant == static_cast<std::time_t>(-1)) return std::nullopt;
  return static_cast<int64_t>(instant);
}

std::optional<LocalTime> LocalOf(int64_t instant) {
  const std::time_t t = static_cast<std::time_t>(instant);
  std::tm tm{};
#ifdef _WIN32
  if (localtime_s(&tm, &t) != 0) return std::nullopt;
#else
  if (localtime_r(&t, &tm) == nullptr) return std::nullopt;
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}

int64_t UtcOffsetAt(int64_t instant) {
  const std::optional<LocalTime> local = LocalOf(instant);
  return local ? CalendarSeconds(*local) - instant : 0;
}
