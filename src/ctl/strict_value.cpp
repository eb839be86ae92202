// SPDX-License-Identifier: MIT
#include "ctl/strict_value.h"

#include "common/number_text.h"

namespace {

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// Steps over digits from `i`; their count.
std::size_t SkipDigits(std::string_view text, std::size_t& i) {
  const std::size_t start = i;
  while (i < text.size() && IsDigit(text[i])) ++i;
  return i - start;
}

}  // namespace

bool IsStrictNumber(std::string_view text) {
  std::size_t i = 0;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  std::size_t digits = SkipDigits(text, i);
  if (i < text.size() && text[i] == '.') {
    ++i;
    digits += SkipDigits(text, i);
  }
  if (digits == 0) return false;
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    ++i;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
    if (SkipDigits(text, i) == 0) return false;
  }
  return i == text.size();
}

std::string ValueRefusal(Command command, std::string_view text) {
  const std::string shown = "\"" + std::string(text) + "\"";
  if (!IsStrictNumber(text)) return "VALUE must be one number, not " + shown;
  // A full scale's decimals are the digits written after its "."; an exponent would move them.
  if (command == Command::FV_SET && text.find_first_of("eE") != std::string_view::npos) {
    return "FV_SET takes its VALUE without an exponent, not " + shown;
  }
  // Decimals past the third have no code: the frame would carry every digit as a whole number.
  const std::size_t point = text.rfind('.');
  if (command == Command::FV_SET && point != std::string_view::npos && text.size() - point > 4) {
    return "FV_SET takes at most 3 decimals, not " + shown;
  }
  return "";
}

bool IsBelowZero(std::string_view text) {
  return text.starts_with('-') && TextToNumber(text) != 0;
}
