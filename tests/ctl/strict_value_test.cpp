// SPDX-License-Identifier: MIT
#include "ctl/strict_value.h"

#include <gtest/gtest.h>

namespace {

// `refusal` holds `part`; an empty `part`: there is none.
void ExpectRefusal(const std::string& refusal, const char* part, const char* value) {
  if (*part == '\0') {
    EXPECT_EQ(refusal, "") << value;
  } else {
    EXPECT_NE(refusal.find(part), std::string::npos) << value << " -> " << refusal;
  }
}

// A set value is held to what the windows would send on the channel as polled, compared as the
// frame carries it.
TEST(StrictValue, ASetValueGoesOnlyWhereTheWindowsWouldSendIt) {
  const ChannelState fs100{.Present = true, .FullScale = 100, .Scale = 10};
  const ChannelState fs5{.Present = true, .FullScale = 5, .Scale = 1000};
  const ChannelState fs12343{.Present = true, .FullScale = 123.43, .Scale = 100};
  const ChannelState wide{.Present = true, .FullScale = 100000, .Scale = 1};
  const struct Case {
    int16_t model;
    const ChannelState& channel;
    const char* value;
    const char* refusal;  // part of it; empty: it goes
  } cases[] = {
      {1, fs100, "100", ""},
      {1, fs100, "100.04", ""},  // carried as 1000, the full scale itself
      {1, fs100, "100.05", ""},  // 1000.5 rounds to the even 1000
      {1, fs100, "100.06", "above the channel's full scale 100.0"},
      {0, fs100, "150", "above the channel's full scale 100.0"},
      {1, fs100, "6553.5", "above"},
      {1, fs100, "0", ""},
      {1, fs100, "-0", ""},
      {1, fs100, "-0.01", "below 0"},
      {1, fs5, "5.000", ""},
      {1, fs5, "5.0006", "above the channel's full scale 5.000"},
      {1, fs12343, "123.43", ""},
      {1, fs12343, "123.44", "above"},
      // A full scale of the KVX-1000's 24 bits leaves the set value's 16 to the frame.
      {1, wide, "70000", "Overflow"},
      {1, wide, "65535", ""},
      {2, fs100, "5", "no frame"},
  };
  for (const Case& c : cases) {
    ExpectRefusal(SetValueRefusal(c.model, c.channel, c.value), c.refusal, c.value);
  }
}

TEST(StrictValue, WhatNoControllerTakesIsRefusedBeforeThePoll) {
  const struct Case {
    Command command;
    const char* value;
    const char* refusal;
  } cases[] = {
      {Command::SV_SET, "-3", "must not be below 0, not \"-3\""},
      {Command::SV_FLOW_SET, "-1e-3", "below 0"},
      {Command::SV_SET, "-0", ""},
      {Command::FV_SET, "-1.0", "below 0"},
      {Command::FV_SET, "5000", ""},
      {Command::FV_SET, "5000.000", ""},
      {Command::FV_SET, "5000.001", "at most 5000"},
      {Command::FV_SET, "16777215", "at most 5000"},
      {Command::SV_SET, "16777215", ""},  // the channel's full scale decides after the poll
  };
  for (const Case& c : cases) ExpectRefusal(ValueRefusal(c.command, c.value), c.refusal, c.value);
}

}  // namespace
