// SPDX-License-Identifier: MIT
#include "channel_view/sequence_runner.h"

#include <gtest/gtest.h>

#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

SequenceStep Step(int16_t hh, int16_t mm, int16_t ss, double sv, std::string flow) {
  SequenceStep step;
  step.HH = hh;
  step.MM = mm;
  step.SS = ss;
  step.SV = sv;
  step.FL = std::move(flow);
  return step;
}

struct SequenceRunnerTest : ::testing::Test {
  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    station.ViewChannel = 3;
    station.Channels[2].Scale = 1;
  }

  // The rows as the window's load fills them from the program.
  void Load(std::initializer_list<std::pair<int, SequenceStep>> steps) {
    // ViewChannel 3 counts from 1, so its program is at index 2. Rows written by an earlier Load
    // in the same test stay in the program unless the new list overwrites them.
    for (const auto& [row, step] : steps) station.Programs[2][row] = step;
    // The rows must be replaced before the refresh, because Sequence_Refresh leaves a finished row
    // finished. Anything a test sets in sequence, such as the repeat count, has to come after Load
    // for the same reason.
    sequence = {};
    Sequence_Refresh(station, state, sequence);
  }

  // Runs one second and returns the set values and flows it sent, as "SV/FLOW".
  std::vector<std::string> Tick() {
    port.sent.clear();
    RunSequenceSecond(station, state, sequence);
    std::vector<std::string> sent;
    for (const auto& s : port.sent) {
      // Frames are recognised by building each expected combination and comparing bytes. A test
      // that sends another set value, say 15, must add it to this list.
      for (const char* flow : {"ON", "OFF", ""}) {
        for (const char* sv : {"10", "20", "30", "0"}) {
          if (s.frame == Frame(sv, flow)) sent.push_back(std::string(sv) + "/" + flow);
        }
      }
    }
    // A frame that matches no combination would otherwise vanish from the result; the count makes
    // it fail the test.
    EXPECT_EQ(sent.size(), port.sent.size());
    return sent;
  }

  Bytes Frame(const std::string& sv, const std::string& flow) const {
    CommandArgs args;
    args.value = sv;
    args.flow = flow;
    return *BuildFrame(1, Command::SV_FLOW_SET, 2, args);
  }

  std::string Times(int row) const {
    const SequenceRow& r = sequence.rows[row];
    return r.HH + "," + r.MM + "," + r.SS;
  }

  RowState StateOf(int row) const { return sequence.rows[row].state; }

  // The port needs the platform and the station needs both, so this order of construction must
  // stay.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
  SequenceRows sequence;
};

using Sent = std::vector<std::string>;

TEST_F(SequenceRunnerTest, LoadArmsRowsWithADurationAndRecordsTheDurations) {
  Load({{0, Step(0, 0, 3, 10, "ON")}, {2, Step(1, 2, 5, 20.5, "OFF")}});
  EXPECT_EQ(StateOf(0), RowState::Armed);
  EXPECT_EQ(StateOf(1), RowState::Idle);
  EXPECT_EQ(StateOf(2), RowState::Armed);
  EXPECT_EQ(Times(2), "1,2,5");
  EXPECT_EQ(sequence.rows[2].SV, "20.5");
  EXPECT_EQ(sequence.rows[2].FLOW, "OFF");
  // The durations are whole seconds: 1 * 3600 + 2 * 60 + 5 = 3725. A row without a time records 0
  // and stays idle.
  EXPECT_EQ(state.StepDuration[0], 3);
  EXPECT_EQ(state.StepDuration[1], 0);
  EXPECT_EQ(state.StepDuration[2], 3725);
  for (const SequenceRow& row : sequence.rows) EXPECT_TRUE(row.enabled);
}

