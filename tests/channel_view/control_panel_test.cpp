// SPDX-License-Identifier: MIT
#include "channel_view/control_panel.h"

#include <gtest/gtest.h>

#include "common/run_time_error.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "support/channel_state_builder.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

// Exercises the control panel functions of the channel view without a window: status texts and
// colours, the limit on a typed set value, the flow selector, and the sending of a waiting
// setting. The tests share a fixture that opens a fake port and views channel 3, so the channel
// under test is index 2 in Channels and in the frames. Expected frames come from BuildFrame and
// are compared with what the fake port recorded, so the tests check which command goes out with
// which arguments, not how bytes are encoded.
CommandArgs Args(std::string value, std::string flow = "", int16_t unit = 0) {
  CommandArgs args;
  args.value = std::move(value);
  args.flow = std::move(flow);
  args.unit = unit;
  return args;
}

ChannelViewState Pending(bool sv, bool fs, bool unit) {
  ChannelViewState state;
  state.SvSetPending = sv;
  state.FsSetPending = fs;
  state.UnitSetPending = unit;
  return state;
}

struct ControlPanelTest : ::testing::Test {
  // The port has to be open before a setting is sent; a closed one refuses the command with a
  // message. ViewChannel counts from 1, unlike the Channels index.
  void SetUp() override {
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    station.ViewChannel = 3;
  }

  // Declaration order matters: the port takes the platform's address and the station is built from
  // both, so they must exist first and be destroyed last.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
};

TEST_F(ControlPanelTest, StatusBoxesShowTheViewedChannel) {
  ChannelState& channel = station.Channels[2];
  channel = ChannelStateBuilder().Flow().Unit(1).FullScale(100).SV(25).Scale(10).PV(12.34).Sum(0);
  StatusLook look = ChannelStatus(station);
  EXPECT_EQ(look.texts,
            (std::array<std::string, 6>{"12.3", "25.0", "100.0", "ON", "[slpm]", "0.000 e+0"}));
  EXPECT_EQ(look.flow_back, (Rgb{60, 200, 100}));
  EXPECT_EQ(look.flow_fore, (Rgb{160, 255, 200}));

  channel.FlowOn = false;
  channel.UnitCode = 3;
  // Scale changes only the decimals shown, not the value: 12.34 reads "12.3" at scale 10 and "12."
  // at 5, where the point stays without digits. Unit code 3 gives an empty text.
  channel.Scale = 5;
  channel.Sum = 123456789;
  look = ChannelStatus(station);
  EXPECT_EQ(look.texts, (std::array<std::string, 6>{"12.", "25.", "100.", "OFF", "", "1.235 e+8"}));
  EXPECT_EQ(look.flow_back, (Rgb{230, 100, 100}));
  EXPECT_EQ(look.flow_fore, (Rgb{255, 220, 220}));
}

TEST_F(ControlPanelTest, AViewChannelOutsideOneToEightIsASubscriptError) {
  // 0 and 9 lie just outside the two ends of the range; -1 covers a negative index.
  for (int16_t view : {0, 9, -1}) {
    station.ViewChannel = view;
    try {
      ChannelStatus(station);
      ADD_FAILURE() << view;
    } catch (const RunTimeError& error) {
      EXPECT_EQ(error.number, kErrSubscript) << view;
    }
  }
}

