// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "common/number_text.h"
#include "common/searched_decimal.h"

namespace {

std::string Text(char* (*path)(char*, double), double value) {
  char text[kNumberTextRoom];
  char* end = path(text, value);
  return end == nullptr ? "" : std::string(text, end);
}

// Both paths against the long search: the searched path always, the short decimal path whenever
// it answers, byte for byte with the searched one. False when a path strays.
::testing::AssertionResult PathsAgree(double value) {
  const Decimal expected = DecimalOf(SearchedScientificText(value));
  const std::string searched = Text(SearchedNumberText, value);
  if (DecimalOf(searched) != expected) {
    return ::testing::AssertionFailure()
           << "searched " << searched << " for " << SearchedScientificText(value);
  }
  const std::string quick = Text(ShortDecimalText, value);
  if (!quick.empty() && quick != searched) {
    return ::testing::AssertionFailure() << "short decimal " << quick << ", searched " << searched;
  }
  if (NumberText(value) != searched) {
    return ::testing::AssertionFailure() << "written " << NumberText(value);
  }
  return ::testing::AssertionSuccess();
}

}  // namespace

// Doubles where a quick path could stray: halfway cases, the ends of the short decimal range,
// digits beyond 15, powers of two (whose lower neighbour is nearer) and the ends of the doubles.
// Each value is tried with its sign turned and with its two neighbours.
TEST(NumberText, QuickPathsGiveTheSearchedText) {
  constexpr double kMin = std::numeric_limits<double>::min();
  constexpr double kMax = std::numeric_limits<double>::max();
  constexpr double kTiny = std::numeric_limits<double>::denorm_min();
  struct Case {
    double value;
    const char* text;
    bool short_decimal;
  } cases[] = {
      {0.125, "0.125", true},
      {2.5, "2.5", true},
      {0.0000005, "5E-07", false},
      {1e-5, "1E-05", false},
      {1e-4, "0.0001", true},
      {0.000125, "0.000125", true},
      {0.000123456, "0.000123456", false},
      {0.1 + 0.2, "0.3", false},
      {1.0 / 3, "0.333333333333333", false},
      {0.1234567, "0.1234567", false},
      {99999999.99, "99999999.99", true},
      {99999999.999999, "99999999.999999", true},
      {1e8, "100000000", false},
      {123456789012345, "123456789012345", false},
      {12345678.9012345, "12345678.9012345", false},
      {1000000000000005, "1E+15", false},
      {999999999999999, "999999999999999", false},
      {1e15, "1E+15", false},
      {9007199254740993.0, "9.00719925474099E+15", false},
      {0.5, "0.5", true},
      {1024, "1024", true},
      {0x1p52, "4.5035996273705E+15", false},
      {0x1p-20, "9.5367431640625E-07", false},
      {kMin, "2.2250738585072E-308", false},
      {kMin - kTiny, "2.2250738585072E-308", false},
      {kTiny, "5E-324", false},
      {1e-320, "1E-320", false},
      {kMax, "1.79769313486232E+308", false},
      {1e308, "1E+308", false},
      {1e-300, "1E-300", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text);
    EXPECT_EQ(!Text(ShortDecimalText, c.value).empty(), c.short_decimal) << c.text;
    for (double v : {c.value, -c.value, std::nextafter(c.value, 0.0),
                     std::nextafter(c.value, std::numeric_limits<double>::infinity())}) {
      if (std::isfinite(v)) {
        EXPECT_TRUE(PathsAgree(v)) << c.text << " as " << std::hexfloat << v;
      }
    }
  }
  EXPECT_EQ(NumberText(-0.0), "0");
  EXPECT_EQ(NumberText(std::numeric_limits<double>::quiet_NaN()), "0");
  EXPECT_EQ(NumberText(-std::numeric_limits<double>::infinity()), "0");
}

// Random doubles of every magnitude and random short decimals with their neighbours.
TEST(NumberText, QuickPathsGiveTheSearchedTextForRandomValues) {
  std::mt19937_64 random(25);
  constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6, 1e7};
  for (int i = 0; i < 100000; ++i) {
    const double any = std::bit_cast<double>(random());
    if (std::isfinite(any) && any != 0) {
      ASSERT_TRUE(PathsAgree(any)) << std::hexfloat << any;
    }
    const double decimal = static_cast<double>(random() % 100000000000000) / kPowers[random() % 8];
    if (decimal == 0) continue;
    for (double v : {decimal, std::nextafter(decimal, 0.0), std::nextafter(decimal, 1e300)}) {
      ASSERT_TRUE(PathsAgree(v)) << std::hexfloat << v;
    }
  }
}
