// SPDX-License-Identifier: MIT
#include "values/edit_limits.h"

#include <gtest/gtest.h>

// Checks two functions that cut typed numbers down to a limit: nullopt means the typed text may
// stay, a string is the text that replaces it. The set value gets its limit as text from the
// caller, while the full scale is held to 5000 without being given a limit.
TEST(EditLimits, TypedValuesAboveTheirLimitAreReplaced) {
  struct Case {
    const char* typed;
    const char* full_scale;
    std::optional<std::string> sv_result;
  } sv_cases[] = {
      {"50", "100.0", std::nullopt},
      {"100", "100.0", std::nullopt},
      {"100.1", "100.0", "100.0"},
      {"abc", "100.0", std::nullopt},  // no number reads as 0
      {"150kg", "100.0", "100.0"},
      {"1e999", "100.0", "100.0"},  // beyond a double: over any limit
      {"5", "", ""},                // no full scale shown reads as 0
  };
  for (const auto& c : sv_cases) {
    EXPECT_EQ(LimitSetValueText(c.typed, c.full_scale), c.sv_result) << c.typed;
  }

  struct FsCase {
    const char* typed;
    std::optional<std::string> result;
  } fs_cases[] = {
      {"6000", "5000."},  {"5000", std::nullopt},  {"5000.01", "5000."},
      {"", std::nullopt}, {"-7000", std::nullopt}, {"1e400", "5000."},
  };
  // The limit itself passes: "5000" stays, "5000.01" becomes "5000.", and there is no lower bound,
  // so "-7000" stays as well.
  for (const auto& c : fs_cases) {
    EXPECT_EQ(LimitFullScaleText(c.typed), c.result) << c.typed;
  }
}
