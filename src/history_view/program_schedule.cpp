#include "history_view/program_schedule.h"

#include <algorithm>

#include "common/number_text.h"
#include "protocol/frames.h"
#include "station/station.h"

namespace {

constexpr int32_t kSecondsPerHour = 3600;
constexpr int32_t kSecondsPerMinute = 60;

int32_t StepTime(const SequenceStep& step) {
  return int32_t{step.HH} * kSecondsPerHour + int32_t{step.MM} * kSecondsPerMinute +
         int32_t{step.SS};
}

}  // namespace

void Build_Program_Schedule(ProgramSchedule& schedule, const ProgramTable& programs,
                            const std::array<bool, kChannelCount>& selected) {
  std::vector<ProgramEvent> events;
  for (int s = 0; s < kStepCount; ++s) {
    for (int16_t c = 0; c < kChannelCount; ++c) {
      if (!selected[c]) continue;
      const SequenceStep& step = programs[c][s];
      const int32_t t = StepTime(step);
      // A loop mark on a step that is never sent would loop its channel on the spot.
      if (t <= 0) continue;
      events.push_back({t, c, NumberText(step.SV), step.FL, step.LO, false});
      if (step.LO) schedule.LoopPeriod[c] = t;
    }
  }
  std::stable_sort(events.begin(), events.end(), [](const ProgramEvent& a, const ProgramEvent& b) {
    return a.EventTime < b.EventTime;
  });
  schedule.EventList = std::move(events);
}

std::optional<ProgramEvent> Run_Program_Step(Station& station, ProgramSchedule& schedule,
                                             int32_t sample_count) {
  for (ProgramEvent& event : schedule.EventList) {
    if (event.EventDone || event.EventTime >= sample_count) continue;
    CTRL_SV_FLOW_SET(station, event.EventChannel, event.EventSV, event.EventFlow);
    event.EventDone = true;
    const ProgramEvent sent = event;
    if (sent.EventLoop) {
      const int32_t period = schedule.LoopPeriod[sent.EventChannel];
      for (ProgramEvent& other : schedule.EventList) {
        if (other.EventChannel != sent.EventChannel) continue;
        other.EventTime += period;
        other.EventDone = false;
      }
    }
    return sent;
  }
  return std::nullopt;
}
