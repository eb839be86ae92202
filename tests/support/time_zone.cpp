// SPDX-License-Identifier: MIT
#include "support/time_zone.h"

#include <cstdlib>
#include <ctime>

namespace {

// Swaps the process-wide TZ variable and puts it back on destruction; tzset makes the C library
// take up each change.
void SetTimeZone(const char* tz) {
#ifdef _WIN32
  _putenv_s("TZ", tz ? tz : "");
  _tzset();
#else
  if (tz) {
    setenv("TZ", tz, 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
#endif
}

}  // namespace

ScopedTimeZone::ScopedTimeZone(const char* tz) {
  // Copied, since changing TZ may invalidate getenv's pointer.
  if (const char* now = std::getenv("TZ")) saved_ = now;
  SetTimeZone(tz);
}

ScopedTimeZone::~ScopedTimeZone() {
  SetTimeZone(saved_ ? saved_->c_str() : nullptr);
}
