// SPDX-License-Identifier: MIT
#include "app/program_help.h"

#include <cstring>
#include <iostream>

bool PrintHelpIfAsked(int argc, char** argv, const char* help) {
  for (int i = 1; i < argc; ++i) {
    // Only the exact word counts, at any position; argv[0], the program's name, is skipped.
    if (std::strcmp(argv[i], "--help") == 0) {
      std::cout << help;
      return true;
    }
  }
  return false;
}
