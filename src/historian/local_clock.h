// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "station/platform.h"

// This machine's local time zone, for times given without their UTC offset: the UTC seconds at
// which the clock shows a local time (none for one it skips, two for one it repeats), and the
// local time of UTC seconds.
std::vector<int64_t> LocalToUtcHere(const LocalTime& t);
LocalTime LocalTimeOfUtc(int64_t utc);

// Milliseconds since 1970 UTC on this machine's clock.
int64_t UtcNowMs();
