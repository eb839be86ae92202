// SPDX-License-Identifier: MIT
#include "app/station_args.h"

#include <string_view>

// Scans the arguments after the program name, skipping unrelated ones, and stops at the first
// refusal; given and dir may already be set then, so refusal has to be checked first.
FolderArgument FindFolderArgument(int argc, char** argv) {
  constexpr std::string_view kOption = "--folder";
  FolderArgument found;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    std::string_view dir;
    if (arg == kOption) {
      if (i + 1 == argc) {
        found.refusal = "--folder needs the folder of the station";
        return found;
      }
      // Advancing i consumes the folder, so the loop never reads it as an option.
      dir = argv[++i];
    } else if (arg.starts_with(kOption) && arg[kOption.size()] == '=') {
      dir = arg.substr(kOption.size() + 1);
    } else {
      continue;
    }
    if (found.given) {
      found.refusal = "--folder is given twice; one station runs one folder";
      return found;
    }
    found.given = true;
    found.dir = dir;
  }
  return found;
}
