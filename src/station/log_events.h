// SPDX-License-Identifier: MIT
#pragma once

#include <string>

struct Station;

// The event of a sample taken without a report: it repeats the values of the last one.
inline constexpr const char* kNoReportEvent = "no report: values repeated";

// Notes an event of the open logging run (Station::Record) with the latest sample's number and the
// local time; nothing while no run is open.
void NoteLogEvent(Station& station, std::string text);
