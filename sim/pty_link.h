// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <stdexcept>
#include <string>

// A raw pseudo-terminal whose slave is linked as folder/COMN, where the station looks for port N.
struct PtyLink {
  int master = -1;
  // Held open so the master never reads a hang-up while the station has the port closed.
  int slave = -1;
  std::string slave_path;
  std::filesystem::path link;
};

// Something an operator made stands where the link goes: a link to a real device, a file.
struct LinkRefused : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// Opens the pseudo-terminal (master non-blocking) and makes the link. A link to a pseudo-terminal
// (one kvx-sim left behind) is replaced; anything else standing there is refused with LinkRefused
// unless `replace` is set, and a folder always. Throws std::system_error or std::runtime_error.
PtyLink OpenPtyLink(const std::filesystem::path& folder, int port, bool replace);
// Closes both ends, as a pulled cable would, and removes the link if it still points here.
void ClosePtyLink(PtyLink& link);
