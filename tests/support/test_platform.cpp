// SPDX-License-Identifier: MIT
#include "support/test_platform.h"

#include <chrono>

// Turns the fake clock into calendar time by adding its whole seconds to the start time and
// splitting the sum again.
LocalTime TestPlatform::Now() {
  using namespace std::chrono;
  sys_days day = year{start.year} / month{static_cast<unsigned>(start.month)} /
                 std::chrono::day{static_cast<unsigned>(start.day)};
  // Parts of a second are dropped: from 9:30:00, 1500 ms gives 9:30:01, and 52,200,000 ms carries
  // into the next day at 0:00:00.
  sys_seconds t = day + hours{start.hour} + minutes{start.minute} + seconds{start.second} +
                  duration_cast<seconds>(milliseconds{now_ms});
  sys_days d = floor<days>(t);
  year_month_day ymd{d};
  hh_mm_ss hms{t - d};
  return {static_cast<int>(ymd.year()),
          static_cast<int>(unsigned(ymd.month())),
          static_cast<int>(unsigned(ymd.day())),
          static_cast<int>(hms.hours().count()),
          static_cast<int>(hms.minutes().count()),
          static_cast<int>(hms.seconds().count())};
}
