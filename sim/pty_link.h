#pragma once

#include <filesystem>
#include <string>

// A raw pseudo-terminal whose slave is linked as folder/COMN, where the station looks for port N.
struct PtyLink {
  int master = -1;
  // Held open so the master never reads a hang-up while the station has the port closed.
  int slave = -1;
  std::string slave_path;
  std::filesystem::path link;
};

// Opens the pseudo-terminal (master non-blocking) and makes the link, replacing a stale link but
// never a file. Throws std::system_error or std::runtime_error.
PtyLink OpenPtyLink(const std::filesystem::path& folder, int port);
// Closes both ends, as a pulled cable would, and removes the link if it still points here.
void ClosePtyLink(PtyLink& link);
