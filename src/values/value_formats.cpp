// SPDX-License-Identifier: MIT
#include "values/value_formats.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>

namespace {

// The value rounded to `decimals` places, halves away from zero, at least one integer digit.
// Rounding works on the shortest decimal text that reads back to the double, so a value typed or
// computed as 0.125 rounds as the decimal 0.125 does, not as its binary neighbour 0.12499999...
std::string FixedText(double value, int decimals) {
  if (!std::isfinite(value)) {
    std::array<char, 16> buf;
    auto end = std::to_chars(buf.data(), buf.data() + buf.size(), value).ptr;
    return std::string(buf.data(), end);
  }
  std::array<char, 400> buf;  // the widest double in fixed notation has 309 integer digits
  auto end =
      std::to_chars(buf.data(), buf.data() + buf.size(), std::fabs(value), std::chars_format::fixed)
          .ptr;
  std::string_view text(buf.data(), end - buf.data());
  auto point = text.find('.');
  std::string whole(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));

  bool round_up = static_cast<int>(fraction.size()) > decimals && fraction[decimals] >= '5';
  fraction.resize(decimals, '0');
  if (round_up) {
    std::string digits = whole + fraction;
    int i = static_cast<int>(digits.size()) - 1;
    for (; i >= 0 && digits[i] == '9'; --i) digits[i] = '0';
    if (i < 0) {
      digits.insert(digits.begin(), '1');
    } else {
      ++digits[i];
    }
    whole = digits.substr(0, digits.size() - decimals);
    fraction = digits.substr(digits.size() - decimals);
  }
  std::string result = value < 0 ? "-" : "";
  result += whole;
  result += '.';
  result += fraction;
  return result;
}

}  // namespace

std::string FormatScaled(double value, int16_t scale) {
  switch (scale) {
    case 10:
      return FixedText(value, 1);
    case 100:
      return FixedText(value, 2);
    case 1000:
      return FixedText(value, 3);
    default:
      return FixedText(value, 0);
  }
}

std::string UnitName(int16_t code) {
  switch (code) {
    case 0:
      return "sccm";
    case 1:
      return "slpm";
    case 2:
      return "per";
    default:
      return "";
  }
}

std::string UnitLabel(int16_t code) {
  const std::string name = UnitName(code);
  return name.empty() ? name : "[" + name + "]";
}

std::string FormatExponent(double value) {
  double m = value;
  int e = 0;
  if (m > 10) {
    do {
      m /= 10;
      ++e;
    } while (m >= 10 && e < 1000);
  }
  return FixedText(m, 3) + " e+" + std::to_string(e);
}

std::string FormatHMS(int32_t seconds) {
  // Built in place: the logging files write one of these per line, a million lines per save.
  char text[32];
  char* out = text;
  const int64_t s = seconds;
  out = std::to_chars(out, std::end(text), s / 3600).ptr;
  // Truncating division keeps the sign on every part, as the pictures write it.
  for (int64_t part : {s % 3600 / 60, s % 3600 % 60}) {
    *out++ = ':';
    if (part < 0) {
      *out++ = '-';
      part = -part;
    }
    if (part < 10) *out++ = '0';
    out = std::to_chars(out, std::end(text), part).ptr;
  }
  return std::string(text, out);
}

std::string ModelName(int model) {
  return model == 1 ? "KVX-1000" : "KVX-200";
}

std::string StationVersion() {
  return std::to_string(KVX_VERSION_MAJOR) + "." + std::to_string(KVX_VERSION_MINOR) + "." +
         std::to_string(KVX_VERSION_PATCH);
}
