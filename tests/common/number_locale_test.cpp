// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <string>

#include "common/number_text.h"
#include "station/logging_buffer.h"
#include "storage/data_logging_file.h"
#include "support/temp_folder.h"
#include "values/value_formats.h"

namespace {

// The C locale switched to one with a decimal comma, as the toolkit does at start for an operator
// whose desktop speaks German; back to the previous one at the end. A machine that has none
// installed (a bare Debian has only C) gets one built into a folder of the test's own, so the
// check runs everywhere glibc's locale sources are.
struct CommaLocale {
  CommaLocale() : before(std::setlocale(LC_ALL, nullptr)) {
    if (Take()) return;
#ifndef _WIN32
    const std::string command =
        "localedef -i de_DE -f UTF-8 '" + built.path.string() + "/de_DE.UTF-8' >/dev/null 2>&1";
    if (std::system(command.c_str()) == 0) {
      setenv("LOCPATH", built.path.c_str(), 1);
      if (Take()) return;
      unsetenv("LOCPATH");
    }
#endif
    std::setlocale(LC_ALL, before.c_str());
  }
  ~CommaLocale() {
    std::setlocale(LC_ALL, before.c_str());
#ifndef _WIN32
    unsetenv("LOCPATH");
#endif
  }

  bool Take() {
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "de_DE", "German_Germany.1252"}) {
      if (std::setlocale(LC_ALL, name) && *std::localeconv()->decimal_point == ',') {
        active = true;
        return true;
      }
    }
    return false;
  }

  std::string before;
  TempFolder built;
  bool active = false;
};

// Settings, program and logging files move between PCs of any language: their numbers, and the
// numbers typed in, use "." whatever the locale.
TEST(NumberLocale, NumbersKeepTheirPointUnderADecimalCommaLocale) {
  CommaLocale locale;
  if (!locale.active) GTEST_SKIP() << "no locale with a decimal comma is installed";
  EXPECT_EQ(NumberText(12.5), "12.5");
  EXPECT_EQ(NumberText(1e-5), "1E-05");
  EXPECT_DOUBLE_EQ(TextToNumber("12.5"), 12.5);
  EXPECT_DOUBLE_EQ(TextToNumber("12,5"), 12);
  EXPECT_DOUBLE_EQ(StrictToNumber("0.25"), 0.25);
  EXPECT_EQ(FormatScaled(12.5, 10), "12.5");
  EXPECT_EQ(FormatExponent(12345), "1.235 e+4");

  LoggingBuffer log;
  log.PvSamples[0][0] = 9.87;
  log.SvSamples[0][0] = 10;
  EXPECT_EQ(DataLoggingRow(log, "CH1", 0), "0,0:00:00,10,9.87\r\n");
}

}  // namespace
