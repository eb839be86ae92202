// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// A pseudo-terminal in raw mode. The master side plays the far end of the line (a controller, a
// test); the slave path is what a serial port opens, usually through a "COMn" link. The slave stays
// open here as well, so the master keeps working while no port has the slave open. Closing the
// master hangs the slave up, like a pulled cable.
struct PtyPair {
  PtyPair();  // throws std::system_error
  ~PtyPair();
  PtyPair(const PtyPair&) = delete;
  PtyPair& operator=(const PtyPair&) = delete;

  // Writes every byte to the master; throws std::system_error.
  void Write(const std::vector<uint8_t>& bytes) const;
  // Reads from the master until `count` bytes came or `timeout_ms` passed; returns what came.
  std::vector<uint8_t> Read(size_t count, int timeout_ms) const;
  void CloseMaster();

  int master = -1;
  int slave = -1;
  std::string slave_path;
};
