// SPDX-License-Identifier: MIT
#pragma once

struct Station;
struct LogEvent;

// What follows the station beyond its windows (alarms, publishing) hears of each report here: after
// a report was read into the channel table (fresh), or after a logging second took its sample
// without one (not fresh: the last values repeated).
void TellReport(Station& station, bool fresh);

// ... and of each event noted for the logging run's event file.
void TellEvent(Station& station, const LogEvent& event);
