// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/platform.h"

// The time axis of a saved run. Sample n stands n seconds after the start; its local time is the
// start's instant plus n seconds read on the local clock, so a change to or from daylight saving
// time during the run shows as the clock's jump, never as a stretched hour.

enum class TimeAxis { Samples, Elapsed, LocalTime };

// Local time of `sample` seconds after `start` (a local time); without a time zone answer (a start
// that is no local time), the calendar plus the seconds.
LocalTime LocalTimeAt(const LocalTime& start, int64_t sample);
// The calendar date and time `seconds` after `t`, counted without the local clock's jumps.
LocalTime CalendarAfter(const LocalTime& t, int64_t seconds);

// The time of sample n as the axis shows it; local time needs the run's start (elapsed without).
std::string TimeText(TimeAxis axis, const std::optional<LocalTime>& start, int64_t sample);
// The same for the cursor's readout: local time with its date, "2026-12-16 08:00:05".
std::string ReadoutTimeText(TimeAxis axis, const std::optional<LocalTime>& start, int64_t sample);

// One labelled tick of the time axis: its sample, the time under it, and the date beneath that at
// the first tick shown and the first of each later day (local time only).
struct TimeTick {
  int64_t sample = 0;
  std::string text;
  std::string date;
  friend bool operator==(const TimeTick&, const TimeTick&) = default;
};

// 1, 2 or 5 times a power of ten, the smallest at least `least`: the steps of the samples axis and
// of the value axes.
double NiceStep(double least);

// Ticks at round steps of at least `least_seconds` (1, 2, 5, 10, 15, 30 s and min, 1, 2, 3, 6,
// 12 h, days; samples count in 1, 2, 5 steps) over the samples first..last: elapsed and samples
// from the start, local time on the round times of the local clock.
std::vector<TimeTick> TimeTicks(TimeAxis axis, const std::optional<LocalTime>& start, double first,
                                double last, double least_seconds);
