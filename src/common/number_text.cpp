// SPDX-License-Identifier: MIT
#include "common/number_text.h"

#include <algorithm>
#include <array>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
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

// "00" to "99".
constexpr std::array<char, 200> kDigitPairs = [] {
  std::array<char, 200> pairs{};
  for (int i = 0; i < 100; ++i) {
    pairs[2 * i] = static_cast<char>('0' + i / 10);
    pairs[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return pairs;
}();

// Characters stored as a word land in memory lowest byte first.
static_assert(std::endian::native == std::endian::little);

// The two digits of `pair` (below 100) as characters, the first in the lower byte.
uint64_t DigitPair(uint32_t pair) {
  uint16_t digits = 0;
  std::memcpy(&digits, &kDigitPairs[2 * pair], 2);
  return digits;
}

// Eight '0' characters.
constexpr uint64_t kZeros = 0x3030303030303030;

void StoreWord(char* out, uint64_t characters) {
  std::memcpy(out, &characters, sizeof characters);
}

// Whether millionths / 10^6 reads back to `magnitude`, a double between 1e-4 and 1e8 within one
// millionth of it, found without a division. With magnitude = m * 2^-s, both are scaled by
// 2^s / 64 to whole numbers: the decimal reads back when it lies within half a step of the double
// (10^6 / 128 = 7812.5 scaled), or a quarter step below a power of two, whose lower neighbour is
// nearer. Neither bound is ever met exactly. The difference stays below 2^63, so 64 bits that
// wrap give it exactly.
bool ReadsBack(uint64_t millionths, double magnitude) {
  constexpr uint64_t kFraction = (uint64_t{1} << 52) - 1;
  const auto bits = std::bit_cast<uint64_t>(magnitude);
  const int shift = 1069 - static_cast<int>(bits >> 52);  // s - 6: 20 to 60 in this range
  const uint64_t mantissa = (bits & kFraction) | (kFraction + 1);
  const auto difference = static_cast<int64_t>((millionths << shift) - mantissa * 15625);
  const int64_t below = (bits & kFraction) == 0 ? 3906 : 7812;
  return difference <= 7812 && difference >= -below;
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

char* ShortDecimalText(char* out, double value) {
  double magnitude = std::fabs(value);
  if (!(magnitude >= 1e-4 && magnitude < 1e8)) return nullptr;
  // A decimal of at most six places lies within a fiftieth of a millionth of its double, so the
  // nearest whole count of millionths is that decimal (the addition is exact below 2^52). When
  // it reads back to the value it is the value's only decimal of at most 14 digits, so the search
  // would find it too.
  const auto millionths = static_cast<uint64_t>(static_cast<int64_t>(magnitude * 1e6 + 0.5));
  if (!ReadsBack(millionths, magnitude)) return nullptr;
  // Written in whole words, with lengths read from them rather than branched on: how many digits
  // and trailing zeros a value has varies from value to value.
  *out = '-';
  out += value < 0;
  const auto whole = static_cast<uint32_t>(millionths / 1000000);
  const uint64_t digits = DigitPair(whole / 1000000) | DigitPair(whole / 10000 % 100) << 16 |
                          DigitPair(whole / 100 % 100) << 32 | DigitPair(whole % 100) << 48;
  // Leading zeros are the low bytes that are '0'; the last digit always stays.
  const int leading = std::min(std::countr_zero(digits ^ kZeros) / 8, 7);
  StoreWord(out, digits >> 8 * leading);
  out += 8 - leading;
  const auto fraction = static_cast<uint32_t>(millionths % 1000000);
  const uint64_t point = '.' | DigitPair(fraction / 10000) << 8 |
                         DigitPair(fraction / 100 % 100) << 24 | DigitPair(fraction % 100) << 40;
  StoreWord(out, point);
  // Trailing zeros are the high bytes that are '0' (or empty); no point for a whole number.
  const int length = 8 - std::countl_zero(point ^ (kZeros >> 8 & ~uint64_t{0xFF})) / 8;
  return out + (fraction == 0 ? 0 : length);
}

char* SearchedNumberText(char* out, double value) {
  // Shortest scientific form with at most 15 significant digits that reads back to the value.
  // No text shorter than the shortest one that reads back (whatever its digit count) can, so the
  // search starts at that count.
  char buf[32];
  char* end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific).ptr;
  int shortest = static_cast<int>(std::count_if(buf, std::find(buf, end, 'e'), IsDigit));
  for (int precision = std::min(shortest, 15) - 1;; ++precision) {
    end = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, precision).ptr;
    if (precision == 14) break;
    double back = 0.0;
    std::from_chars(buf, end, back);
    if (back == value) break;
  }
  char* e = std::find(buf, end, 'e');
  int exponent = 0;
  std::from_chars(e + 1 + (e[1] == '+'), end, exponent);
  char digits[16];
  char* last = std::copy_if(buf, e, digits, IsDigit);
  while (last - digits > 1 && last[-1] == '0') --last;
  const int count = static_cast<int>(last - digits);

  if (buf[0] == '-') *out++ = '-';
  if (exponent >= 15 || exponent < -4) {
    *out++ = digits[0];
    if (count > 1) {
      *out++ = '.';
      out = std::copy(digits + 1, last, out);
    }
    *out++ = 'E';
    *out++ = exponent < 0 ? '-' : '+';
    int magnitude = std::abs(exponent);
    if (magnitude < 10) *out++ = '0';
    return std::to_chars(out, out + 3, magnitude).ptr;
  }
  if (exponent < 0) {
    *out++ = '0';
    *out++ = '.';
    out = std::fill_n(out, -exponent - 1, '0');
    return std::copy(digits, last, out);
  }
  const int whole = exponent + 1;
  if (count <= whole) return std::fill_n(std::copy(digits, last, out), whole - count, '0');
  out = std::copy(digits, digits + whole, out);
  *out++ = '.';
  return std::copy(digits + whole, last, out);
}

char* WriteNumberText(char* out, double value) {
  if (char* end = ShortDecimalText(out, value)) return end;
  if (value == 0.0 || !std::isfinite(value)) {
    *out = '0';
    return out + 1;
  }
  return SearchedNumberText(out, value);
}

std::string NumberText(double value) {
  char text[kNumberTextRoom];
  return std::string(text, WriteNumberText(text, value));
}
