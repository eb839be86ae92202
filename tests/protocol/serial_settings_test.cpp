// SPDX-License-Identifier: MIT
#include "protocol/serial_settings.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the port settings text in both directions: well-formed texts must give the exact four
// values, malformed ones must throw a RunTimeError, and the text built from a baud rate must parse
// back to that rate. The tests walk tables and stream the input into the failure message, so a
// failing row names itself.
TEST(SerialSettings, ReadsEveryWellFormedText) {
  using P = SerialParity;
  using S = SerialStopBits;
  // Besides both letter cases, the rows cover blanks around fields, no leading blank, and
  // 2147483647, the largest signed 32-bit value.
  const struct {
    std::string text;
    SerialSettings want;
  } cases[] = {
      {" 9600,n,8,1", {9600, P::kNone, 8, S::kOne}},
      {"9600,n,8,1", {9600, P::kNone, 8, S::kOne}},
      {" 115200,N,8,1", {115200, P::kNone, 8, S::kOne}},
      {" 19200,e,7,2", {19200, P::kEven, 7, S::kTwo}},
      {" 300,O,5,1.5", {300, P::kOdd, 5, S::kOneAndHalf}},
      {" 1200,m,6,1", {1200, P::kMark, 6, S::kOne}},
      {" 2400,S,8,2", {2400, P::kSpace, 8, S::kTwo}},
      {"  38400 , n , 8 , 1 ", {38400, P::kNone, 8, S::kOne}},
      {" 2147483647,n,8,1", {2147483647, P::kNone, 8, S::kOne}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ParseSerialSettings(c.text), c.want) << c.text;
  }
}

TEST(SerialSettings, RejectsMalformedTextWith380) {
  const std::string cases[] = {
      "",
      " ",
      " 9600",
      " 9600,n,8",
      " 9600,n,8,1,",
      " 9600,n,8,1,x",
      ",n,8,1",
      " 0,n,8,1",
      " -9600,n,8,1",
      " +9600,n,8,1",
      " 96a0,n,8,1",
      " 9600.5,n,8,1",
      " 2147483648,n,8,1",
      " 99999999999999999999,n,8,1",
      " 9600,,8,1",
      " 9600,x,8,1",
      " 9600,no,8,1",
      " 9600,n,4,1",
      " 9600,n,9,1",
      " 9600,n,08x,1",
      " 9600,n,8,0",
      " 9600,n,8,3",
      " 9600,n,8,1.0",
      " 9 600,n,8,1",
      " 9600;n;8;1",
  };
  for (const auto& text : cases) {
    // Reaching the line after the call means nothing was thrown; ADD_FAILURE reports that and lets
    // the remaining texts run.
    try {
      ParseSerialSettings(text);
      ADD_FAILURE() << "accepted \"" << text << "\"";
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, 380) << text;
      EXPECT_EQ(error.description, "Invalid property value") << text;
    }
  }
}

// The text the station opens its port with reads back as the settings it stands for.
TEST(SerialSettingsText, LeadingSignPositionThenNoParityEightOne) {
  // A blank stands where a minus sign would, so 9600 gets one and -5 does not. The rates 0 and -5
  // are formatted too, though the parser refuses 0 and negative rates.
  const struct {
    double baud;
    const char* text;
  } cases[] = {{9600, " 9600,n,8,1"}, {115200, " 115200,n,8,1"}, {-5, "-5,n,8,1"}, {0, " 0,n,8,1"}};
  for (const auto& c : cases) EXPECT_EQ(SerialSettingsText(c.baud), c.text) << c.baud;
  EXPECT_EQ(ParseSerialSettings(SerialSettingsText(19200)).baud, 19200);
}

}  // namespace
