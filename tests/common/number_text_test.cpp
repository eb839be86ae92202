// SPDX-License-Identifier: MIT
#include "common/number_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "common/messages.h"
#include "common/run_time_error.h"

// Blanks are dropped even inside a number, so "1 2" gives 12 and "- 4" gives -4. Reading ends
// where the text stops fitting: "1.2.3" gives 1.2, and the unfinished exponent of "2e+" is left
// out. A "d" works as an exponent sign too.
TEST(TextToNumber, ReadsThePrefixThatFitsAndIgnoresBlanks) {
  struct Case {
    const char* text;
    double value;
  } cases[] = {
      {"", 0},          {"abc", 0},     {"12.5", 12.5}, {"  12.5kg", 12.5}, {"1 2", 12},
      {"-3.25", -3.25}, {"+7", 7},      {"1.2.3", 1.2}, {".5", 0.5},        {"5.", 5},
      {"1e3", 1000},    {"1E-2", 0.01}, {"2e", 2},      {"2e+", 2},         {"3e2x", 300},
      {"-", 0},         {".", 0},       {"1,5", 1},     {"12.5 %", 12.5},   {"1d2", 100},
      {"1e-999", 0},    {"0.25", 0.25}, {"\t4", 4},     {"- 4", -4},
  };
  for (const auto& c : cases) {
    EXPECT_DOUBLE_EQ(TextToNumber(c.text), c.value) << c.text;
  }
}

TEST(TextToNumber, HugeMagnitudeIsOverflow) {
  try {
    TextToNumber("1e999");
    // Reached only when nothing was thrown. The other end of the range is no error: "1e-999" in
    // the table above reads as 0.
    FAIL();
  } catch (const RunTimeError& e) {
    EXPECT_EQ(e.number, 6);
    EXPECT_EQ(e.description, "Overflow");
  }
}

TEST(Rounding, HalvesGoToEvenAndRangesAreChecked) {
  EXPECT_EQ(RoundHalfEven(2.5), 2);
  EXPECT_EQ(RoundHalfEven(3.5), 4);
  EXPECT_EQ(RoundHalfEven(-2.5), -2);
  EXPECT_EQ(RoundHalfEven(0.5), 0);
  // Rounding comes before the range check: 255.4 becomes 255 and fits. In the same way 32766.5
  // goes to the even 32766.
  EXPECT_EQ(ToByte(255.4), 255);
  EXPECT_EQ(ToInt16(-32768), -32768);
  EXPECT_EQ(ToInt16(32766.5), 32766);
}

TEST(Rounding, OutOfRangeRaisesOverflow) {
  // True only for a RunTimeError with number 6; a normal return or another number gives false.
  auto overflows = [](auto f) {
    try {
      f();
    } catch (const RunTimeError& e) {
      return e.number == 6;
    }
    return false;
  };
  // The half goes to the even 256, one too many for a byte. Below zero, -0.6 rounds to -1 and
  // fails, while -0.5 rounds to 0 and passes.
  EXPECT_TRUE(overflows([] { ToByte(255.5); }));
  EXPECT_TRUE(overflows([] { ToByte(-0.6); }));
  EXPECT_TRUE(overflows([] { ToInt16(32768); }));
  EXPECT_TRUE(overflows([] { ToInt32(2147483648.0); }));
  EXPECT_TRUE(overflows([] { ToInt32(std::numeric_limits<double>::quiet_NaN()); }));
  EXPECT_FALSE(overflows([] { ToByte(-0.5); }));
}

TEST(StrictConversion, AcceptsOnlyAWholeNumberWithBlanksAround) {
  struct Case {
    const char* text;
    int value;  // 0 with error set means the conversion must fail
    int error;
  } cases[] = {
      {"12", 12, 0},   {" 12 ", 12, 0},  {"1.5", 2, 0},         {"2.5", 2, 0},
      {"-3", -3, 0},   {"1e3", 1000, 0}, {"", 0, 13},           {"  ", 0, 13},
      {"abc", 0, 13},  {"12abc", 0, 13}, {"100=2", 0, 13},      {"1 2", 0, 13},
      {"32768", 0, 6}, {"-32769", 0, 6}, {"-32768", -32768, 0}, {".", 0, 13},
  };
  for (const auto& c : cases) {
    // A conversion that returns must belong to a row with error 0, and one that throws must carry
    // the row's number: 13 for text that is no number, 6 for a number outside 16 bits.
    try {
      EXPECT_EQ(StrictToInt16(c.text), c.value) << c.text;
      EXPECT_EQ(c.error, 0) << c.text;
    } catch (const RunTimeError& e) {
      EXPECT_EQ(e.number, c.error) << c.text;
    }
  }
  EXPECT_EQ(StrictToInt32(" 115200 "), 115200);
}

TEST(NumberText, ShortestFormThatReadsBack) {
  struct Case {
    double value;
    const char* text;
  } cases[] = {
      {0, "0"},
      {9600, "9600"},
      {-5, "-5"},
      {12.5, "12.5"},
      {0.1, "0.1"},
      {1.0 / 3, "0.333333333333333"},
      {123456789012345, "123456789012345"},
      {1e15, "1E+15"},
      {1.5e20, "1.5E+20"},
      {0.0001, "0.0001"},
      {0.00001, "1E-05"},
      {-2.5e-7, "-2.5E-07"},
      {1e100, "1E+100"},
      {100.25, "100.25"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(NumberText(c.value), c.text);
  }
  // These must read back exactly. A third is not among them, since its 15 digits read back as a
  // different double.
  for (double v : {12.5, 0.1, 1e15, 1.5e20, 1e-5, -2.5e-7, 3.14159}) {
    EXPECT_EQ(TextToNumber(NumberText(v)), v) << NumberText(v);
  }
}

TEST(Messages, ErrorAndPortClosedForms) {
  EXPECT_EQ(ErrMessage("CTRL_SV_SET", OverflowError()), "CTRL_SV_SET [ERR:6] \r\nOverflow");
  EXPECT_EQ(PortClosedMessage("CTRL_SAFE_ON"), "[CTRL_SAFE_ON] Port Closed");
}
