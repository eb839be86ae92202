// SPDX-License-Identifier: MIT
#include "station/followers.h"

#include "station/station.h"

// Followers run on the caller's thread, one after another in the order they were added to the
// station.
void TellReport(Station& station, bool fresh) {
  for (const auto& follower : station.ReportFollowers) follower(fresh);
}

void TellEvent(Station& station, const LogEvent& event) {
  for (const auto& follower : station.EventFollowers) follower(event);
}
