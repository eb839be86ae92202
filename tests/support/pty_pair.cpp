// SPDX-License-Identifier: MIT
#include "support/pty_pair.h"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <system_error>

namespace {

// Opens a raw pseudo-terminal pair and moves bytes through its master side. The master is
// non-blocking, so Write and Read wait in poll and try again when the line is full or empty.
// Failures in setup and writing throw, while Read returns what it has.
[[noreturn]] void ThrowErrno(const char* what) {
  throw std::system_error(errno, std::generic_category(), what);
}

}  // namespace

PtyPair::PtyPair() {
  char name[256] = {};
  termios raw{};
  cfmakeraw(&raw);
  if (openpty(&master, &slave, name, &raw, nullptr) != 0) ThrowErrno("openpty");
  slave_path = name;
  if (fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK) != 0) {
    // The closes may change errno, so it is saved first. Both ends are closed here because the
    // destructor doesn't run when a constructor throws.
    const int error = errno;
    close(master);
    close(slave);
    throw std::system_error(error, std::generic_category(), "fcntl");
  }
}

PtyPair::~PtyPair() {
  CloseMaster();
  if (slave >= 0) close(slave);
}

void PtyPair::CloseMaster() {
  if (master >= 0) close(master);
  // Marks the master as closed, so the destructor after an explicit CloseMaster doesn't close the
  // descriptor twice.
  master = -1;
}

void PtyPair::Write(const std::vector<uint8_t>& bytes) const {
  size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = write(master, bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
    } else if (n < 0 && errno == EAGAIN) {
      pollfd entry{master, POLLOUT, 0};
      poll(&entry, 1, 100);
    } else if (n < 0 && errno != EINTR) {
      ThrowErrno("write to pty master");
    }
  }
}

std::vector<uint8_t> PtyPair::Read(size_t count, int timeout_ms) const {
  using Clock = std::chrono::steady_clock;
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
  std::vector<uint8_t> bytes;
  while (bytes.size() < count) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left < 0) break;
    pollfd entry{master, POLLIN, 0};
    // A timeout or an interrupted poll goes back to the deadline check, which ends the loop.
    if (poll(&entry, 1, static_cast<int>(left)) <= 0) continue;
    uint8_t chunk[4096];
    // Never takes more than is still wanted; later bytes stay for the next Read.
    const ssize_t n = read(master, chunk, std::min(sizeof chunk, count - bytes.size()));
    if (n > 0) {
      bytes.insert(bytes.end(), chunk, chunk + n);
    } else if (n == 0 || (errno != EAGAIN && errno != EINTR)) {
      break;
    }
  }
  return bytes;
}
