// SPDX-License-Identifier: MIT
#pragma once

#include <optional>
#include <string>

// The process's time zone set to a POSIX TZ text ("UTC0", "CET-1CEST,M3.5.0,M10.5.0/3") for the
// life of this, and put back after.
class ScopedTimeZone {
 public:
  explicit ScopedTimeZone(const char* tz);
  ~ScopedTimeZone();
  ScopedTimeZone(const ScopedTimeZone&) = delete;
  ScopedTimeZone& operator=(const ScopedTimeZone&) = delete;

 private:
  std::optional<std::string> saved_;
};
