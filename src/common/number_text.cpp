// SPDX-License-Identifier: MIT
#include "common/number_text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <limits>

#include "common/run_time_error.h"

namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n';
}
bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

// The longest prefix of `text` that forms a number, written for from_chars (no '+', exponent 'e').
// `digits` counts the mantissa digits read; `rest` is where reading stopped.
struct Scan {
  std::string number;
  int digits = 0;
  std::size_t rest = 0;
};

Scan ScanNumber(std::string_view text, bool skip_inner_blanks) {
  Scan scan;
  std::size_t i = 0;
  auto skip = [&] {
    while (skip_inner_blanks && i < text.size() && IsBlank(text[i])) ++i;
  };
  auto peek = [&]() -> char { return i < text.size() ? text[i] : '\0'; };
  skip();
  if (peek() == '+' || peek() == '-') {
    if (peek() == '-') scan.number += '-';
    ++i;
    skip();
  }
  bool point = false;
  for (skip(); IsDigit(peek()) || (peek() == '.' && !point); skip()) {
    if (peek() == '.') {
      point = true;
    } else {
      ++scan.digits;
    }
    scan.number += peek();
    ++i;
  }
  scan.rest = i;
  if (scan.digits == 0) return scan;
  char e = peek();
  if (e == 'e' || e == 'E' || e == 'd' || e == 'D') {
    std::size_t save = i;
    std::string exponent = "e";
    ++i;
    skip();
    if (peek() == '+' || peek() == '-') {
      if (peek() == '-') exponent += '-';
      ++i;
      skip();
    }
    bool any = false;
    for (; IsDigit(peek()); skip()) {
      exponent += peek();
      any = true;
      ++i;
    }
    if (any) {
      scan.number += exponent;
      scan.rest = i;
    } else {
      i = save;
    }
  }
  return scan;
}

double Convert(const Scan& scan) {
  if (scan.digits == 0) return 0.0;
  double value = 0.0;
  auto [ptr, ec] =
      std::from_chars(scan.number.data(), scan.number.data() + scan.number.size(), value);
  (void)ptr;
  if (ec == std::errc::result_out_of_range) {
    // Either far too large or so small that it is 0; a negative exponent tells which.
    auto e = scan.number.find('e');
    bool tiny = e != std::string::npos && scan.number.compare(e, 2, "e-") == 0;
    if (tiny) return 0.0;
    throw OverflowError();
  }
  return value;
}

template <typename Int>
Int RoundTo(double value) {
  double r = RoundHalfEven(value);
  if (!(r >= std::numeric_limits<Int>::min() && r <= std::numeric_limits<Int>::max())) {
    throw OverflowError();
  }
  return static_cast<Int>(r);
}

double StrictNumber(std::string_view text) {
  std::size_t first = 0, last = text.size();
  while (first < last && IsBlank(text[first])) ++first;
  while (last > first && IsBlank(text[last - 1])) --last;
  std::string_view body = text.substr(first, last - first);
  Scan scan = ScanNumber(body, false);
  if (scan.digits == 0 || scan.rest != body.size()) throw TypeMismatchError();
  return Convert(scan);
}

// Most values written to files are short decimals (readings at the channel's resolution, typed set
// values); they are found directly instead of by the search below. A decimal with at most 14
// significant digits that reads back to the value is the only such decimal, so this gives the same
// text as the search.
char* ShortDecimalText(double value, char* out) {
  static constexpr double kPowers[] = {1, 10, 100, 1e3, 1e4, 1e5, 1e6};
  double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e8)) return nullptr;
  for (int k = 0; k < static_cast<int>(std::size(kPowers)); ++k) {
    double scaled = magnitude * kPowers[k];
    auto whole = static_cast<int64_t>(scaled);  // below 1e14: exact when scaled is whole
    if (static_cast<double>(whole) != scaled || scaled / kPowers[k] != magnitude) continue;
    for (; k > 0 && whole % 10 == 0; --k) whole /= 10;
    if (value < 0) *out++ = '-';
    char* digits = out;
    char* end = std::to_chars(digits, digits + 24, whole).ptr;
    int length = static_cast<int>(end - digits);
    if (k == 0) return end;
    if (length <= k) {
      // "0." and leading zeros before the digits.
      int shift = k - length + 2;
      for (char* p = end - 1; p >= digits; --p) p[shift] = *p;
      digits[0] = '0';
      digits[1] = '.';
      for (int i = 2; i < shift; ++i) digits[i] = '0';
      return end + shift;
    }
    for (char* p = end - 1; p >= end - k; --p) p[1] = *p;
    end[-k] = '.';
    return end + 1;
  }
  return nullptr;
}

}  // namespace

double TextToNumber(std::string_view text) {
  return Convert(ScanNumber(text, true));
}

double RoundHalfEven(double value) {
  return std::nearbyint(value);
}

uint8_t ToByte(double value) {
  return RoundTo<uint8_t>(value);
}
int16_t ToInt16(double value) {
  return RoundTo<int16_t>(value);
}
int32_t ToInt32(double value) {
  return RoundTo<int32_t>(value);
}

int16_t StrictToInt16(std::string_view text) {
  return ToInt16(StrictNumber(text));
}
int32_t StrictToInt32(std::string_view text) {
  return ToInt32(StrictNumber(text));
}
double StrictToNumber(std::string_view text) {
  return StrictNumber(text);
}

std::string NumberText(double value) {
  if (value == 0.0 || !std::isfinite(value)) return "0";
  if (char text[32]; char* end = ShortDecimalText(value, text)) return std::string(text, end);
  // Shortest scientific form with at most 15 significant digits that reads back to the value.
  char buf[64];
  char* end = buf;
  for (int precision = 0; precision < 15; ++precision) {
    end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision).ptr;
    double back = 0.0;
    std::from_chars(buf, end, back);
    if (back == value) break;
  }
  std::string_view sci(buf, end - buf);
  bool negative = sci.front() == '-';
  if (negative) sci.remove_prefix(1);
  auto e = sci.find('e');
  int exponent = 0;
  std::from_chars(sci.data() + e + 1 + (sci[e + 1] == '+'), sci.data() + sci.size(), exponent);
  std::string digits;
  for (char c : sci.substr(0, e)) {
    if (IsDigit(c)) digits += c;
  }
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string text = negative ? "-" : "";
  if (exponent >= 15 || exponent < -4) {
    text += digits.substr(0, 1);
    if (digits.size() > 1) text += "." + digits.substr(1);
    text += exponent < 0 ? "E-" : "E+";
    int magnitude = std::abs(exponent);
    if (magnitude < 10) text += '0';
    text += std::to_string(magnitude);
  } else if (exponent < 0) {
    text += "0." + std::string(-exponent - 1, '0') + digits;
  } else {
    std::size_t whole = exponent + 1;
    if (digits.size() <= whole) {
      text += digits + std::string(whole - digits.size(), '0');
    } else {
      text += digits.substr(0, whole) + "." + digits.substr(whole);
    }
  }
  return text;
}
