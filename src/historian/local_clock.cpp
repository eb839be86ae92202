// SPDX-License-Identifier: MIT
#include "historian/local_clock.h"

#include <algorithm>
#include <chrono>

#include "historian/message_time.h"
#include "station/calendar.h"
#include "station/system_clock.h"

// Turns local times into UTC and back using the machine's time zone. Going to UTC, it tries the
// offsets from either side of the date and keeps those instants that read back as the same local
// time.
std::vector<int64_t> LocalToUtcHere(const LocalTime& t) {
  const int64_t as_utc = CalendarSeconds(t);
  std::vector<int64_t> found;
  // The offsets in force a day before and a day after: the same but near a change of the clock.
  for (int64_t probe : {as_utc - 86400, as_utc + 86400}) {
    // Where clocks jump from 02:00 +01 to 03:00 +02, 02:30 gives 01:30 and 00:30 UTC; these read
    // back as 03:30 and 01:30, so neither is kept.
    const int64_t utc = as_utc - UtcOffsetAt(probe);
    const std::optional<LocalTime> back = LocalOf(utc);
    const bool shows = back && back->year == t.year && back->month == t.month &&
                       back->day == t.day && back->hour == t.hour && back->minute == t.minute &&
                       back->second == t.second;
    if (shows && std::find(found.begin(), found.end(), utc) == found.end()) found.push_back(utc);
  }
  std::sort(found.begin(), found.end());
  return found;
}

LocalTime LocalTimeOfUtc(int64_t utc) {
  return LocalOf(utc).value_or(CalendarTime(utc));
}

int64_t UtcNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
