// SPDX-License-Identifier: MIT
#pragma once
// The number text rule followed the long way, to hold the station's quicker paths to it: every
// precision from the first, each text read back, and the decimal a text stands for.
#include <charconv>
#include <string>
#include <string_view>

// A decimal as sign, significant digits (no leading or trailing zeros) and the power of ten of
// the place before its first digit: 0.DIGITS × 10^exponent.
struct Decimal {
  bool negative = false;
  std::string digits;
  int exponent = 0;
  bool operator==(const Decimal&) const = default;
};

// The decimal of a number text in either form ("-0.0125", "1.5E+20", "1.5e+20").
inline Decimal DecimalOf(std::string_view text) {
  Decimal decimal;
  decimal.negative = text.starts_with('-');
  std::string all;
  int point = -1;
  int exponent = 0;
  for (std::size_t i = decimal.negative ? 1 : 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '.') {
      point = static_cast<int>(all.size());
    } else if (c == 'e' || c == 'E') {
      std::size_t first = i + 1 + (text[i + 1] == '+');
      std::from_chars(text.data() + first, text.data() + text.size(), exponent);
      break;
    } else {
      all += c;
    }
  }
  if (point < 0) point = static_cast<int>(all.size());
  std::size_t lead = all.find_first_not_of('0');
  if (lead == std::string::npos) return {};
  std::size_t trail = all.find_last_not_of('0');
  decimal.digits = all.substr(lead, trail + 1 - lead);
  decimal.exponent = exponent + point - static_cast<int>(lead);
  return decimal;
}

// The shortest scientific text with at most 15 significant digits that reads back to `value`,
// searched from one digit up; the 15-digit text when none reads back.
inline std::string SearchedScientificText(double value) {
  char text[64];
  char* end = text;
  for (int precision = 0; precision < 15; ++precision) {
    end = std::to_chars(text, text + sizeof text, value, std::chars_format::scientific, precision)
              .ptr;
    double back = 0.0;
    std::from_chars(text, end, back);
    if (back == value) break;
  }
  return std::string(text, end);
}
