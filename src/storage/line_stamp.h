// SPDX-License-Identifier: MIT
#pragma once

#include <algorithm>
#include <charconv>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "values/value_formats.h"

// The number and time of consecutive rows of a logging file, counted on in their own texts: a save
// or a recovery of a million rows would otherwise make both afresh, divisions and all, a million
// times. Digits sit at the right end of their buffers, so a carry into a new leading digit costs
// nothing; room after them lets a row take either with a copy of fixed size, which costs less than
// one of the exact length.
class LineStamp {
 public:
  static constexpr std::size_t kCopy = 24;

  explicit LineStamp(std::size_t n) { Start(n); }

  // Writes the number at `out`, which has kCopy characters of room; returns its end.
  char* WriteNumber(char* out) const { return Write(out, number_, number_first_); }
  char* WriteTime(char* out) const { return Write(out, time_, time_first_); }

  void Next() {
    ++n_;
    // Past the largest count a time text is made for, FormatHMS's own wrap decides the text.
    if (n_ > static_cast<std::size_t>(INT32_MAX)) {
      Start(n_);
      return;
    }
    AddOne(number_, number_first_, kRoom);
    // "H:MM:SS": seconds, then minutes, then the hours.
    char* end = time_ + kRoom;
    if (Step(end[-1], '9') || Step(end[-2], '5') || Step(end[-4], '9') || Step(end[-5], '5')) {
      return;
    }
    AddOne(time_, time_first_, kRoom - 6);
  }

 private:
  static constexpr int kRoom = 24;
  static_assert(kCopy <= kRoom);

  void Start(std::size_t n) {
    n_ = n;
    number_first_ = Place(number_, std::to_chars(number_, number_ + kRoom, n).ptr - number_);
    const std::string time = FormatHMS(static_cast<int32_t>(n));
    std::copy(time.begin(), time.end(), time_);
    time_first_ = Place(time_, static_cast<int>(time.size()));
  }

  static char* Write(char* out, const char* buffer, int first) {
    std::memcpy(out, buffer + first, kCopy);
    return out + (kRoom - first);
  }

  // Moves `length` characters from the start of `buffer` to the right end of its room; returns
  // where they start.
  static int Place(char* buffer, std::ptrdiff_t length) {
    std::copy_backward(buffer, buffer + length, buffer + kRoom);
    return kRoom - static_cast<int>(length);
  }

  // One digit up, false when it wraps to 0 past `top`.
  static bool Step(char& digit, char top) {
    if (digit != top) {
      ++digit;
      return true;
    }
    digit = '0';
    return false;
  }

  // One up on the decimal digits [first, last) of `buffer`.
  static void AddOne(char* buffer, int& first, int last) {
    for (int i = last - 1; i >= first; --i) {
      if (Step(buffer[i], '9')) return;
    }
    buffer[--first] = '1';
  }

  std::size_t n_ = 0;
  // The room, then kCopy after it for the copies of fixed size.
  char number_[kRoom + kCopy] = {};
  char time_[kRoom + kCopy] = {};
  int number_first_ = kRoom;
  int time_first_ = kRoom;
};
