// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

#include "review/run_file.h"

// Writes samples first..last of `run` as a logging file of the same kind at `path`, numbered from
// 0, and the lines of its event file for that range, renumbered the same way, as the new file's
// event file. Samples whose row was not read stay out, so the rows after them keep their times.
// Raises the run-time error of a failed write; older files at those paths then stay whole.
void ExportRange(const RunData& run, std::size_t first, std::size_t last,
                 const std::filesystem::path& path);

// A name for the range from `first` of `run`: "[name]" of its channels and the stamp of the
// range's own start, so the file reads back as the same channels on the right local time, and
// " range" after it, so it is never the name of a run the station saved
// ("[CH4]2026-12-15 09_31_40 range.CSV"). Without a start, the run's own name with " range".
std::string RangeFileName(const RunData& run, std::size_t first);