// Rows 1 (0:00:03 at 10, ON) and 3 (0:00:02 at 20, OFF), row 2 idle.
TEST_F(SequenceRunnerTest, EachStepSendsInItsFirstSecondCountsDownAndRunsOut) {
  // Mode 2 is the counting mode; together with the count "0" set below it gives a single pass with
  // nothing to follow.
  station.REPEATMO = 2;
  Load({{0, Step(0, 0, 3, 10, "ON")}, {2, Step(0, 0, 2, 20, "OFF")}});
  sequence.repeat = "0";

  // The sending tick also counts, so a row of 3 seconds shows 2 after its first tick and is
  // finished after its third.
  EXPECT_EQ(Tick(), (Sent{"10/ON"}));
  EXPECT_EQ(Times(0), "0,0,2");
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(Times(0), "0,0,1");
  EXPECT_EQ(StateOf(0), RowState::Armed);
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(Times(0), "0,0,0");
  EXPECT_EQ(StateOf(0), RowState::Finished);
  EXPECT_FALSE(sequence.rows[0].enabled);
  // The idle row between the two costs no tick: row 3 sends in the second right after row 1 ran
  // out.
  EXPECT_EQ(Tick(), (Sent{"20/OFF"}));
  EXPECT_EQ(Times(2), "0,0,1");
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(StateOf(2), RowState::Finished);
  // Tick 6: nothing is left, the pass is over; with no pass to count the rows stay as they are.
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(StateOf(0), RowState::Finished);
  EXPECT_EQ(StateOf(1), RowState::Idle);
  EXPECT_EQ(Tick(), Sent{});
}

TEST_F(SequenceRunnerTest, RepeatStartsANewPassOneTickAfterThePassEnds) {
  station.REPEATMO = 1;
  Load({{0, Step(0, 0, 2, 10, "ON")}, {1, Step(0, 0, 1, 0, "OFF")}});
  // One pass is 2 + 1 seconds of steps plus one tick in which nothing is sent and the rows are
  // armed again. The cycle is thus 4 ticks long, and 8 ticks cover two passes, ending with the
  // rows back at their loaded times.
  const std::vector<Sent> want = {{"10/ON"}, {}, {"0/OFF"}, {}, {"10/ON"}, {}, {"0/OFF"}, {}};
  for (size_t k = 0; k < want.size(); ++k) EXPECT_EQ(Tick(), want[k]) << "tick " << k + 1;
  EXPECT_EQ(StateOf(0), RowState::Armed);
  EXPECT_EQ(Times(0), "0,0,2");
}

TEST_F(SequenceRunnerTest, CountRunsThatManyPassesAndEndsAtZero) {
  station.REPEATMO = 2;
  // The count goes down as passes end and stops at "0", so "3" gives three passes. "0", "-2" and
  // "x" still run the pass that is already armed, and their text is left as it was typed.
  const struct {
    const char* count;
    int passes;
    const char* left;
  } cases[] = {{"3", 3, "0"}, {"1", 1, "0"}, {"0", 1, "0"}, {"-2", 1, "-2"}, {"x", 1, "x"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.count);
    // Each case starts from a fresh runner state, so nothing the previous case left there can
    // affect the number of passes.
    state = {};
    Load({{4, Step(0, 0, 1, 30, "ON")}});
    sequence.repeat = c.count;
    int sent = 0;
    // The longest case needs three passes of two ticks, one to send and one to end the pass. The
    // remaining ticks show that no further pass begins.
    for (int k = 0; k < 20; ++k) sent += static_cast<int>(Tick().size());
    EXPECT_EQ(sent, c.passes);
    EXPECT_EQ(sequence.repeat, c.left);
    EXPECT_EQ(StateOf(4), RowState::Finished);
  }
}

TEST_F(SequenceRunnerTest, AOneSecondRowSendsAndRunsOutInOneTick) {
  Load({{0, Step(0, 0, 1, 20, "ON")}});
  EXPECT_EQ(Tick(), (Sent{"20/ON"}));
  EXPECT_EQ(StateOf(0), RowState::Finished);
  EXPECT_EQ(Times(0), "0,0,0");
}

