// SPDX-License-Identifier: MIT
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// The system's text-to-number rule: blanks anywhere are ignored, then an optional sign, digits with
// at most one ".", an optional exponent; reading stops at the first misfit and no number gives 0.
// A magnitude beyond a double raises Overflow.
double TextToNumber(std::string_view text);

// Nearest integer, halves to the even neighbour (2.5 gives 2, 3.5 gives 4).
double RoundHalfEven(double value);

// Rounded (halves to even) and range-checked conversions; out of range raises Overflow.
uint8_t ToByte(double value);
int16_t ToInt16(double value);
int32_t ToInt32(double value);

// Strict conversions: blanks around the number are allowed; an empty or non-numeric text raises
// Type mismatch, a number outside the range raises Overflow. Fractions round halves to even.
int16_t StrictToInt16(std::string_view text);
int32_t StrictToInt32(std::string_view text);
// The same strict reading without rounding, for floats typed into files.
double StrictToNumber(std::string_view text);

// The general number text every file writer uses: shortest form that reads back to the value, at
// most 15 significant digits, "." as decimal point, exponent form ("1.5E+20", "1E-05") only for
// very large and very small magnitudes.
std::string NumberText(double value);

// The longest number text, "-1.23456789012345E-308", fits in this room.
inline constexpr std::size_t kNumberTextRoom = 24;

// The same text written at `out`, which has kNumberTextRoom characters of room; returns its end.
// For writers that put many numbers in one buffer.
char* WriteNumberText(char* out, double value);

// The two ways the text is found, which the tests hold to each other. Most values written are short
// decimals (readings at the channel's resolution, typed set values): ShortDecimalText finds those
// of at most six places between 1e-4 and 1e8 directly and returns nullptr for any other value.
// SearchedNumberText finds the text of any finite, nonzero value. Both need the same room at `out`
// and return the text's end.
char* ShortDecimalText(char* out, double value);
char* SearchedNumberText(char* out, double value);
