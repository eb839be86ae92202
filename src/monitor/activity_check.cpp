// SPDX-License-Identifier: MIT
#include "monitor/activity_check.h"

#include "station/station.h"

// Gates clicks on MonitorActive: when it is false, a beep answers.
bool MonitorAcceptsClick(Station& station) {
  if (station.MonitorActive) return true;
  station.platform.Beep(6000, 200);
  return false;
}