TEST_F(ControlPanelTest, ASetValueAboveTheShownFullScaleBecomesThatFullScale) {
  const struct {
    const char* typed;
    const char* full_scale;
    // Empty when the typed value is not above the full scale, which includes an equal one.
    // Otherwise it is the full scale written anew as a number, so "12.50" gives "12.5". A full
    // scale of "abc" counts as 0, so a typed 5 becomes "0".
    std::optional<std::string> want;
  } cases[] = {
      {"150", "100.", "100"},  {"100", "100.", std::nullopt}, {"99.5", "100.", std::nullopt},
      {"20", "12.50", "12.5"}, {"abc", "100.", std::nullopt}, {"5", "abc", "0"},
      {" 1e3", "500.", "500"}, {"-5", "0.", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(SetValueWithinFullScale(c.typed, c.full_scale), c.want)
        << c.typed << " " << c.full_scale;
  }
}

TEST_F(ControlPanelTest, TheFlowSelectorTogglesAndLocksWhileASetValueOrFullScaleWaits) {
  EXPECT_EQ(FlowSelectorAtLoad().caption, "ON");
  EXPECT_EQ(FlowSelectorAtLoad().back, (Rgb{150, 230, 200}));
  const FlowSelectorLook off = ToggledFlowSelector("ON");
  EXPECT_EQ(off.caption, "OFF");
  EXPECT_EQ(off.back, (Rgb{230, 150, 150}));
  // Only the exact caption "ON" turns to OFF; an empty or lower-case one turns to ON.
  for (const char* caption : {"OFF", "", "on"}) {
    EXPECT_EQ(ToggledFlowSelector(caption).caption, "ON") << caption;
    EXPECT_EQ(ToggledFlowSelector(caption).back, (Rgb{150, 230, 200})) << caption;
  }

  EXPECT_FALSE(FlowSelectorLocked(state));
  state.UnitSetPending = true;
  EXPECT_FALSE(FlowSelectorLocked(state));
  state.SvSetPending = true;
  EXPECT_TRUE(FlowSelectorLocked(state));
  state.SvSetPending = false;
  state.FsSetPending = true;
  EXPECT_TRUE(FlowSelectorLocked(state));
}

TEST_F(ControlPanelTest, TheWaitingRequestGoesOutForTheViewedChannelAndClearsItsFlag) {
  station.Channels[2].Scale = 1;
  // In order: set value, flow selector, full scale, unit. The set value command carries the first
  // two together; the others carry one each.
  const SettingEntries entries{"100", "OFF", "500", 2};
  const struct {
    // With several flags up, the set value goes before the full scale and the full scale before
    // the unit, one request per call.
    bool sv, fs, unit;
    SettingRequest want;
    std::optional<Bytes> frame;
  } cases[] = {
      {false, false, false, SettingRequest::None, std::nullopt},
      {true, true, true, SettingRequest::SetValue,
       BuildFrame(1, Command::SV_FLOW_SET, 2, Args("100", "OFF"))},
      {false, true, true, SettingRequest::FullScale,
       BuildFrame(1, Command::FV_SET, 2, Args("500"))},
      {false, false, true, SettingRequest::Unit,
       BuildFrame(1, Command::UNIT_SET, 2, Args("", "", 2))},
  };
  for (const auto& c : cases) {
    port.sent.clear();
    state = Pending(c.sv, c.fs, c.unit);
    const SettingRequest request = PendingSetting(state);
    EXPECT_EQ(request, c.want);
    SendSetting(station, state, request, entries);
    // With no request there is no frame to compare, and PendingSetting rightly stays None, so the
    // flag check below must be skipped.
    if (!c.frame) {
      EXPECT_TRUE(port.sent.empty());
      continue;
    }
    ASSERT_EQ(port.sent.size(), 1u);
    EXPECT_EQ(port.sent[0].frame, *c.frame);
    EXPECT_NE(PendingSetting(state), c.want) << "its flag is cleared";
  }
  EXPECT_TRUE(platform.messages.empty());

  // A closed port refuses the command; the request is done with all the same.
  port.SetPortOpen(false);
  port.sent.clear();
  state = Pending(true, false, false);
  SendSetting(station, state, PendingSetting(state), entries);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(platform.messages, std::vector<std::string>{"[CTRL_SV_FLOW_SET] Port Closed"});
  EXPECT_EQ(PendingSetting(state), SettingRequest::None);

  state = Pending(true, true, true);
  state.PageEnd = 40;
  // PageEnd stands for the rest of the state: dropping the requests must not reset it.
  DropPendingSettings(state);
  EXPECT_EQ(PendingSetting(state), SettingRequest::None);
  EXPECT_EQ(state.PageEnd, 40);
}

}  // namespace
