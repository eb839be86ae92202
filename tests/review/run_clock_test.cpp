// SPDX-License-Identifier: MIT
#include "review/run_clock.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace {

// The local clock of Berlin: CET, summer time from 2026-03-29 02:00 (to 03:00) until 2026-10-25
// 03:00 (back to 02:00).
class RunClockTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifdef _WIN32
    GTEST_SKIP() << "the C library on Windows knows no time zone by its name";
#else
    if (const char* tz = std::getenv("TZ")) saved_ = tz;
    setenv("TZ", "Europe/Berlin", 1);
    tzset();
#endif
  }
  void TearDown() override {
#ifndef _WIN32
    if (saved_) {
      setenv("TZ", saved_->c_str(), 1);
    } else {
      unsetenv("TZ");
    }
    tzset();
#endif
  }

 private:
  std::optional<std::string> saved_;
};

std::vector<std::string> Texts(const std::vector<TimeTick>& ticks) {
  std::vector<std::string> texts;
  for (const TimeTick& t : ticks) {
    texts.push_back(std::to_string(t.sample) + " " + t.text + (t.date.empty() ? "" : " ") + t.date);
  }
  return texts;
}

TEST(RunClock, TicksStandAtRoundStepsOfTheClockAndOfTheSampleCount) {
  const LocalTime start{2026, 12, 15, 9, 30, 0};
  const struct {
    TimeAxis axis;
    double least;
    int64_t step;
  } cases[] = {
      {TimeAxis::Elapsed, 0.4, 1},        {TimeAxis::Elapsed, 1.5, 2},
      {TimeAxis::Elapsed, 3, 5},          {TimeAxis::Elapsed, 6, 10},
      {TimeAxis::Elapsed, 11, 15},        {TimeAxis::Elapsed, 16, 30},
      {TimeAxis::Elapsed, 31, 60},        {TimeAxis::Elapsed, 61, 120},
      {TimeAxis::Elapsed, 121, 300},      {TimeAxis::Elapsed, 301, 600},
      {TimeAxis::Elapsed, 601, 900},      {TimeAxis::Elapsed, 901, 1800},
      {TimeAxis::Elapsed, 1801, 3600},    {TimeAxis::Elapsed, 3601, 7200},
      {TimeAxis::Elapsed, 7201, 10800},   {TimeAxis::Elapsed, 10801, 21600},
      {TimeAxis::Elapsed, 21601, 43200},  {TimeAxis::Elapsed, 43201, 86400},
      {TimeAxis::Elapsed, 86401, 172800}, {TimeAxis::Samples, 3, 5},
      {TimeAxis::Samples, 11, 20},        {TimeAxis::Samples, 0.2, 1},
      {TimeAxis::LocalTime, 11, 15},      {TimeAxis::LocalTime, 3601, 7200},
  };
  for (const auto& c : cases) {
    const std::vector<TimeTick> ticks =
        TimeTicks(c.axis, RunClock(start), 0, 10.0 * c.step, c.least);
    ASSERT_GE(ticks.size(), 2u) << c.least;
    EXPECT_EQ(ticks[1].sample - ticks[0].sample, c.step) << c.least;
  }
  // Elapsed time counts from the start, whatever the clock says.
  EXPECT_EQ(Texts(TimeTicks(TimeAxis::Elapsed, RunClock(start), 1, 3700, 1801)),
            (std::vector<std::string>{"3600 1:00:00"}));
}

