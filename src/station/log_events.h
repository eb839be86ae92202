// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct Station;

// The event of a sample taken without a report: it repeats the values of the last one.
inline constexpr const char* kNoReportEvent = "no report: values repeated";

// The run's own marks: where its logging starts and stops, and the file a save wrote
// ("saved [CH3]2026-12-15 09_30_00.CSV").
inline constexpr const char* kLoggingStartEvent = "logging start";
inline constexpr const char* kLoggingStopEvent = "logging stop";
std::string SavedEventText(const std::filesystem::path& csv);

// What the logging file leaves out, told in the run's event file as event lines of their own:
//   "run model=KVX-1000 version=3.1.1 port=COM3"
//   "channel CH1 unit=sccm full_scale=1000 decimal_scale=10"
// The port comes last: a device path may hold blanks.
inline constexpr std::string_view kRunInfoPrefix = "run ";
inline constexpr std::string_view kChannelInfoPrefix = "channel ";

// A mark (the run's start, stop, save or description) holds nothing the run would lose: alone it
// leaves nothing to keep or to show as a command.
bool IsRunMark(std::string_view text);

// Notes an event of the open logging run (Station::Record) with the latest sample's number and the
// local time; nothing while no run is open.
void NoteLogEvent(Station& station, std::string text);
// The same, noted with sample `sample` (at most the latest).
void NoteLogEventAt(Station& station, int32_t sample, std::string text);