TEST_F(SequenceRunnerTest, ARowArmedByTypingCountsDownWithoutACommand) {
  Load({{0, Step(0, 0, 1, 10, "ON")}});
  // Typing arms the row but does not record a duration; only the load does that. With a recorded
  // duration of 0 the runner has no first second to send in, yet it still counts the row from 2 to
  // 0.
  TypeTime(sequence.rows[3], TimeBox::Seconds, "2");
  EXPECT_EQ(StateOf(3), RowState::Armed);
  EXPECT_EQ(state.StepDuration[3], 0);
  EXPECT_EQ(Tick(), (Sent{"10/ON"}));
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(Times(3), "0,0,1");
  EXPECT_EQ(Tick(), Sent{});
  EXPECT_EQ(StateOf(3), RowState::Finished);

  // Typing into a finished row changes its text but not its state.
  TypeTime(sequence.rows[3], TimeBox::Minutes, "5");
  EXPECT_EQ(StateOf(3), RowState::Finished);
  // Typing 0 into an armed row's only time makes it idle.
  Load({{6, Step(0, 1, 0, 10, "ON")}});
  TypeTime(sequence.rows[6], TimeBox::Minutes, "0");
  EXPECT_EQ(StateOf(6), RowState::Idle);
}

TEST_F(SequenceRunnerTest, LongStepsCountDownAcrossHoursAndMinutes) {
  // The count borrows across the fields: one hour less one second is 0:59:59.
  Load({{0, Step(1, 0, 0, 10, "ON")}});
  EXPECT_EQ(Tick(), (Sent{"10/ON"}));
  EXPECT_EQ(Times(0), "0,59,59");
  EXPECT_EQ(StateOf(0), RowState::Armed);
  Load({{0, Step(0, 0, 0, 10, "ON")}});
  sequence.rows[0].HH = "1.5";  // 90 minutes
  sequence.rows[0].MM = "0";
  sequence.rows[0].SS = "0";
  // The boxes were written directly and not through TypeTime, so the row is still idle from the
  // load until this check arms it. The fraction is then resolved as the first second is taken off:
  // 5400 - 1 = 5399 seconds, or 1:29:59.
  RowCheck(sequence.rows[0]);
  Tick();
  EXPECT_EQ(Times(0), "1,29,59");
}

TEST_F(SequenceRunnerTest, AFinishedRowStaysFinishedThroughSaveAndClearUntilRearmed) {
  Load({{0, Step(0, 0, 1, 10, "ON")}, {1, Step(0, 0, 5, 20, "OFF")}});
  Tick();
  ASSERT_EQ(StateOf(0), RowState::Finished);
  // Saving in the middle of a run stores what the boxes show, so the finished row's stored time is
  // now 0 and its original second is gone.
  StoreSequence(station, sequence);
  Sequence_Refresh(station, state, sequence);
  EXPECT_EQ(StateOf(0), RowState::Finished);
  EXPECT_FALSE(sequence.rows[0].enabled);
  EXPECT_EQ(station.Programs[2][0].SS, 0) << "the counted-down time is what is stored";

  ClearProgram(station);
  // The refresh brings in the cleared contents, but of the two rows only the one that had not
  // finished changes its state.
  Sequence_Refresh(station, state, sequence);
  EXPECT_EQ(StateOf(0), RowState::Finished);
  EXPECT_EQ(StateOf(1), RowState::Idle);
  EXPECT_EQ(sequence.rows[1].FLOW, "");
  EXPECT_EQ(sequence.rows[1].SV, "0");

  RearmSequence(station, state, sequence);
  // Rearming takes the state from the stored program again. That program was just cleared, so the
  // row becomes idle rather than armed, and its boxes are unlocked.
  EXPECT_EQ(StateOf(0), RowState::Idle);
  EXPECT_TRUE(sequence.rows[0].enabled);
}

TEST_F(SequenceRunnerTest, OnAndOffToggleTheFlowAndCheckTheRowWhateverItsState) {
  Load({{0, Step(0, 0, 4, 10, "")}});
  SequenceRow& row = sequence.rows[0];
  // Pressing the flow a row already has clears it, while pressing the other one replaces it
  // directly, without an empty state in between.
  ToggleRowFlow(row, "ON");
  EXPECT_EQ(row.FLOW, "ON");
  ToggleRowFlow(row, "ON");
  EXPECT_EQ(row.FLOW, "");
  ToggleRowFlow(row, "OFF");
  EXPECT_EQ(row.FLOW, "OFF");
  ToggleRowFlow(row, "ON");
  EXPECT_EQ(row.FLOW, "ON");

  // On a finished row the check turns it white (its time reads 0); its boxes stay locked.
  row.HH = row.MM = "0";
  row.SS = "1";
  // The recorded duration is made to differ from the row's one second, so this tick has only to
  // count the row down to its end.
  state.StepDuration[0] = 99;
  Tick();
  ASSERT_EQ(row.state, RowState::Finished);
  ToggleRowFlow(row, "OFF");
  EXPECT_EQ(row.state, RowState::Idle);
  // The colour state and the lock are separate: the check changes the state alone, so a row can be
  // idle and still locked.
  EXPECT_FALSE(row.enabled);
}

