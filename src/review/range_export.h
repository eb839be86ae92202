// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "review/run_events.h"
#include "review/run_file.h"

// Writes samples first..last of `run` as a logging file of the same kind at `path`, numbered from
// 0, and its event file: the run's start at the range's first sample with its local time, the
// run's description as it stands there (a port lost before it and not back yet, too), then the
// lines of `events` within the range, renumbered the same way. So the range reads back with its
// units, its channels, its clock and its events. Samples whose row was not read stay out, so the
// rows after them keep their times. Raises the run-time error of a failed write; older files at
// those paths then stay whole.
void ExportRange(const RunData& run, const RunEvents& events, std::size_t first, std::size_t last,
                 const std::filesystem::path& path);

// A file we read is never one we write: whether `path` is the run or its event file, under
// whatever name (a hard link, a link, another spelling of the path).
bool IsRunOrItsEvents(const std::filesystem::path& path, const RunData& run);

// Why a range of `run` may not be written at `path`, empty when it may: the file or its event
// file would be the run or the run's event file, or `path` would be its own event file.
std::string RangeOutRefusal(const std::filesystem::path& path, const RunData& run);

// Why samples first..last of `run` make no logging file, empty when they do: not one of their rows
// was read, and a file of the header alone opens nowhere.
std::string EmptyRangeRefusal(const RunData& run, std::size_t first, std::size_t last);

// A name for the range from `first` of `run`: "[name]" of its channels and the stamp of the
// range's own start, so the file reads back as the same channels on the right local time, and
// " range" after it, so it is never the name of a run the station saved
// ("[CH4]2026-12-15 09_31_40 range.CSV"). Without a start, the run's own name with " range".
std::string RangeFileName(const RunData& run, const RunEvents& events, std::size_t first);
