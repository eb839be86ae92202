// SPDX-License-Identifier: MIT
#include "protocol/serial_settings.h"

#include <array>
#include <charconv>
#include <limits>
#include <utility>

#include "common/number_text.h"

namespace {

// Converts between the comma-separated settings text of a serial port and SerialSettings.
// ParseSerialSettings splits and trims the text into exactly four fields, then has one helper
// convert each; a field that does not fit throws the error built here, so a caller gets complete
// settings or none. SerialSettingsText goes the other way, from a baud alone.
RunTimeError InvalidPropertyValue() {
  return {kErrInvalidPropertyValue, "Invalid property value"};
}

std::string_view Trimmed(std::string_view field) {
  const auto first = field.find_first_not_of(' ');
  // A field of blanks only becomes empty, which the field readers refuse; without this return,
  // substr would throw its own out_of_range instead of error 380.
  if (first == std::string_view::npos) return {};
  return field.substr(first, field.find_last_not_of(' ') - first + 1);
}

// A whole field of decimal digits, no sign, within 1 .. int32 max.
int32_t PositiveNumber(std::string_view field) {
  int32_t value = 0;
  const char* end = field.data() + field.size();
  const auto [stop, error] = std::from_chars(field.data(), end, value);
  // The empty test comes first because front() needs a character. from_chars stops at the first
  // non-digit, so "9600x" fails on stop != end, and 3000000000 fails as out of range.
  if (field.empty() || field.front() == '-' || field.front() == '+' || error != std::errc() ||
      stop != end || value <= 0) {
    throw InvalidPropertyValue();
  }
  return value;
}

SerialParity Parity(std::string_view field) {
  static constexpr std::array<std::pair<char, SerialParity>, 5> kLetters{{
      {'n', SerialParity::kNone},
      {'e', SerialParity::kEven},
      {'o', SerialParity::kOdd},
      {'m', SerialParity::kMark},
      {'s', SerialParity::kSpace},
  }};
  if (field.size() == 1) {
    // Setting bit 0x20 turns a capital into its small letter: 'N' 0x4E becomes 'n' 0x6E.
    const char letter = static_cast<char>(field.front() | 0x20);
    for (const auto& [known, parity] : kLetters) {
      if (letter == known) return parity;
    }
  }
  throw InvalidPropertyValue();
}

SerialStopBits StopBits(std::string_view field) {
  if (field == "1") return SerialStopBits::kOne;
  if (field == "1.5") return SerialStopBits::kOneAndHalf;
  if (field == "2") return SerialStopBits::kTwo;
  throw InvalidPropertyValue();
}

}  // namespace

SerialSettings ParseSerialSettings(std::string_view text) {
  std::array<std::string_view, 4> fields;
  size_t count = 0;
  while (true) {
    const auto comma = text.find(',');
    // Checked before the write, so a fifth field, even an empty one after a trailing comma, throws
    // instead of running past the array.
    if (count == fields.size()) throw InvalidPropertyValue();
    fields[count++] = Trimmed(text.substr(0, comma));
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  if (count != fields.size()) throw InvalidPropertyValue();

  SerialSettings settings;
  settings.baud = PositiveNumber(fields[0]);
  settings.parity = Parity(fields[1]);
  settings.data_bits = PositiveNumber(fields[2]);
  if (settings.data_bits < 5 || settings.data_bits > 8) throw InvalidPropertyValue();
  settings.stop_bits = StopBits(fields[3]);
  return settings;
}

std::string SerialSettingsText(double baud) {
  // 9600 gives " 9600,n,8,1"; Trimmed drops the blank when the text is read back.
  std::string text(baud < 0 ? "" : " ");
  text += NumberText(baud);
  text += ",n,8,1";
  return text;
}