TEST_F(SequenceRunnerTest, SaveStoresTheRowsAndTheCountAndRefusesWhatAStepCannotHold) {
  Load({{0, Step(0, 0, 0, 0, "")}});
  // The loop mark has no box in the row, so storing must carry it over from the existing step
  // instead of building a new one.
  station.Programs[2][0].LO = true;
  SequenceRow& row = sequence.rows[0];
  row.HH = "2.5";
  row.MM = "1";
  row.SS = "30";
  // Text after a leading number is ignored, so this is stored as 12.5.
  row.SV = "12.5kg";
  row.FLOW = "ON";
  sequence.repeat = "4";
  StoreSequence(station, sequence);
  const SequenceStep& step = station.Programs[2][0];
  EXPECT_EQ(step.HH, 2);
  EXPECT_EQ(step.MM, 1);
  EXPECT_EQ(step.SS, 30);
  EXPECT_EQ(step.SV, 12.5);
  EXPECT_EQ(step.FL, "ON");
  EXPECT_TRUE(step.LO);
  EXPECT_EQ(station.REPEATNO, 4);

  // 9e9 hours do not fit the step's field. The values are converted before anything is written, so
  // the error must leave both the program and the earlier count of 4 untouched, even though the
  // new count "7" is valid by itself.
  sequence.rows[1].HH = "9e9";
  sequence.repeat = "7";
  try {
    StoreSequence(station, sequence);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kErrOverflow);
  }
  EXPECT_EQ(station.Programs[2][1].HH, 0);
  EXPECT_EQ(station.REPEATNO, 4) << "nothing changed";

  ClearProgram(station);
  SequenceStep cleared = Step(0, 0, 0, 0, "");
  cleared.LO = true;
  EXPECT_EQ(station.Programs[2][0], cleared) << "the loop mark stays";
}

TEST_F(SequenceRunnerTest, RowsAndFlowBoxesShowTheirStateByColour) {
  EXPECT_EQ(RowBack(RowState::Idle), (Rgb{255, 255, 255}));
  EXPECT_EQ(RowBack(RowState::Armed), (Rgb{255, 255, 210}));
  EXPECT_EQ(RowBack(RowState::Finished), (Rgb{200, 200, 200}));
  EXPECT_EQ(FlowBoxLook("ON").fore, (Rgb{0, 50, 0}));
  EXPECT_EQ(FlowBoxLook("ON").back, (Rgb{150, 230, 200}));
  EXPECT_EQ(FlowBoxLook("OFF").fore, (Rgb{50, 0, 0}));
  EXPECT_EQ(FlowBoxLook("OFF").back, (Rgb{230, 150, 150}));
  // The comparison is case-sensitive: "on" gets the plain white look, the same as a text that is
  // no flow.
  EXPECT_EQ(FlowBoxLook("on").back, (Rgb{255, 255, 255}));
  EXPECT_EQ(FlowBoxLook("").fore, (Rgb{0, 0, 0}));
}

TEST_F(SequenceRunnerTest, TheRepeatButtonTogglesTheStoredMode) {
  // The argument is the button's present caption and the result is the mode to store, so "Count"
  // leads to 1, the repeating mode. An empty caption also gives 1.
  EXPECT_EQ(RepeatModeAfterClick("Count"), 1);
  EXPECT_EQ(RepeatModeAfterClick("Repeat"), 2);
  EXPECT_EQ(RepeatModeAfterClick(""), 1);
  EXPECT_EQ(RepeatModeOf(1), RepeatMode::Repeat);
  // Only the stored value 1 is read as repeating; 0, 3 and -1 fall back to counting just as 2
  // does, so an unset mode can't loop without end.
  for (int16_t mode : {0, 2, 3, -1}) EXPECT_EQ(RepeatModeOf(mode), RepeatMode::Count);
}

}  // namespace
