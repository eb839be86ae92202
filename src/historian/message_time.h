// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "station/platform.h"

// The instants (seconds since 1970-01-01 00:00:00 UTC) at which the local clock shows a local time,
// earliest first: none for one it skips (the change to daylight saving time), two for one it shows
// twice (the change back). The historian answers with its time zone, tests with fixed offsets.
using LocalToUtc = std::function<std::vector<int64_t>(const LocalTime&)>;

// A time of a message, in UTC; `offset_given` false when the text carried no UTC offset and was
// read as the historian's local time.
struct MessageInstant {
  int64_t utc = 0;
  bool offset_given = false;
};

// "2026-12-15T16:30:01", "2026-12-15T16:30:01+01:00", "…-05:00" or "…Z" (a blank may stand for
// the "T", a fraction of the second is cut off); none with the reason in `refusal` for any other
// text or a date that is no date. A local time the clock shows twice is the one nearer `near` (UTC
// seconds: when the message was heard), refused without it.
std::optional<MessageInstant> ReadMessageTime(std::string_view text, const LocalToUtc& local,
                                              std::string& refusal,
                                              std::optional<int64_t> near = std::nullopt);

// "2026-12-15 15:30:01+00", as PostgreSQL reads a timestamptz.
std::string UtcText(int64_t utc);
