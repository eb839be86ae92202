// SPDX-License-Identifier: MIT
#include "storage/station_folder.h"

#include <system_error>

namespace fs = std::filesystem;

// Checks the folder given on the command line and returns its real path with a short name, or
// nothing and a reason in `refusal`. The path follows links while the name comes from what was
// typed: "bay2" linking to "/data/a" gives path "/data/a" and name "bay2".
std::optional<StationFolder> CheckStationFolder(std::string_view dir, std::string& refusal) {
  if (dir.empty()) {
    refusal = "--folder needs the folder of the station";
    return std::nullopt;
  }
  std::error_code error;
  const fs::path given = fs::absolute(fs::path(dir), error).lexically_normal();
  const fs::file_status status = fs::status(given, error);
  if (!fs::exists(status)) {
    refusal = "the folder " + std::string(dir) + " does not exist; make it first (mkdir -p " +
              std::string(dir) + ") if a new station belongs there";
    return std::nullopt;
  }
  if (!fs::is_directory(status)) {
    refusal = std::string(dir) + " is not a folder";
    return std::nullopt;
  }
  StationFolder folder;
  folder.path = fs::canonical(given, error);
  if (error) {
    refusal = "cannot reach the folder " + std::string(dir) + ": " + error.message();
    return std::nullopt;
  }
  // "bay2/" and "." still name a folder.
  fs::path named = given;
  if (!named.has_filename()) named = named.parent_path();
  folder.name = named.filename().string();
  if (folder.name.empty()) folder.name = folder.path.filename().string();
  // The root folder has no last name in either form, so "/" is named by its whole path.
  if (folder.name.empty()) folder.name = folder.path.string();
  return folder;
}
