// SPDX-License-Identifier: MIT
#include "plant.h"

#include <gtest/gtest.h>

#include <functional>

#include "faults.h"
#include "hex_bytes.h"

namespace {

// Tests the simulated device behind the frames. Commands are decoded from real frames and applied
// to a demo plant, whose channel state is then read back, so the command table covers decoding and
// applying together. Other tests advance the plant in small steps to check the flow lag, the stuck
// fault and the totalizer, or compare the noise of reported values. Each plant is built from a
// seed and changed in place by commands and steps.
DeviceCommand Decode(int model, const char* frame) {
  FrameDecoder decoder{model, {}};
  const Bytes bytes = HexBytes(frame);
  std::vector<DecodeEvent> events;
  FeedDecoder(decoder, bytes.data(), bytes.size(), events);
  EXPECT_EQ(events.size(), 1u);
  // The size check above does not stop the test; at() throws on an empty list, where [] would read
  // past its end.
  EXPECT_EQ(events.at(0).kind, DecodeKind::Accepted) << ReasonText(events.at(0).reason);
  return events.at(0).command;
}

struct CommandCase {
  int model;
  const char* frame;                        // all address channel 3 (index 2)
  std::function<void(SimChannel&)> before;  // state to start from, on top of the demo's
  std::function<void(const SimChannel&)> check;
};

TEST(Plant, EveryCommandOfBothFamiliesChangesTheChannel) {
  // Channel 3 of the demo: 500 sccm full scale, divisor 1, SV 200, flow and totalizer off.
  const auto same = [](SimChannel&) {};
  const CommandCase cases[] = {
      {0, "02 33 53 37 02 00 F1 B0 03", same, [](auto& c) { EXPECT_TRUE(c.safe_on); }},
      {1, "02 02 D0 01 D3 03", same, [](auto& c) { EXPECT_TRUE(c.safe_on); }},
      {0, "02 33 53 37 02 00 F0 AF 03", [](auto& c) { c.safe_on = true; },
       [](auto& c) { EXPECT_FALSE(c.safe_on); }},
      {1, "02 02 D0 00 D2 03", [](auto& c) { c.safe_on = true; },
       [](auto& c) { EXPECT_FALSE(c.safe_on); }},
      {0, "02 33 53 38 02 00 F1 B1 03", same, [](auto& c) { EXPECT_TRUE(c.sum_running); }},
      {1, "02 02 73 01 70 03", same, [](auto& c) { EXPECT_TRUE(c.sum_running); }},
      {0, "02 33 53 38 02 00 F0 B0 03", [](auto& c) { c.sum_running = true; },
       [](auto& c) { EXPECT_FALSE(c.sum_running); }},
      {1, "02 02 73 02 73 03", [](auto& c) { c.sum_running = true; },
       [](auto& c) { EXPECT_FALSE(c.sum_running); }},
      {0, "02 33 53 38 02 00 F2 B2 03",
       [](auto& c) {
         // Starts with the totalizer running to show that a reset clears the sum but does not stop
         // it. The model 1 row shows the other side: a stopped one stays stopped.
         c.sum = 123;
         c.sum_running = true;
       },
       [](auto& c) {
         EXPECT_EQ(c.sum, 0);
         EXPECT_TRUE(c.sum_running);
       }},
      {1, "02 02 73 00 71 03", [](auto& c) { c.sum = 123; },
       [](auto& c) {
         EXPECT_EQ(c.sum, 0);
         EXPECT_FALSE(c.sum_running);
       }},
      {0, "02 33 53 36 02 00 F1 AF 03", same, [](auto& c) { EXPECT_TRUE(c.flow_on); }},
      {1, "02 02 F0 01 F3 03", same, [](auto& c) { EXPECT_TRUE(c.flow_on); }},
      {0, "02 33 53 36 02 00 F0 AE 03", [](auto& c) { c.flow_on = true; },
       [](auto& c) { EXPECT_FALSE(c.flow_on); }},
      {1, "02 02 F0 00 F2 03", [](auto& c) { c.flow_on = true; },
       [](auto& c) { EXPECT_FALSE(c.flow_on); }},
      {0, "02 33 53 34 02 01 2C E9 03", same, [](auto& c) { EXPECT_EQ(c.sv, 300u); }},
      {1, "02 02 A0 01 2C 8F 03", same, [](auto& c) { EXPECT_EQ(c.sv, 300u); }},
      {0, "02 33 53 34 06 00 FA 00 F2 00 F1 9D 03", same,
       [](auto& c) {
         // The six data bytes are three pairs: 00 FA sets SV to 250, 00 F2 sets unit 2 and 00 F1
         // turns the flow on.
         EXPECT_EQ(c.sv, 250u);
         EXPECT_TRUE(c.flow_on);
         EXPECT_EQ(c.unit, 2);
       }},
      {1, "02 02 F5 00 FA 01 0C 03", same,
       [](auto& c) {
         EXPECT_EQ(c.sv, 250u);
         EXPECT_TRUE(c.flow_on);
       }},
      // Flow byte 02 (a flow text other than ON or OFF) sets SV and leaves flow as it is.
      {1, "02 02 F5 00 FA 02 0F 03", [](auto& c) { c.flow_on = true; },
       [](auto& c) {
         EXPECT_EQ(c.sv, 250u);
         EXPECT_TRUE(c.flow_on);
       }},
      // "100.0": SV 200 of divisor 1 stays 200 display units, now 2000 device units.
      {0, "02 33 53 32 04 00 F1 03 E8 98 03", same,
       [](auto& c) {
         EXPECT_EQ(c.full_scale, 1000u);
         EXPECT_EQ(c.decimal_code, 0xF1);
         EXPECT_EQ(c.divisor, 10);
         EXPECT_EQ(c.sv, 2000u);
       }},
      {1, "02 02 E0 00 00 27 10 00 64 B1 03", same,
       [](auto& c) {
         EXPECT_EQ(c.full_scale, 10000u);
         EXPECT_EQ(c.decimal_code, 0xF2);
         EXPECT_EQ(c.divisor, 100);
         // The divisor goes from 1 to 100 and SV keeps its 200 display units, so it becomes 200 *
         // 100. That is twice the new full scale of 10000, and it is not clamped.
         EXPECT_EQ(c.sv, 20000u);
       }},
      {0, "02 33 53 35 02 00 F1 AE 03", same, [](auto& c) { EXPECT_EQ(c.unit, 1); }},
      {1, "02 02 E2 01 E1 03", same, [](auto& c) { EXPECT_EQ(c.unit, 1); }},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.frame);
    Plant plant = DemoPlant(1);
    c.before(plant.channels[2]);
    // Copied after the row's own preparation, so the comparison below sees only what the command
    // changed.
    const Plant untouched = plant;
    EXPECT_EQ(ApplyCommand(plant, Decode(c.model, c.frame)), "");
    c.check(plant.channels[2]);
    for (int i : {0, 1, 3, 4, 5, 6, 7}) {
      EXPECT_EQ(plant.channels[i].sv, untouched.channels[i].sv);
      EXPECT_EQ(plant.channels[i].flow_on, untouched.channels[i].flow_on);
    }
  }
}

