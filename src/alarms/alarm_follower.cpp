// SPDX-License-Identifier: MIT
#include "alarms/alarm_follower.h"

#include <utility>

#include "station/calendar.h"
#include "station/log_events.h"
#include "station/station.h"

// Adds a callback that evaluates the alarms at each report, logs every change before `told` hears
// it, then refreshes AlarmStatus. It captures `station` by reference, so that object must outlive
// the callback and not move.
void FollowAlarms(Station& station, std::function<void(const AlarmChange&)> told) {
  station.ReportFollowers.push_back([&station, told = std::move(told)](bool fresh) {
    const int64_t now = CalendarSeconds(station.platform.Now());
    const std::vector<AlarmChange> changes =
        EvaluateAlarms(station.Alarms, station.Channels, now, fresh);
    for (const AlarmChange& change : changes) {
      NoteLogEvent(station, AlarmEventText(change));
      if (told) told(change);
    }
    station.AlarmStatus = AlarmStatusText(station.Alarms);
  });
}
