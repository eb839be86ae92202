// SPDX-License-Identifier: MIT
#include "review/run_clock.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>

#include "protocol/port_watch.h"
#include "review/run_file.h"
#include "station/calendar.h"
#include "station/system_clock.h"
#include "values/value_formats.h"

namespace {

constexpr int64_t kDay = 86400;

std::string DateText(const LocalTime& t) {
  char text[16];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", t.year, t.month, t.day);
  return text;
}

// The first listed step that is long enough, so labels fall on times people read easily: at least
// 45 s gives 60.
int64_t ClockStep(double least_seconds) {
  constexpr int64_t kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                600, 900, 1800, 3600, 7200, 10800, 21600, 43200, kDay};
  for (int64_t s : kSteps) {
    if (static_cast<double>(s) >= least_seconds) return s;
  }
  // Past a day the step is whole days: 100000 s is 1.16 days and becomes 2.
  return kDay * static_cast<int64_t>(std::ceil(least_seconds / kDay));
}

int64_t CeilTo(int64_t value, int64_t step) {
  // Integer division cuts toward zero, so the two signs need their own form: with step 5, 7 gives
  // 10 and -7 gives -5.
  const int64_t q = value >= 0 ? (value + step - 1) / step : -(-value / step);
  return q * step;
}

// Ticks where the local clock reads a multiple of `step`: found on the clock's offset in force,
// and again from the change when the offset changes before the tick.
std::vector<TimeTick> LocalTicks(const LocalTime& start, int64_t first, int64_t last,
                                 int64_t step) {
  std::vector<TimeTick> ticks;
  const std::optional<int64_t> origin = InstantOf(start);
  // Without an instant for the start, the calendar's own seconds serve as the base and the offset
  // stays 0, so the same arithmetic works for both.
  const int64_t base = origin ? *origin : CalendarSeconds(start);
  auto local_at = [&](int64_t sample) {
    if (!origin) return CalendarTime(base + sample);
    return LocalOf(base + sample).value_or(CalendarTime(base + sample));
  };
  auto offset_at = [&](int64_t sample) { return origin ? UtcOffsetAt(base + sample) : 0; };
  std::string last_date;
  for (int64_t t = first; t <= last;) {
    const int64_t offset = offset_at(t);
    // Adding the offset turns the instant into local seconds, where multiples of the step are
    // round clock times; taking offset and base off again gives the sample.
    int64_t tick = CeilTo(base + t + offset, step) - offset - base;
    if (offset_at(tick) != offset) {
      // The clock changes on the way: find the first sample of the new offset and go on from it.
      int64_t low = t;
      int64_t high = tick;
      // `low` keeps the old offset and `high` does not, until they are neighbours. As `high` is
      // always past `t`, the outer loop moves on.
      while (high - low > 1) {
        const int64_t mid = low + (high - low) / 2;
        (offset_at(mid) == offset ? low : high) = mid;
      }
      t = high;
      continue;
    }
    if (tick > last) break;
    const LocalTime at = local_at(tick);
    TimeTick mark{tick, step >= kDay ? DateText(at) : ClockText(at), ""};
    const std::string date = DateText(at);
    // With steps of a day or more the tick's text is the date already, so it is not given twice.
    if (date != last_date && step < kDay) mark.date = date;
    last_date = date;
    ticks.push_back(std::move(mark));
    // One past the tick, as CeilTo would return the same tick again and the loop would not end.
    t = tick + 1;
  }
  return ticks;
}

// Seconds of a local time on one scale with its neighbours: its instant, else its calendar.
int64_t SecondsOf(const LocalTime& t) {
  // Used for differences between two times, as in a pause's length.
  return InstantOf(t).value_or(CalendarSeconds(t));
}

// The part of the clock `sample` stands in; the first for samples before it.
const ClockPart* PartOf(const RunClock& clock, int64_t sample) {
  if (clock.parts.empty()) return nullptr;
  // The last match wins, which relies on the parts standing in ascending order of `first`.
  const ClockPart* found = &clock.parts.front();
  for (const ClockPart& part : clock.parts) {
    if (part.first <= sample) found = &part;
  }
  return found;
}

}  // namespace

double NiceStep(double least) {
  // Written as a negation so that NaN, too, gets the step 1.
  if (!(least > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 5.0}) {
    // For 30 the power is 10 and the candidates are 10, 20 and 50, so 50; for 70 none is enough
    // and the result is 100.
    if (m * power >= least) return m * power;
  }
  return 10 * power;
}

LocalTime LocalTimeAt(const LocalTime& start, int64_t sample) {
  const std::optional<int64_t> origin = InstantOf(start);
  if (origin) {
    if (std::optional<LocalTime> local = LocalOf(*origin + sample)) return *local;
  }
  return CalendarAfter(start, sample);
}

RunClock::RunClock(const std::optional<LocalTime>& start) {
  // Sample 0 is the start itself; without a start `parts` stays empty, which the functions below
  // take as having no local time.
  if (start) parts.push_back({0, *start});
}