TEST(Plant, AbsentChannelsRefuseCommands) {
  Plant plant = DemoPlant(1);
  // The list holds indices, while the refusal counts from 1: index 2 is absent and reported as
  // channel 3. The frames themselves still decode; it is the plant that refuses, data requests
  // included.
  SetPresentChannels(plant, {0, 1});
  EXPECT_EQ(ApplyCommand(plant, Decode(1, "02 02 D0 01 D3 03")), "channel 3 absent");
  EXPECT_FALSE(plant.channels[2].safe_on);
  EXPECT_EQ(ApplyCommand(plant, Decode(0, "02 33 52 30 14 C9 03")), "channel 3 absent");
  EXPECT_EQ(ApplyCommand(plant, Decode(0, "02 31 53 37 02 00 F1 AE 03")), "");
}

// Simulated time only, in steps of 10 ms: 60 seconds are 6000 steps. The cast cuts off, so a rest
// shorter than a step is dropped.
void RunFor(Plant& plant, double seconds) {
  for (int i = 0; i < int(seconds * 100); ++i) StepPlant(plant, 0.01);
}

TEST(Plant, PvFollowsSvWithAOneSecondLagAndFallsToZero) {
  Plant plant = DemoPlant(1);
  SimChannel& ch = plant.channels[2];  // 500 full scale, SV 200, flow off, PV 0
  ch.flow_on = true;
  RunFor(plant, 1.0);
  // After one time constant PV has covered 63 % of the way, about 126.4 of 200. The relay is still
  // off there and must be on once PV has reached SV.
  EXPECT_NEAR(ch.pv, 200 * (1 - std::exp(-1.0)), 0.5);
  EXPECT_FALSE(ch.relay_on);
  RunFor(plant, 9.0);
  EXPECT_NEAR(ch.pv, 200, 0.1);
  EXPECT_TRUE(ch.relay_on);

  ch.sv = 800;  // above full scale: the valve is wide open
  RunFor(plant, 10.0);
  EXPECT_NEAR(ch.pv, 500, 0.1);

  ch.flow_on = false;
  RunFor(plant, 10.0);
  // Exactly 0 is required. A pure one-second lag would still leave 500 * exp(-10), about 0.02, so
  // the plant has to bring the remainder down to 0.
  EXPECT_EQ(ch.pv, 0);
  EXPECT_FALSE(ch.relay_on);
  // The noise must not show on a channel without flow, or the station would read a small value.
  EXPECT_EQ(ReportedPV(plant, 2), 0u);
}

