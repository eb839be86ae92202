// SPDX-License-Identifier: MIT
#include "support/sim_frame_log.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>

// Turns the simulator's frame log and an all-channel CSV into values and checks a set-value ramp
// on them. LoggedSetValues parses the accepted commands, OfChannel narrows them to one channel,
// and the two Expect functions take such a list, judging progress by polls as well as by the
// clock.
std::vector<LoggedSetValue> LoggedSetValues(const std::vector<std::string>& log, int model) {
  const std::string poll = model == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA CH1 ";
  std::vector<LoggedSetValue> sent;
  int polls = 0;
  for (const std::string& line : log) {
    // Counted ahead of the filters below, so each command carries the number of polls logged up to
    // it.
    if (line.find(poll) != std::string::npos) ++polls;
    if (line.find("accepted") == std::string::npos) continue;
    const std::size_t at = line.find("CTRL_SV_");
    if (at == std::string::npos) continue;
    LoggedSetValue v;
    // "01:02:03.456" gives ((1 * 60 + 2) * 60 + 3) * 1000 + 456 = 3723456.
    v.ms = ((std::stoi(line.substr(0, 2)) * 60 + std::stoi(line.substr(3, 2))) * 60 +
            std::stoi(line.substr(6, 2))) *
               1000 +
           std::stoi(line.substr(9, 3));
    v.polls = polls;
    v.with_flow = line.compare(at, 16, "CTRL_SV_FLOW_SET") == 0;
    const std::size_t ch = line.find(" CH", at);
    v.channel = std::stoi(line.substr(ch + 3));
    v.value = std::stoi(line.substr(line.find("value ", at) + 6));
    if (v.with_flow) {
      const std::size_t flow = line.find("flow ", at) + 5;
      v.flow = line.substr(flow, line.find(' ', flow) - flow);
    }
    sent.push_back(v);
  }
  return sent;
}

std::vector<double> CsvSetValues(const std::string& csv, int channel) {
  std::istringstream lines(csv);
  std::vector<double> values;
  std::string line;
  std::getline(lines, line);  // the heading
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string field;
    // Reads up to the wanted field and keeps the last one: index 0 ends on the third field, index
    // 3 on the ninth.
    for (int k = 0; k <= 2 + 2 * channel; ++k) std::getline(fields, field, ',');
    values.push_back(std::stod(field));
  }
  return values;
}

std::vector<LoggedSetValue> OfChannel(const std::vector<LoggedSetValue>& sent, int channel) {
  std::vector<LoggedSetValue> of;
  for (const LoggedSetValue& v : sent) {
    if (v.channel == channel) of.push_back(v);
  }
  return of;
}

void ExpectTenToFiftyInTwentySeconds(const std::vector<LoggedSetValue>& channel3, int slack_ms) {
  // Two commands at 10, then twenty steps of 2.
  ASSERT_EQ(channel3.size(), 22u);
  EXPECT_TRUE(channel3[0].with_flow && channel3[0].value == 10 && channel3[0].flow == "ON");
  EXPECT_TRUE(channel3[1].with_flow && channel3[1].value == 10 && channel3[1].flow == "ON");
  for (size_t k = 2; k < channel3.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_FALSE(channel3[k].with_flow);
    // k = 2 expects 12 and k = 21 expects 50.
    EXPECT_EQ(channel3[k].value, 10 + 2 * static_cast<int>(k - 1));
    EXPECT_GE(channel3[k].polls - channel3[k - 1].polls, 1) << "one command a second at most";
  }
  EXPECT_EQ(channel3.back().polls - channel3[1].polls, 20);
  EXPECT_NEAR(channel3.back().ms - channel3[1].ms, 20000, slack_ms);
}

void ExpectRampHeldThroughAGap(const std::vector<LoggedSetValue>& channel3) {
  ASSERT_GE(channel3.size(), 3u);
  int longest_gap = 0;
  // Starts at 2 because the first two commands both carry 10 and would fail the strict rise.
  for (size_t k = 2; k < channel3.size(); ++k) {
    EXPECT_GT(channel3[k].value, channel3[k - 1].value) << k;
    EXPECT_LE(channel3[k].value - channel3[k - 1].value, 2) << k;
    longest_gap = std::max(longest_gap, channel3[k].ms - channel3[k - 1].ms);
  }
  EXPECT_GE(longest_gap, 3500) << "the controller was gone";
  EXPECT_EQ(channel3.back().value, 50);
  // The gap shows in the milliseconds but must not show in the polls.
  EXPECT_EQ(channel3.back().polls - channel3[1].polls, 20) << "twenty seconds that talked to it";
}
