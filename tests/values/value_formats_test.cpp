// SPDX-License-Identifier: MIT
#include "values/value_formats.h"

#include <gtest/gtest.h>

#include <limits>

// Pins the exact text that the value formatters produce, each from a table of inputs and expected
// strings. The functions are called directly and share no state, so a failing row points at one
// formatter and, through the streamed input, at one case. The rows centre on the edges: halves,
// unknown codes, negative values and the largest 32-bit numbers.
TEST(FormatScaled, PictureChosenByScale) {
  struct Case {
    double value;
    // Scales 10, 100 and 1000 give one, two and three decimals; others, such as 5 or 0, give none
    // but keep the point.
    int16_t scale;
    const char* text;
  } cases[] = {
      {12.3456, 1, "12."},
      {12.3456, 10, "12.3"},
      {12.3456, 100, "12.35"},
      {12.3456, 1000, "12.346"},
      {12.3456, 5, "12."},
      {12.3456, 0, "12."},
      {0.2, 1, "0."},
      {0, 10, "0.0"},
      {0.05, 100, "0.05"},
      {1234.5, 100, "1234.50"},
      {99999.96, 10, "100000.0"},
      {9.9996, 1000, "10.000"},
      {0.999, 1, "1."},
      {-12.3456, 100, "-12.35"},
      {4294967295.0, 1, "4294967295."},
      {-0.2, 1, "-0."},
      // Halves as the decimal reads, away from zero, whatever the binary neighbour.
      {0.125, 100, "0.13"},
      {12.345, 100, "12.35"},
      {1.0005, 1000, "1.001"},
      {2.5, 1, "3."},
      {0.05, 10, "0.1"},
      {-2.5, 1, "-3."},
      {1.005, 100, "1.01"},
      {0.1 + 0.2, 10, "0.3"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FormatScaled(c.value, c.scale), c.text) << c.value << " scale " << c.scale;
  }
}

TEST(UnitLabel, KnownCodesOnly) {
  struct Case {
    int16_t code;
    const char* text;
  } cases[] = {{0, "[sccm]"}, {1, "[slpm]"}, {2, "[per]"}, {3, ""}, {-240, ""}, {255, ""}};
  for (const auto& c : cases) EXPECT_EQ(UnitLabel(c.code), c.text) << c.code;
}

TEST(FormatExponent, MantissaAndExponent) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0.000 e+0"},         {7.5, "7.500 e+0"},          {10, "10.000 e+0"},
      {10.5, "1.050 e+1"},      {100, "1.000 e+2"},          {99.9996, "10.000 e+1"},
      {123456789, "1.235 e+8"}, {4294967295.0, "4.295 e+9"}, {12345, "1.235 e+4"},
      {-500, "-500.000 e+0"},   {1e300, "1.000 e+300"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatExponent(c.value), c.text) << c.value;
}

// Infinity stays infinite however often it is divided, so only the cap ends the loop, and the
// exponent shows its count.
TEST(FormatExponent, StopsAfterAThousandDivisions) {
  EXPECT_EQ(FormatExponent(std::numeric_limits<double>::infinity()), "inf e+1000");
}

// Hours are not wrapped at a day: 360000 gives "100:00:00". A negative remainder keeps its sign,
// hence "0:00:-59".
TEST(FormatHMS, HoursMinutesSeconds) {
  struct Case {
    int32_t seconds;
    const char* text;
  } cases[] = {
      {0, "0:00:00"},      {59, "0:00:59"},       {60, "0:01:00"},   {3725, "1:02:05"},
      {86399, "23:59:59"}, {360000, "100:00:00"}, {-59, "0:00:-59"}, {2147483647, "596523:14:07"},
  };
  for (const auto& c : cases) EXPECT_EQ(FormatHMS(c.seconds), c.text) << c.seconds;
}