// A stuck plant reads a true 0 with flow on and SV kept, and follows again once freed.
TEST(Plant, StuckChannelFallsToZeroWhileSvStays) {
  Plant plant = DemoPlant(1);
  SimChannel& ch = plant.channels[2];
  ch.flow_on = true;
  RunFor(plant, 10.0);
  ch.stuck = true;
  RunFor(plant, 10.0);
  EXPECT_EQ(ReportedPV(plant, 2), 0u);
  EXPECT_EQ(ch.sv, 200u);
  EXPECT_TRUE(ch.flow_on);
  EXPECT_FALSE(ch.relay_on);
  ch.stuck = false;
  RunFor(plant, 10.0);
  EXPECT_NEAR(ch.pv, 200, 0.1);
}

TEST(Plant, StuckWindowOfTheFaultOptions) {
  // A length of 0 means no end. The window includes its start but not its end: from 5 for 10
  // seconds, 5 and 14.9 are stuck and 15 is not.
  const struct {
    double after, length, at;
    bool stuck;
  } cases[] = {{0, 0, 0, true}, {0, 0, 1e6, true},   {5, 0, 4.9, false},
               {5, 0, 5, true}, {5, 10, 14.9, true}, {5, 10, 15, false}};
  for (const auto& c : cases) {
    FaultConfig config;
    config.stuck_channel = 3;
    config.stuck_after_s = c.after;
    config.stuck_for_s = c.length;
    EXPECT_EQ(StuckAt(config, c.at), c.stuck) << c.after << " " << c.length << " " << c.at;
  }
  // No channel is named here, so the time alone must not make anything stick.
  EXPECT_FALSE(StuckAt(FaultConfig{}, 10));
}

TEST(Plant, TotalizerIntegratesPvOnlyWhileRunning) {
  Plant plant = DemoPlant(1);
  SimChannel& ch = plant.channels[0];  // 50.0 sccm steady (500 device units), totalizer running
  ch.sum = 0;
  RunFor(plant, 60.0);
  // The flow is per minute and the sum in display units, so 50.0 sccm over 60 seconds adds 50.0,
  // not 500.
  EXPECT_NEAR(ch.sum, 50.0, 0.01);
  ch.sum_running = false;
  RunFor(plant, 10.0);
  EXPECT_NEAR(ch.sum, 50.0, 0.01);
}

TEST(Plant, NoiseIsSmallAndRepeatsWithTheSeed) {
  Plant a = DemoPlant(42);
  Plant b = DemoPlant(42);
  for (int i = 0; i < 100; ++i) {
    const uint32_t pv = ReportedPV(a, 0);  // steady at 500 of 1000
    // Noise is a share of the full scale of 1000; the extra 0.5 allows for rounding to a whole
    // device unit.
    EXPECT_NEAR(double(pv), 500.0, kPvNoiseFraction * 1000 + 0.5);
    // Both plants are read equally often, because a reading moves its plant's noise on.
    EXPECT_EQ(pv, ReportedPV(b, 0));
  }
}

}  // namespace
