// SPDX-License-Identifier: MIT
#include "historian/local_clock.h"

#include <chrono>

#include "historian/message_time.h"
#include "station/calendar.h"
#include "station/system_clock.h"

std::optional<int64_t> LocalToUtcHere(const LocalTime& t) {
  const std::optional<int64_t> utc = InstantOf(t);
  // A time the clock skips comes back as another: such a time is refused, not guessed.
  const std::optional<LocalTime> back = utc ? LocalOf(*utc) : std::nullopt;
  if (!back || back->hour != t.hour || back->minute != t.minute) return std::nullopt;
  return utc;
}

LocalTime LocalTimeOfUtc(int64_t utc) {
  return LocalOf(utc).value_or(CalendarTime(utc));
}

int64_t UtcNowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}
