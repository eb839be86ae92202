// SPDX-License-Identifier: MIT
#include "common/run_time_error.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>

namespace {

// An error nobody trapped still says what it is where it lands (a test body, a thread's edge):
// GoogleTest and callers print a std::exception's what().
TEST(RunTimeError, IsAStdExceptionThatSaysItsNumberAndDescription) {
  const struct {
    RunTimeError error;
    const char* what;
  } cases[] = {
      {OverflowError(), "[ERR:6] Overflow"},
      {RunTimeError{8005, "Port already open\r\n/dev/pts/3 (port 4) is busy"},
       "[ERR:8005] Port already open\r\n/dev/pts/3 (port 4) is busy"},
  };
  for (const auto& c : cases) {
    try {
      throw c.error;
    } catch (const std::exception& caught) {
      EXPECT_EQ(std::string(caught.what()), c.what);
    }
  }
}

}  // namespace
