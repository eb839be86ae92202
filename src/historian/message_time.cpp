// SPDX-License-Identifier: MIT
#include "historian/message_time.h"

#include <cstdio>
#include <cstdlib>

#include "station/calendar.h"

namespace {

// Converts between the time texts of messages and UTC seconds. ReadMessageTime checks the fixed
// layout through Digits, then the calendar, and only then applies the zone: a given offset is
// subtracted, while a text without one goes to the caller's LocalToUtc, which may answer with
// none, one or two instants. UtcText writes the result for the database.
bool Digits(std::string_view text, std::size_t at, std::size_t count, int& value) {
  if (at + count > text.size()) return false;
  value = 0;
  for (std::size_t i = at; i < at + count; ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    value = value * 10 + (text[i] - '0');
  }
  return true;
}

}  // namespace

std::string UtcText(int64_t utc) {
  const LocalTime t = CalendarTime(utc);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d:%02d+00", t.year, t.month, t.day,
                t.hour, t.minute, t.second);
  return text;
}

std::optional<MessageInstant> ReadMessageTime(std::string_view text, const LocalToUtc& local,
                                              std::string& refusal, std::optional<int64_t> near) {
  LocalTime t;
  // The length is tested first, so the fixed positions up to 18 can be read without further
  // checks.
  const bool shape = text.size() >= 19 && Digits(text, 0, 4, t.year) && text[4] == '-' &&
                     Digits(text, 5, 2, t.month) && text[7] == '-' && Digits(text, 8, 2, t.day) &&
                     (text[10] == 'T' || text[10] == ' ') && Digits(text, 11, 2, t.hour) &&
                     text[13] == ':' && Digits(text, 14, 2, t.minute) && text[16] == ':' &&
                     Digits(text, 17, 2, t.second);
  std::string_view zone = shape ? text.substr(19) : std::string_view{};
  // A fraction of the second (a browser's "….123Z") is cut off: rows are kept by the second.
  if (zone.starts_with(".")) {
    std::size_t digits = 1;
    while (digits < zone.size() && zone[digits] >= '0' && zone[digits] <= '9') ++digits;
    // A point without digits becomes "?", which no zone form matches, so "16:30:01." is refused
    // instead of passing as a time without an offset.
    zone = digits > 1 ? zone.substr(digits) : "?";
  }
  int offset_hours = 0, offset_minutes = 0;
  // An empty zone and "Z" both leave the offset at zero; they are told apart below by
  // zone.empty().
  const bool zone_shape =
      zone.empty() || zone == "Z" ||
      (zone.size() == 6 && (zone[0] == '+' || zone[0] == '-') && Digits(zone, 1, 2, offset_hours) &&
       zone[3] == ':' && Digits(zone, 4, 2, offset_minutes) && offset_hours <= 18 &&
       offset_minutes < 60);
  if (!shape || !zone_shape) {
    refusal = "the time is no ISO 8601 date and time (2026-12-15T16:30:01, with or without +01:00)";
    return std::nullopt;
  }
  // A month, day, hour, minute or second out of its range comes back from the calendar as another.
  if (t.year < 1970 || CalendarTime(CalendarSeconds(t)) != t) {
    refusal = "the time " + std::string(text.substr(0, 19)) + " is no date";
    return std::nullopt;
  }
  MessageInstant instant;
  if (zone.empty()) {
    const std::vector<int64_t> utc = local(t);
    if (utc.empty()) {
      refusal = "the local time " + std::string(text) + " does not exist here";
      return std::nullopt;
    }
    // Two instants cannot be decided without `near`, so past this point either there is just one
    // or `near` is set.
    if (utc.size() > 1 && !near) {
      refusal = "the local time " + std::string(text) +
                " is shown twice here (the change back from daylight saving time); give its UTC "
                "offset";
      return std::nullopt;
    }
    // In the hour the clock repeats, a station heard now meant the one nearer now.
    instant.utc = utc.front();
    // The comparison is strict, so at equal distance the earlier instant stays.
    for (int64_t u : utc) {
      if (near && std::llabs(u - *near) < std::llabs(instant.utc - *near)) instant.utc = u;
    }
    return instant;
  }
  const int offset = (offset_hours * 60 + offset_minutes) * 60;
  // Local time runs ahead of UTC by the offset, so it is subtracted: 16:30:01+01:00 is 15:30:01
  // UTC, and 16:30:01-05:00 is 21:30:01.
  instant.utc = CalendarSeconds(t) - (zone[0] == '-' ? -offset : offset);
  instant.offset_given = true;
  return instant;
}
