// SPDX-License-Identifier: MIT
#include "publish/utc_offset.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "support/time_zone.h"

namespace {

// Seconds since 1970 of a UTC date and time, for the instants the cases name.
std::time_t Utc(int year, int month, int day, int hour, int minute) {
  int64_t y = year - (month <= 2);
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
  const int64_t days = era * 146097 + yoe * 365 + yoe / 4 - yoe / 100 + doy - 719468;
  return static_cast<std::time_t>(days * 86400 + hour * 3600 + minute * 60);
}

// Each time a station publishes carries the offset it was read under, the hour the clocks go back
// included: read twice, 02:30 names two instants an hour apart, and a historian keying readings by
// time would take the second for a repeat of the first.
TEST(UtcOffset, OfTheLocalTimeInTheSystemsZone) {
  constexpr const char* kBerlin = "CET-1CEST,M3.5.0,M10.5.0/3";
  const std::time_t now = Utc(2026, 12, 15, 15, 30);
  const struct {
    const char* tz;
    LocalTime local;
    std::time_t near;
    const char* offset;
  } cases[] = {
      {kBerlin, {2026, 12, 15, 16, 30, 1}, now, "+01:00"},
      {kBerlin, {2026, 7, 1, 12, 0, 0}, now, "+02:00"},
      // The hour the clocks go back: 02:30 summer time is 00:30 UTC, winter time 01:30 UTC.
      {kBerlin, {2026, 10, 25, 2, 30, 0}, Utc(2026, 10, 25, 0, 30), "+02:00"},
      {kBerlin, {2026, 10, 25, 2, 30, 0}, Utc(2026, 10, 25, 1, 30), "+01:00"},
      // The hour the clocks skip: the offset before it.
      {kBerlin, {2026, 3, 29, 2, 30, 0}, now, "+01:00"},
      {"EST5EDT,M3.2.0,M11.1.0", {2026, 1, 5, 8, 0, 0}, now, "-05:00"},
      {"EST5EDT,M3.2.0,M11.1.0", {2026, 6, 5, 8, 0, 0}, now, "-04:00"},
      {"IST-5:30", {2026, 6, 5, 8, 0, 0}, now, "+05:30"},
      {"UTC0", {2026, 6, 5, 8, 0, 0}, now, "+00:00"},
  };
  for (const auto& c : cases) {
#ifdef _WIN32
    // Windows reads no summer-time rules from TZ: its fixed offsets only.
    if (std::string_view(c.tz).find(',') != std::string_view::npos) continue;
#endif
    const ScopedTimeZone zone(c.tz);
    EXPECT_EQ(UtcOffsetText(UtcOffsetSeconds(c.local, c.near)), c.offset)
        << c.tz << " " << c.local.month << "-" << c.local.day << " " << c.local.hour;
  }
}

}  // namespace