RunClock RunClockOf(const std::optional<LocalTime>& start, const RunEvents& events) {
  RunClock clock(start);
  for (const LoggingStart& restart : Restarts(events)) {
    Pause pause{restart.sample, std::nullopt};
    const std::optional<LocalTime> at = LocalTimeOfEvent(restart.time);
    // Parts must begin at strictly rising samples, and the first must exist to count from. A
    // restart that fails this still enters `pauses`, without a length, and the part before it runs
    // on.
    if (at && !clock.parts.empty() && restart.sample > clock.parts.back().first) {
      const ClockPart& before = clock.parts.back();
      // The restart's time less the time the clock would show had logging run on: a part from
      // 10:00:00, 600 samples and a restart at 10:15:00 give 900 - 600 = 300 s. A clock set back
      // meanwhile can make it negative.
      pause.seconds = SecondsOf(*at) - (SecondsOf(before.at) + (restart.sample - before.first));
      clock.parts.push_back({restart.sample, *at});
    }
    clock.pauses.push_back(pause);
  }
  return clock;
}

std::optional<LocalTime> LocalAt(const RunClock& clock, int64_t sample) {
  const ClockPart* part = PartOf(clock, sample);
  if (part == nullptr) return std::nullopt;
  return LocalTimeAt(part->at, sample - part->first);
}

const Pause* PauseBefore(const RunClock& clock, int64_t sample) {
  const Pause* found = nullptr;
  for (const Pause& pause : clock.pauses) {
    // Takes the latest in list order, so the pauses are expected in ascending order.
    if (pause.sample <= sample) found = &pause;
  }
  return found;
}

std::string PauseLengthText(const Pause& pause) {
  if (!pause.seconds) return "?";
  const int64_t s = *pause.seconds;
  // The sign is set apart and the size limited to what FormatHMS's 32-bit argument holds, so the
  // conversion cannot wrap.
  const std::string text =
      FormatHMS(static_cast<int32_t>(std::clamp<int64_t>(s < 0 ? -s : s, 0, INT32_MAX)));
  return s < 0 ? "-" + text : text;
}

std::string TimeText(TimeAxis axis, const RunClock& clock, int64_t sample) {
  if (axis == TimeAxis::Samples) return std::to_string(sample);
  const std::optional<LocalTime> local = LocalAt(clock, sample);
  if (axis == TimeAxis::Elapsed || !local) {
    return FormatHMS(static_cast<int32_t>(std::clamp<int64_t>(sample, 0, INT32_MAX)));
  }
  return ClockText(*local);
}

std::string ReadoutTimeText(TimeAxis axis, const RunClock& clock, int64_t sample) {
  const std::optional<LocalTime> local = LocalAt(clock, sample);
  if (axis != TimeAxis::LocalTime || !local) return TimeText(axis, clock, sample);
  return DateText(*local) + " " + ClockText(*local);
}

std::string WhenText(const RunClock& clock, int64_t sample) {
  std::string text = TimeText(TimeAxis::Elapsed, clock, sample);
  if (!clock.parts.empty()) {
    text += " (" + ReadoutTimeText(TimeAxis::LocalTime, clock, sample) + ")";
  }
  return text;
}

std::vector<TimeTick> TimeTicks(TimeAxis axis, const RunClock& clock, double first, double last,
                                double least_seconds) {
  if (axis == TimeAxis::LocalTime && clock.parts.empty()) axis = TimeAxis::Elapsed;
  // Rounded inward, so that no tick falls outside the view, and held at 0, the first sample.
  const int64_t from = static_cast<int64_t>(std::ceil(std::max(0.0, first)));
  // The limit keeps the conversion to int64_t within its range, even for an infinite `last`.
  const int64_t to = static_cast<int64_t>(std::floor(std::min(last, 9.2e15)));
  std::vector<TimeTick> ticks;
  if (to < from) return ticks;
  if (axis == TimeAxis::LocalTime) {
    const int64_t step = ClockStep(least_seconds);
    for (std::size_t i = 0; i < clock.parts.size(); ++i) {
      const ClockPart& part = clock.parts[i];
      const int64_t a = std::max(from, i == 0 ? from : part.first);
      // A part ends one sample before the next begins, so no sample gets ticks from two clocks.
      const int64_t b =
          i + 1 < clock.parts.size() ? std::min(to, clock.parts[i + 1].first - 1) : to;
      if (b < a) continue;
      // LocalTicks counts samples from the part's own start; the part's first sample is taken off
      // here and put back on each tick.
      for (TimeTick tick : LocalTicks(part.at, a - part.first, b - part.first, step)) {
        tick.sample += part.first;
        // A tick just after a pause would write over the last one before it.
        if (!ticks.empty() &&
            static_cast<double>(tick.sample - ticks.back().sample) < least_seconds / 2) {
          continue;
        }
        ticks.push_back(std::move(tick));
      }
    }
    return ticks;
  }
  // Samples are whole, so a zoomed view asking for 0.3 gets a step of 1 and not 0.5, which would
  // become 0 as an integer.
  const int64_t step = axis == TimeAxis::Samples
                           ? static_cast<int64_t>(std::max(1.0, NiceStep(least_seconds)))
                           : ClockStep(least_seconds);
  for (int64_t s = CeilTo(from, step); s <= to; s += step) {
    ticks.push_back({s, TimeText(axis, clock, s), ""});
  }
  return ticks;
}
