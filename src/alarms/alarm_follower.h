// SPDX-License-Identifier: MIT
#pragma once

#include <functional>

#include "alarms/alarm_evaluation.h"

struct Station;

// Makes the alarms follow the station's reports: each report read (or logging second repeated)
// moves Station::Alarms on at the platform's clock, each start and end becomes an event line of
// the open logging run, and AlarmStatus counts the active alarms. `told` hears every change after
// it was noted (a tray message, a line on stderr).
void FollowAlarms(Station& station, std::function<void(const AlarmChange&)> told = {});
