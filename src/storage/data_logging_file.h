// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "station/logging_buffer.h"

struct Station;

// The header line of the logging file for `name` ("ALL", "CH1" to "CH8"), CR LF included; empty for
// any other name.
std::string DataLoggingHeader(std::string_view name);

// Data line n of that file, CR LF included; empty when the name selects nothing or n is not stored.
std::string DataLoggingRow(const LoggingBuffer& log, std::string_view name, std::size_t n);

// Where the logging file of `name` (blanks already removed) goes: program folder, DATA, the current
// year, then "[name]" + StartStamp + ".CSV"; shown to the operator with the platform's separators.
std::filesystem::path DataLoggingFilePath(Station& station, std::string_view name);

// The current year's folder of logging files (DATA/<year> in the program folder), made with DATA
// where missing; with the platform's separators. Raises RunTimeError.
std::filesystem::path MakeDataYearFolder(Station& station);

// The logging file of `name` with the rows of `log`, at `path` (whose folder exists). Raises the
// run-time error of a failed write; an older file at `path` then stays whole.
void WriteDataLoggingFile(const LoggingBuffer& log, std::string_view name,
                          const std::filesystem::path& path);

// Writes the logging store as CSV: "ALL" for all channels, "CH1" to "CH8" for one, any other name
// an empty file. Removes every blank from the caller's `name` first. Creates the year folder when
// the year has changed since start-up; reports its own failures and leaves an older file of the
// same name whole. False after a failure, so a caller never reports a save that did not happen.
bool SaveDataLoggingFile(Station& station, std::string& name);