// A run started at 22:17:23 on 15 December: its ticks stand on the quarters of the clock, and the
// date shows under the first tick and under the first of the next day.
TEST_F(RunClockTest, LocalTicksStandOnTheClockAndShowTheDateOfEachNewDay) {
  const LocalTime start{2026, 12, 15, 22, 17, 23};
  EXPECT_EQ(Texts(TimeTicks(TimeAxis::LocalTime, RunClock(start), 0, 7000, 2000)),
            (std::vector<std::string>{"2557 23:00:00 2026-12-15", "6157 00:00:00 2026-12-16"}));
  EXPECT_EQ(
      Texts(TimeTicks(TimeAxis::LocalTime, RunClock(start), 0, 3000, 800)),
      (std::vector<std::string>{"757 22:30:00 2026-12-15", "1657 22:45:00", "2557 23:00:00"}));

  // A week from 08:00: ticks at noon and midnight, each midnight with its date; steps of a day or
  // more are labelled by their date alone.
  const LocalTime week{2026, 12, 15, 8, 0, 0};
  const std::vector<TimeTick> halves =
      TimeTicks(TimeAxis::LocalTime, RunClock(week), 0, 604800, 36554);
  ASSERT_EQ(halves.size(), 14u);
  EXPECT_EQ(halves[0], (TimeTick{4 * 3600, "12:00:00", "2026-12-15"}));
  EXPECT_EQ(halves[1], (TimeTick{16 * 3600, "00:00:00", "2026-12-16"}));
  EXPECT_EQ(halves[2], (TimeTick{28 * 3600, "12:00:00", ""}));
  EXPECT_EQ(halves[13], (TimeTick{160 * 3600, "00:00:00", "2026-12-22"}));
  const std::vector<TimeTick> days =
      TimeTicks(TimeAxis::LocalTime, RunClock(week), 0, 604800, 50000);
  ASSERT_EQ(days.size(), 7u);
  EXPECT_EQ(days[0], (TimeTick{16 * 3600, "2026-12-16", ""}));

  // The readout of a sample: date and time in local time, the axis's text otherwise.
  EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, RunClock(start), 6157), "2026-12-16 00:00:00");
  EXPECT_EQ(ReadoutTimeText(TimeAxis::Elapsed, RunClock(start), 6157), "1:42:37");
  EXPECT_EQ(ReadoutTimeText(TimeAxis::Samples, RunClock(start), 6157), "6157");
  EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, RunClock{}, 6157), "1:42:37");
}

// The samples are seconds after the start: on the night the clocks go forward the hour after
// 01:00 reads 03:00, and on the night they go back 02:00 comes twice.
TEST_F(RunClockTest, LocalTimeFollowsTheClockAcrossDaylightSavingChanges) {
  const LocalTime spring{2026, 3, 29, 0, 30, 0};
  EXPECT_EQ(TimeText(TimeAxis::LocalTime, RunClock(spring), 3600), "01:30:00");
  EXPECT_EQ(TimeText(TimeAxis::LocalTime, RunClock(spring), 7200), "03:30:00");
  EXPECT_EQ(
      Texts(TimeTicks(TimeAxis::LocalTime, RunClock(spring), 0, 10000, 3000)),
      (std::vector<std::string>{"1800 01:00:00 2026-03-29", "5400 03:00:00", "9000 04:00:00"}));

  const LocalTime autumn{2026, 10, 25, 0, 30, 0};
  EXPECT_EQ(TimeText(TimeAxis::LocalTime, RunClock(autumn), 7200), "02:30:00");
  EXPECT_EQ(TimeText(TimeAxis::LocalTime, RunClock(autumn), 10800), "02:30:00");
  EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, RunClock(autumn), 14400), "2026-10-25 03:30:00");
  EXPECT_EQ(Texts(TimeTicks(TimeAxis::LocalTime, RunClock(autumn), 0, 13000, 3000)),
            (std::vector<std::string>{"1800 01:00:00 2026-10-25", "5400 02:00:00", "9000 02:00:00",
                                      "12600 03:00:00"}));

  // Midnights across the short day: 23 hours from the 29th to the 30th.
  const LocalTime before{2026, 3, 27, 12, 0, 0};
  EXPECT_EQ(Texts(TimeTicks(TimeAxis::LocalTime, RunClock(before), 0, 300000, 86400)),
            (std::vector<std::string>{"43200 2026-03-28", "129600 2026-03-29", "212400 2026-03-30",
                                      "298800 2026-03-31"}));
}

}  // namespace
