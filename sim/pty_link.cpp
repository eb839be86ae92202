// SPDX-License-Identifier: MIT
#include "pty_link.h"

#include <fcntl.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <stdexcept>
#include <system_error>

namespace fs = std::filesystem;

namespace {

[[noreturn]] void ThrowErrno(const std::string& what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void CloseFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// The links kvx-sim makes point at a pseudo-terminal; an operator's COMN points at a real device.
bool IsSimulatorLink(const fs::path& link) {
  std::error_code error;
  return fs::read_symlink(link, error).string().starts_with("/dev/pts/") && !error;
}

// Swaps the link in by rename, so the station never sees the name missing or half made.
void PlaceLink(const fs::path& link, const std::string& target, bool replace) {
  std::error_code error;
  const auto status = fs::symlink_status(link, error);
  if (fs::is_directory(status)) throw LinkRefused(link.string() + " is a folder; not replacing it");
  if (fs::exists(status) && !replace && !(fs::is_symlink(status) && IsSimulatorLink(link)))
    throw LinkRefused(link.string() +
                      " exists and is no link kvx-sim made; --replace takes it over");
  const fs::path temporary = link.string() + ".kvx-sim-" + std::to_string(::getpid());
  fs::remove(temporary, error);
  fs::create_symlink(target, temporary);
  fs::rename(temporary, link);
}

}  // namespace

PtyLink OpenPtyLink(const fs::path& folder, int port, bool replace) {
  PtyLink pty;
  termios raw{};
  ::cfmakeraw(&raw);
  ::cfsetspeed(&raw, B9600);
  raw.c_cflag |= CLOCAL | CREAD;
  char name[256] = {};
  if (::openpty(&pty.master, &pty.slave, name, &raw, nullptr) != 0) ThrowErrno("openpty");
  pty.slave_path = name;
  try {
    if (::fcntl(pty.master, F_SETFL, ::fcntl(pty.master, F_GETFL) | O_NONBLOCK) != 0)
      ThrowErrno("fcntl");
    if (::fcntl(pty.master, F_SETFD, FD_CLOEXEC) != 0 ||
        ::fcntl(pty.slave, F_SETFD, FD_CLOEXEC) != 0)
      ThrowErrno("fcntl");
    pty.link = folder / ("COM" + std::to_string(port));
    PlaceLink(pty.link, pty.slave_path, replace);
  } catch (...) {
    CloseFd(pty.master);
    CloseFd(pty.slave);
    throw;
  }
  return pty;
}

void ClosePtyLink(PtyLink& pty) {
  CloseFd(pty.master);
  CloseFd(pty.slave);
  std::error_code error;
  if (!pty.link.empty() && fs::read_symlink(pty.link, error) == pty.slave_path)
    fs::remove(pty.link, error);
  // The terminal's number may be handed to someone else next; forget it.
  pty = PtyLink{};
}
