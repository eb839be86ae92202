// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <filesystem>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "historian/spool_records.h"

// A place in the spool: a segment file and a byte in it.
struct SpoolPosition {
  uint64_t segment = 1;
  uint64_t offset = 0;
  friend auto operator<=>(const SpoolPosition&, const SpoolPosition&) = default;
};

// The historian's spool: every message the broker delivers is appended here before its callback
// returns, and the database writer reads it back from the last committed place, so neither a
// killed historian nor a database away for hours loses a message. Segment files of up to
// kSegmentBytes are named by their number; "committed" names the place up to which the database
// holds everything, and segments before it are removed. One thread appends, another reads and
// commits.
class Spool {
 public:
  static constexpr uint64_t kSegmentBytes = 64 << 20;

  // Opens the spool in `folder` (made when missing), which no other process may have open, and
  // cuts a record a crash left half written. Raises std::runtime_error naming the folder and what
  // failed.
  explicit Spool(std::filesystem::path folder);
  ~Spool();
  Spool(const Spool&) = delete;
  Spool& operator=(const Spool&) = delete;

  // Appends one message; raises std::runtime_error when it cannot be written whole. On a full disk
  // a segment the database holds whole is removed first to make room.
  void Append(int64_t received, std::string_view topic, std::string_view payload);
  // Flushes what was appended to the disk, for a power cut; a killed process loses nothing
  // appended even without it.
  void Sync();

  SpoolPosition Committed() const;
  // Up to `most` whole records after `from`, which moves past them. Damage found in a segment (a
  // record that fails its check) is counted in `damaged` and the rest of that segment passed over.
  std::vector<SpooledMessage> Read(SpoolPosition& from, std::size_t most, std::size_t& damaged);
  // Everything up to `upto` is in the database: the segments before it go. Why the place could
  // not be saved on disk, empty when it was.
  std::string Commit(SpoolPosition upto);

 private:
  std::filesystem::path SegmentPath(uint64_t segment) const;
  void OpenForAppend(uint64_t segment, bool cut_tail);
  // Under mutex_: false, with errno, when the disk takes less than the whole record.
  bool WriteRecord(const std::string& record);
  void Roll();
  uint64_t SegmentEnd(uint64_t segment) const;

  std::filesystem::path folder_;
  mutable std::mutex mutex_;
  int lock_ = -1;         // held while the spool is open, so one process has it
  int fd_ = -1;           // the segment appended to
  uint64_t segment_ = 1;  // its number
  uint64_t written_ = 0;  // its length
  SpoolPosition committed_;
  bool dirty_ = false;
  std::string buffer_;  // reads
};
