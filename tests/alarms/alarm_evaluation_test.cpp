// SPDX-License-Identifier: MIT
#include "alarms/alarm_evaluation.h"

#include <gtest/gtest.h>

#include <tuple>
#include <utility>
#include <vector>

#include "station/calendar.h"

namespace {

// One recorded report of channel 3 (full scale 100): when it came, what it said, whether it was a
// report at all or a logging second that repeated the last values.
struct Report {
  int64_t t;
  double pv;
  double sv;
  bool flow = true;
  bool present = true;
  bool fresh = true;
  double sum = 0;
};

struct Change {
  int64_t t;
  bool started;
  bool operator==(const Change&) const = default;
};

struct Sequence {
  const char* name;
  int rule;
  double level;
  int32_t hold;
  std::vector<Report> reports;
  std::vector<Change> expected;
};

constexpr int kChannel = 2;

// Reports every `every` seconds from `from` up to and excluding `to`, all alike.
std::vector<Report> Every(int64_t from, int64_t to, int64_t every, Report like) {
  std::vector<Report> out;
  for (int64_t t = from; t < to; t += every) {
    like.t = t;
    out.push_back(like);
  }
  return out;
}

std::vector<Report> Join(std::initializer_list<std::vector<Report>> parts) {
  std::vector<Report> out;
  for (const auto& part : parts) out.insert(out.end(), part.begin(), part.end());
  return out;
}

// Noise around the no-flow threshold of 5 % FS: 4.9, 5.1, 4.9 ... never 10 s on one side.
std::vector<Report> NoiseAroundFive(int64_t from, int64_t to) {
  std::vector<Report> out;
  for (int64_t t = from; t < to; ++t) out.push_back({t, t % 2 ? 5.1 : 4.9, 50});
  return out;
}

std::vector<Change> Replay(const Sequence& s) {
  AlarmBoard board;
  board.Rules[kChannel][s.rule] = {true, s.level, s.hold};
  ChannelTable table{};
  std::vector<Change> changes;
  for (const Report& r : s.reports) {
    ChannelState& ch = table[kChannel];
    // A repeated second leaves the table as the last report left it.
    if (r.fresh) ch = {r.present, r.flow, true, 0, false, 100, r.sv, 1, r.pv, r.sum};
    for (const AlarmChange& c : EvaluateAlarms(board, table, r.t, r.fresh)) {
      EXPECT_EQ(c.channel, kChannel);
      EXPECT_EQ(c.rule, s.rule);
      changes.push_back({r.t, c.started});
    }
  }
  return changes;
}

TEST(AlarmEvaluation, RecordedSequences) {
  const Report empty_line{0, 0, 50};
  const Report flowing{0, 50, 50};
  const Sequence cases[] = {
      // The monitor's two-second polls: PV falls to 0 at t 0, comes back at t 30.
      {"no flow starts after the hold and ends after as long",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 30, 2, empty_line), Every(30, 60, 2, flowing)}),
       {{10, true}, {40, false}}},
      {"no flow held one second short raises nothing",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 10, 1, empty_line), Every(10, 40, 1, flowing)}),
       {}},
      {"noise around the threshold never starts", kNoFlowAlarm, 5, 10, NoiseAroundFive(0, 60), {}},
      {"noise around the threshold never ends an active alarm",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 11, 1, empty_line), NoiseAroundFive(11, 60)}),
       {{10, true}}},
      {"a zero hold starts and ends at the report itself",
       kNoFlowAlarm,
       5,
       0,
       {{0, 0, 50}, {1, 50, 50}},
       {{0, true}, {1, false}}},
      {"no flow wants the flow on", kNoFlowAlarm, 5, 10, Every(0, 30, 1, {0, 0, 50, false}), {}},
      {"no flow wants a set value above the threshold",
       kNoFlowAlarm,
       5,
       10,
       Every(0, 30, 1, {0, 0, 4}),
       {}},
      {"an absent channel raises nothing",
       kNoFlowAlarm,
       5,
       10,
       Every(0, 30, 1, {0, 0, 50, true, false}),
       {}},
      {"a channel that drops out ends its alarm after the hold",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 11, 1, empty_line), Every(11, 30, 1, {0, 0, 50, true, false})}),
       {{10, true}, {21, false}}},
      // A repeated second at t 10 would have been the tenth: the start waits for t 11.
      {"a repeated-values second does not start",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 10, 1, empty_line),
             {{10, 0, 50, true, true, false}},
             Every(11, 12, 1, empty_line)}),
       {{11, true}}},
      // After the start only repeated seconds come: nothing is known, nothing ends.
      {"repeated-values seconds never end",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 11, 1, empty_line), Every(11, 60, 1, {0, 50, 50, true, true, false})}),
       {{10, true}}},
      {"deviation beyond the band while flowing",
       kDeviationAlarm,
       5,
       10,
       Join({Every(0, 20, 1, {0, 44, 50}), Every(20, 40, 1, {0, 46, 50})}),
       {{10, true}, {30, false}}},
      {"deviation is not watched with the flow off",
       kDeviationAlarm,
       5,
       10,
       Every(0, 30, 1, {0, 0, 50, false}),
       {}},
      {"unasked flow with the flow off",
       kUnaskedFlowAlarm,
       5,
       10,
       Every(0, 20, 1, {0, 6, 50, false}),
       {{10, true}}},
      {"unasked flow with a zero set value",
       kUnaskedFlowAlarm,
       5,
       10,
       Every(0, 20, 1, {0, 6, 0}),
       {{10, true}}},
      {"asked flow is no unasked flow", kUnaskedFlowAlarm, 5, 10, Every(0, 20, 1, {0, 50, 50}), {}},
      // Summer time ends at t 5: the local clock goes back an hour, the hold starts afresh and
      // does not wait the hour.
      {"a clock set back counts the hold afresh",
       kNoFlowAlarm,
       5,
       10,
       Join({Every(0, 5, 1, empty_line), Every(5 - 3600, 20 - 3600, 1, empty_line)}),
       {{5 - 3600 + 10, true}}},
      {"totalizer above its limit",
       kTotalAlarm,
       1000,
       10,
       Join({Every(0, 5, 1, {0, 50, 50, true, true, true, 1000}),
             Every(5, 20, 1, {0, 50, 50, true, true, true, 1001})}),
       {{15, true}}},
  };
  for (const Sequence& s : cases) {
    EXPECT_EQ(Replay(s), s.expected) << s.name;
  }
}

