// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "channel_view/sequence_runner.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/set_value_frame.h"
#include "support/test_platform.h"

namespace {

// The time sequence of channel 3 with ramps on some rows.
struct SequenceRampTest : ::testing::Test {
  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    station.ViewChannel = 3;
    station.REPEATMO = 2;
    ChannelState& ch = station.Channels[2];
    ch.Present = true;
    ch.Scale = 1;
    ch.FullScale = 500;
    ch.SV = 10;
  }

  void Row(int row, int16_t ss, double sv, int32_t ramp, std::string flow = "ON") {
    station.Programs[2][row] = {.HH = 0, .MM = 0, .SS = ss, .SV = sv, .FL = flow};
    station.Ramps[2][row] = ramp;
  }

  // The command of each receive tick, "" for none; the controller takes each.
  std::vector<std::string> Run(int ticks) {
    RearmSequence(station, state, sequence);
    return Ticks(ticks);
  }

  // The same on the rows as they stand.
  std::vector<std::string> Ticks(int ticks) {
    std::vector<std::string> out;
    for (int t = 0; t < ticks; ++t) {
      port.sent.clear();
      RunSequenceSecond(station, state, sequence);
      EXPECT_LE(port.sent.size(), 1u);
      if (port.sent.empty()) {
        out.push_back("");
        continue;
      }
      const Bytes& frame = port.sent[0].frame;
      station.Channels[2].SV = frame[3] * 256 + frame[4];
      out.push_back(DescribeSetValueFrame(frame));
    }
    return out;
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
  SequenceRows sequence;
};

using Sent = std::vector<std::string>;

// A ramp as long as its step ends in the tick after the step, where the pass ends and nothing else
// would go out.
TEST_F(SequenceRampTest, ARampRunsFromTheSvInForceToTheRowsSvOverRSeconds) {
  Row(0, 4, 50, 4);
  EXPECT_EQ(Run(6), (Sent{"CH3 10 ON", "CH3 20", "CH3 30", "CH3 40", "CH3 50", ""}));
  EXPECT_FALSE(state.Ramp.active);
}

TEST_F(SequenceRampTest, TheNextRowCutsTheRampAndRampsOnFromTheSvThenInForce) {
  Row(0, 2, 50, 8);
  Row(1, 3, 20, 2, "OFF");
  EXPECT_EQ(Run(5), (Sent{"CH3 10 ON", "CH3 15", "CH3 15 OFF", "CH3 17", "CH3 20"}));
}

// Rows without a ramp jump as they always did, and cut a ramp under way.
TEST_F(SequenceRampTest, ARowWithoutARampJumpsAndEndsTheRampBeforeIt) {
  Row(0, 2, 50, 4);
  Row(1, 2, 30, 0, "");
  EXPECT_EQ(Run(5), (Sent{"CH3 10 ON", "CH3 20", "CH3 30 -", "", ""}));
  EXPECT_FALSE(state.Ramp.active);
}

// A row whose line cannot be drawn goes out as a row without a ramp would, and the sequence runs on
// to the next row.
TEST_F(SequenceRampTest, ARowWhoseRampCannotBeDrawnGoesAsARowWithoutOne) {
  const struct {
    const char* why;
    double full_scale;
    const char* typed_sv;
    Sent sent;
    std::size_t told;
  } cases[] = {
      // Before the controller reported a full scale, the line would be held at 0.
      {"no full scale reported", 0, "50", {"CH3 50 ON", "", "CH3 20 ON", ""}, 0},
      // No line reaches an SV beyond any number: refused once, as without a ramp, where the row
      // stood still and told it again every second.
      {"typed SV beyond any number", 500, "1e400", {"", "", "CH3 20 ON", ""}, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    state = {};
    platform.messages.clear();
    station.Channels[2].SV = 10;
    station.Channels[2].FullScale = c.full_scale;
    Row(0, 2, 50, 3);
    Row(1, 2, 20, 0);
    RearmSequence(station, state, sequence);
    sequence.rows[0].SV = c.typed_sv;
    EXPECT_EQ(Ticks(4), c.sent);
    EXPECT_EQ(platform.messages.size(), c.told);
  }
}

// The last pass is over while its ramp still runs: what the operator sets for the next run
// meanwhile, a pass count or the repeat mode, starts no pass by itself, as it would not have once
// the program was over without a ramp; the ramp only goes on to its end.
TEST_F(SequenceRampTest, WhatIsSetWhileTheLastPassesRampRunsOnStartsNoPass) {
  const struct {
    const char* why;
    void (*set)(Station& station, SequenceRows& sequence);
  } cases[] = {
      {"a pass count typed", [](Station&, SequenceRows& sequence) { sequence.repeat = "2"; }},
      {"the repeat mode chosen", [](Station& station, SequenceRows&) { station.REPEATMO = 1; }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.why);
    state = {};
    station.REPEATMO = 2;
    sequence.repeat = "";
    station.Channels[2].SV = 10;
    Row(0, 2, 50, 4);
    // The row runs out after 2 s, the pass is over in the third, and the ramp runs on.
    EXPECT_EQ(Run(3), (Sent{"CH3 10 ON", "CH3 20", "CH3 30"}));
    c.set(station, sequence);
    EXPECT_EQ(Ticks(3), (Sent{"CH3 40", "CH3 50", ""}));
    EXPECT_FALSE(SequenceWaiting(sequence));
  }
}

}  // namespace
