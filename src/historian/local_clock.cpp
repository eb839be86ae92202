// SPDX-License-Identifier: MIT
#include "historian/local_clock.h"

#include <ctime>

std::optional<int64_t> LocalToUtcHere(const LocalTime& t) {
  std::tm tm{};
  tm.tm_year = t.year - 1900;
  tm.tm_mon = t.month - 1;
  tm.tm_mday = t.day;
  tm.tm_hour = t.hour;
  tm.tm_min = t.minute;
  tm.tm_sec = t.second;
  tm.tm_isdst = -1;
  const std::time_t utc = std::mktime(&tm);
  // mktime moves a time the clock skips; such a time is refused, not guessed.
  if (utc == static_cast<std::time_t>(-1) || tm.tm_hour != t.hour || tm.tm_min != t.minute) {
    return std::nullopt;
  }
  return static_cast<int64_t>(utc);
}

LocalTime LocalTimeOfUtc(int64_t utc) {
  const auto seconds = static_cast<std::time_t>(utc);
  std::tm tm{};
#ifdef _WIN32
  localtime_s(&tm, &seconds);
#else
  localtime_r(&seconds, &tm);
#endif
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
}
