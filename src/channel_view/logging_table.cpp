// SPDX-License-Identifier: MIT
#include "channel_view/logging_table.h"

#include <algorithm>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "values/value_formats.h"

namespace {

// Turns the logging state and the sample buffers into what the channel view shows: label texts,
// button looks, table rows and the page end that the paging buttons move. Nothing is kept between
// calls; the caller passes the state, sample count or page end and gets back values to display. A
// page end reads as the n of TableRows, an exclusive end, so 31 is the lowest that fills the
// table, with samples 1 to 30.
constexpr Rgb kLoggingOnBack{60, 230, 255};
constexpr Rgb kOffBack{140, 190, 240};
constexpr Rgb kGreyBack{200, 200, 200};

// Steps of the paging buttons, in their order "<<", "<", ">", ">>".
constexpr int32_t kPageSteps[] = {-600, -20, 20, 600};

const LogSample& SampleAt(const std::vector<LogSample>& samples, int64_t k) {
  // A negative k has to be caught before the cast, which would turn it into a huge index; the
  // vector's own operator[] checks nothing.
  if (k < 0 || k >= static_cast<int64_t>(samples.size())) throw SubscriptError();
  return samples[static_cast<std::size_t>(k)];
}

}  // namespace

std::string StartTimeText(const std::string& stamp) {
  return "Start Date Time [ " + stamp + " ]";
}

std::string LoggingTimeText(int32_t n) {
  return "Logging Time [ " + FormatHMS(n) + " ]";
}

std::string ResetLoggingTimeText() {
  return "Logging Time  [ " + FormatHMS(0) + " ]";
}

std::optional<LoggingLook> LoggingStateLook(int16_t state, int32_t sample_count) {
  if (state == -1) {
    return LoggingLook{"Data Logging Stop",
                       kLoggingOnBack,
                       {false, kGreyBack},
                       kGreyBack,
                       ButtonLook{false, kGreyBack}};
  }
  if (state == 0) {
    std::optional<ButtonLook> paging;
    // With 30 samples or fewer the paging look stays empty, so the buttons keep the look they had.
    if (sample_count > kTableRows) paging = ButtonLook{true, kOffBack};
    return LoggingLook{"Data Logging Start", kOffBack, {true, kOffBack}, kOffBack, paging};
  }
  return std::nullopt;
}

ButtonLook PagingLookAfterReset() {
  return {false, kGreyBack};
}

// The table's pictures are "##0.0", "##0.00" and "##0.000": for these scales they write what the
// status panel's pictures write. Scale 1 has none here (the plain number) and any other scale
// leaves the row's values as they were, where the status panel shows "###0.".
std::optional<std::string> TableValue(double value, int16_t scale) {
  switch (scale) {
    case 1:
      return NumberText(value) + " ";
    case 10:
    case 100:
    case 1000:
      return FormatScaled(value, scale) + " ";
    default:
      return std::nullopt;
  }
}

std::vector<TableRow> TableRows(const LoggingBuffer& log, int channel, int16_t scale, int32_t n) {
  std::vector<TableRow> rows;
  for (int i = 1; i <= kTableRows && i <= static_cast<int64_t>(n) - 1; ++i) {
    // Up to n = 30 the rows start at sample 1; from 31 on the window slides: n = 100 gives k = 70
    // in row 1 and 99 in row 30. Sample 0 gets no row.
    const int64_t k = n < kTableRows + 1 ? i : static_cast<int64_t>(n) + i - (kTableRows + 1);
    TableRow row;
    row.row = i;
    row.no = std::to_string(k) + " ";
    row.time = FormatHMS(static_cast<int32_t>(k)) + " ";
    row.sv = TableValue(SampleAt(log.SvSamples, k)[channel], scale);
    row.pv = TableValue(SampleAt(log.PvSamples, k)[channel], scale);
    rows.push_back(std::move(row));
  }
  return rows;
}

int32_t PageEndAfter(PagingButton button, int32_t page_end, int32_t sample_count) {
  const int64_t step = kPageSteps[button];
  const int64_t moved = static_cast<int64_t>(page_end) + step;
  // Paging back stops at 31: from 50, "<" reaches 30 and is raised to 31. Paging forward stops at
  // the sample count instead.
  if (step < 0) return static_cast<int32_t>(moved <= kTableRows ? kTableRows + 1 : moved);
  return static_cast<int32_t>(std::min<int64_t>(moved, sample_count));
}
