// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

// The program folder a station (or kvx-ctl) is pointed at with --folder DIR, one per controller.
struct StationFolder {
  std::filesystem::path path;  // absolute, links followed, so one folder has one lock
  std::string name;  // the last name of DIR as given, which titles and the station id carry
};

// The folder DIR names. A relative DIR is taken from the current folder; a link to a folder is
// followed. A DIR that does not exist is refused rather than made: a mistyped name would start
// an empty station with default settings and scatter its files where nobody looks. So is one that
// is no folder. The reason goes to `refusal`.
std::optional<StationFolder> CheckStationFolder(std::string_view dir, std::string& refusal);
