// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>

#include "common/number_text.h"

// Decimals of up to 14 digits, as readings and typed values are: the text is the digits themselves,
// built here from the integer and the count of decimal places.
TEST(NumberText, ShortDecimalsAreWrittenAsTheirDigits) {
  std::mt19937_64 random(7);
  constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  for (int i = 0; i < 200000; ++i) {
    int places = static_cast<int>(random() % 8);
    uint64_t limit = 1;
    for (int d = 1 + static_cast<int>(random() % 14); d > 0; --d) limit *= 10;
    uint64_t digits = random() % limit;
    double value = static_cast<double>(digits) / kPowers[places];
    if (value < 1e-4) continue;  // exponent form
    std::string text = std::to_string(digits);
    if (places > 0) {
      if (text.size() <= static_cast<std::size_t>(places)) {
        text.insert(0, places + 1 - text.size(), '0');
      }
      text.insert(text.size() - places, ".");
      while (text.back() == '0') text.pop_back();
      if (text.back() == '.') text.pop_back();
    }
    bool negative = random() % 2 == 1;
    ASSERT_EQ(NumberText(negative ? -value : value), (negative ? "-" : "") + text)
        << digits << " / 10^" << places;
  }
}
