// SPDX-License-Identifier: MIT
#include "publish/utc_offset.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "station/calendar.h"
#include "station/system_clock.h"

namespace {

constexpr int64_t kSecondsPerDay = 86400;

int OffsetAt(int64_t instant) {
  return static_cast<int>(UtcOffsetAt(instant));
}

}  // namespace

int UtcOffsetSeconds(const LocalTime& local, std::time_t near) {
  const int64_t wall = CalendarSeconds(local);
  // No zone is a day away from UTC, and none changes twice within two days: the offsets a day
  // either side are the ones this local time can have.
  const int before = OffsetAt(wall - kSecondsPerDay);
  const int after = OffsetAt(wall + kSecondsPerDay);
  const bool before_fits = OffsetAt(wall - before) == before;
  const bool after_fits = after != before && OffsetAt(wall - after) == after;
  if (before_fits && after_fits) {
    const auto distance = [&](int offset) { return std::llabs(wall - offset - int64_t{near}); };
    return distance(after) < distance(before) ? after : before;
  }
  return after_fits ? after : before;
}

std::string UtcOffsetText(int seconds) {
  const int minutes = std::abs(seconds) / 60;
  char text[16];
  std::snprintf(text, sizeof text, "%c%02d:%02d", seconds < 0 ? '-' : '+', minutes / 60,
                minutes % 60);
  return text;
}