TEST(AlarmEvaluation, RuleSwitchedOffEndsItsAlarmAtOnce) {
  AlarmBoard board;
  board.Rules[0][kNoFlowAlarm] = {true, 5, 0};
  ChannelTable table{};
  table[0] = {true, true, true, 0, false, 100, 50, 1, 0, 0};
  ASSERT_EQ(EvaluateAlarms(board, table, 0, true).size(), 1u);
  board.Rules[0][kNoFlowAlarm].On = false;
  // Even on a repeated second: the operator's switch, not the report, ends it.
  const std::vector<AlarmChange> changes = EvaluateAlarms(board, table, 1, false);
  ASSERT_EQ(changes.size(), 1u);
  EXPECT_FALSE(changes[0].started);
  EXPECT_EQ(ActiveAlarmCount(board), 0);
}

TEST(AlarmEvaluation, StatusToneAndAcknowledge) {
  AlarmBoard board;
  board.Tone = true;
  EXPECT_EQ(AlarmStatusText(board), "");
  EXPECT_FALSE(AlarmCallsForTone(board));
  board.States[1][kNoFlowAlarm].Active = true;
  EXPECT_EQ(AlarmStatusText(board), "1 alarm active");
  EXPECT_TRUE(AlarmCallsForTone(board));
  board.States[4][kTotalAlarm].Active = true;
  EXPECT_EQ(AlarmStatusText(board), "2 alarms active");
  AcknowledgeAlarms(board, 1);
  EXPECT_TRUE(AlarmCallsForTone(board));  // channel 5's is not acknowledged
  AcknowledgeAlarms(board, 4);
  EXPECT_FALSE(AlarmCallsForTone(board));
  EXPECT_EQ(AlarmStatusText(board), "2 alarms active");  // acknowledged ones stay active
  board.Tone = false;
  board.States[4][kTotalAlarm] = {.Active = true};
  EXPECT_FALSE(AlarmCallsForTone(board));
}

TEST(AlarmEvaluation, ClockSecondsRunOnAcrossMidnightAndMonths) {
  const struct {
    LocalTime a, b;
    int64_t seconds;
  } cases[] = {
      {{2026, 12, 15, 23, 59, 55}, {2026, 12, 16, 0, 0, 5}, 10},
      {{2026, 2, 28, 23, 59, 59}, {2026, 3, 1, 0, 0, 0}, 1},
      {{2028, 2, 28, 23, 59, 59}, {2028, 3, 1, 0, 0, 0}, 86401},
      {{2026, 12, 31, 23, 59, 59}, {2027, 1, 1, 0, 0, 0}, 1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CalendarSeconds(c.b) - CalendarSeconds(c.a), c.seconds)
        << c.a.year << "-" << c.a.month << "-" << c.a.day;
    // And back: the time an alarm started is told from its clock seconds.
    for (const LocalTime& t : {c.a, c.b}) {
      const LocalTime back = CalendarTime(CalendarSeconds(t));
      EXPECT_EQ(std::tie(back.year, back.month, back.day, back.hour, back.minute, back.second),
                std::tie(t.year, t.month, t.day, t.hour, t.minute, t.second));
    }
  }
}

}  // namespace
