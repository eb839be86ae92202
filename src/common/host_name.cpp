// SPDX-License-Identifier: MIT
#include "common/host_name.h"

#ifdef _WIN32
#include <cstdlib>
#else
#include <unistd.h>
#endif

// Reads the name from the COMPUTERNAME variable on Windows and through gethostname elsewhere.
std::string LocalHostName() {
#ifdef _WIN32
  const char* name = std::getenv("COMPUTERNAME");
  return name ? name : "";
#else
  char name[256] = {};
  // The last byte is held back and stays zero, so a cut name still ends.
  return gethostname(name, sizeof name - 1) == 0 ? name : "";
#endif
}
