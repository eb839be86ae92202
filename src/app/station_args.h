// SPDX-License-Identifier: MIT
#pragma once

#include <string>

// The --folder DIR (or --folder=DIR) of the station's command line; Qt's own options pass by.
struct FolderArgument {
  bool given = false;
  std::string dir;
  std::string refusal;  // given without a folder, or twice
};

FolderArgument FindFolderArgument(int argc, char** argv);
