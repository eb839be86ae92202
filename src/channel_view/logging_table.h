// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "station/logging_buffer.h"
#include "station/rgb.h"

// Logging in the single channel view: the switch's looks, the label texts, the 30-row table of
// the viewed channel's samples and its paging.

inline constexpr int kTableRows = 30;

std::string StartTimeText(const std::string& stamp);
// The time of sample n.
std::string LoggingTimeText(int32_t n);
// What "Reset Logging Data" shows (with two blanks).
std::string ResetLoggingTimeText();

// The looks of the buttons that follow the logging switch. Paging buttons change only when given.
struct ButtonLook {
  bool enabled = false;
  Rgb back;
};
struct LoggingLook {
  std::string switch_caption;
  Rgb switch_back;
  // "Reset Logging Data", "Save", "Clear" and "Save Data".
  ButtonLook others;
  // "Monitor Down" stays enabled whatever the state.
  Rgb monitor_back;
  std::optional<ButtonLook> paging;
};
// -1 logging on, 0 logging off; any other state changes nothing.
std::optional<LoggingLook> LoggingStateLook(int16_t state, int32_t sample_count);
// The paging buttons after a reset of the logged data.
ButtonLook PagingLookAfterReset();

// One table row: its number and time, and the channel's SV and PV in the table's own pictures
// (none when the channel's scale has no picture: the labels keep their texts).
struct TableRow {
  int row = 0;  // 1 to 30
  std::string no;
  std::string time;
  std::optional<std::string> sv;
  std::optional<std::string> pv;
};

// The rows the table shows for the samples below n: samples 1 to n - 1 up to 30 of them, else
// the last 30, newest at the bottom. A sample the buffer does not hold raises a subscript error.
std::vector<TableRow> TableRows(const LoggingBuffer& log, int channel, int16_t scale, int32_t n);

// A sample value in the table's picture for the scale; none for a scale without a picture.
std::optional<std::string> TableValue(double value, int16_t scale);

enum PagingButton { kFirstPage, kPreviousPage, kNextPage, kLastPage };  // "<<", "<", ">", ">>"

// PageEnd after a paging click, kept between 31 and the sample count.
int32_t PageEndAfter(PagingButton button, int32_t page_end, int32_t sample_count);
