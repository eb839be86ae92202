// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "review/run_events.h"
#include "station/platform.h"

// The time axis of a saved run. Sample n stands n seconds after the start; its local time is the
// instant of the latest logging start at or before it plus the samples since, read on the local
// clock, so a change to or from daylight saving time during the run shows as the clock's jump,
// never as a stretched hour, and a stop and a start again show as the pause they were.

enum class TimeAxis { Samples, Elapsed, LocalTime };

// From sample `first` on, the run's local time is `at` plus the samples since.
struct ClockPart {
  int64_t first = 0;
  LocalTime at;
};

// A stop and a start again: `sample` is the first logged after it; `seconds` how long logging
// stood still (none without the run's start or a readable time of the start again).
struct Pause {
  int64_t sample = 0;
  std::optional<int64_t> seconds;
  friend bool operator==(const Pause&, const Pause&) = default;
};

struct RunClock {
  RunClock() = default;
  // A run logged without a stop, from its start (a run without one has no local time).
  RunClock(const std::optional<LocalTime>& start);  // NOLINT(google-explicit-constructor)
  std::vector<ClockPart> parts;                     // empty without a local time
  std::vector<Pause> pauses;
};

// The clock of a run from its start and the logging starts of its event file.
RunClock RunClockOf(const std::optional<LocalTime>& start, const RunEvents& events);
// The local time of `sample`; none without a local time.
std::optional<LocalTime> LocalAt(const RunClock& clock, int64_t sample);
// The pause just before `sample` or, past its first sample, the latest before it; none before
// the first.
const Pause* PauseBefore(const RunClock& clock, int64_t sample);
// "0:13:38", or "?" for a pause whose length is not known.
std::string PauseLengthText(const Pause& pause);

// Local time of `sample` seconds after `start` (a local time); without a time zone answer (a start
// that is no local time), the calendar plus the seconds.
LocalTime LocalTimeAt(const LocalTime& start, int64_t sample);

// The time of sample n as the axis shows it; local time needs the run's start (elapsed without).
std::string TimeText(TimeAxis axis, const RunClock& clock, int64_t sample);
// The same for the cursor's readout: local time with its date, "2026-12-16 08:00:05".
std::string ReadoutTimeText(TimeAxis axis, const RunClock& clock, int64_t sample);
// The time of sample n as elapsed time, with the local date and time when the run has its start.
std::string WhenText(const RunClock& clock, int64_t sample);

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
// from the start, local time on the round times of the local clock, anew after each pause.
std::vector<TimeTick> TimeTicks(TimeAxis axis, const RunClock& clock, double first, double last,
                                double least_seconds);
