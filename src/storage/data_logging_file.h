#pragma once

#include <filesystem>
#include <string>
#include <string_view>

struct Station;

// Where the logging file of `name` (blanks already removed) goes: program folder, DATA, the current
// year, then "[name]" + StartStamp + ".CSV"; shown to the operator with the platform's separators.
std::filesystem::path DataLoggingFilePath(Station& station, std::string_view name);

// Writes the logging store as CSV: "ALL" for all channels, "CH1" to "CH8" for one, any other name
// an empty file. Removes every blank from the caller's `name` first. Creates the year folder when
// the year has changed since start-up; reports its own failures and leaves an older file of the
// same name whole.
void SaveDataLoggingFile(Station& station, std::string& name);
