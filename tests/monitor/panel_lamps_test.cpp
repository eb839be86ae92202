// SPDX-License-Identifier: MIT
#include "monitor/panel_lamps.h"

#include <gtest/gtest.h>

#include "support/recording_canvas.h"

namespace {

using Kind = RecordingCanvas::Kind;

// Checks where and in which colours DrawPanelLamps paints its lamps, for the Refresh and Layout
// looks and for models 0 and 1. Each case draws on a fresh RecordingCanvas, Lamps() reduces the
// recorded filled circles to position, fill and outline, and the loop compares them by index with
// the table. Draw order therefore matters: a lamp painted correctly but out of turn fails.
struct Lamp {
  int x;
  int y;
  Rgb fill;
  Rgb outline;
};

std::vector<Lamp> Lamps(const RecordingCanvas& canvas) {
  std::vector<Lamp> lamps;
  for (const auto& c : canvas.Of(Kind::FilledCircle)) {
    // The radius is checked here because Lamp does not carry it. EXPECT is needed, as gtest's
    // ASSERT macros cannot return from a non-void function.
    EXPECT_EQ(c.radius, 6);
    lamps.push_back({c.x1, c.y1, c.colour, c.outline});
  }
  return lamps;
}

constexpr Rgb kWhite{255, 255, 255};
constexpr Rgb kBlack{0, 0, 0};
constexpr Rgb kSoftOn{0, 220, 100};
constexpr Rgb kSoftOff{220, 0, 100};

}  // namespace

TEST(PanelLamps, EachFamilyAndLookDrawsItsLampsInPlace) {
  const MonitorPanelLayout layout = LayoutMonitorPanel(240);
  const ChannelState relay_safe{.Present = true, .FlowOn = false, .SafeOn = true, .RelayOn = true};
  const ChannelState flowing{.Present = true, .FlowOn = true, .SafeOn = false, .RelayOn = false};
  // The three flags are on although the channel is absent, so the grey fills expected below show
  // that absence overrides them.
  const ChannelState absent{.Present = false, .FlowOn = true, .SafeOn = true, .RelayOn = true};
  const Rgb grey{150, 150, 150};

  struct Case {
    const char* name;
    LampLook look;
    int16_t model;
    ChannelState channel;
    std::vector<Rgb> fills;  // REMOTE, RELAY, SAFE, FLOW, or FLOW alone
    Rgb outline;
  } cases[] = {
      {"refresh 1000",
       LampLook::Refresh,
       1,
       relay_safe,
       {kSoftOff, kSoftOn, kSoftOn, kSoftOff},
       kWhite},
      {"refresh 1000 flowing",
       LampLook::Refresh,
       1,
       flowing,
       {kSoftOff, kSoftOff, kSoftOff, kSoftOn},
       kWhite},
      {"refresh 200", LampLook::Refresh, 0, flowing, {kSoftOn}, kWhite},
      {"layout 1000",
       LampLook::Layout,
       1,
       relay_safe,
       {{255, 0, 0}, {0, 255, 0}, {0, 255, 0}, {255, 0, 0}},
       kBlack},
      {"layout 1000 absent", LampLook::Layout, 1, absent, {grey, grey, grey, grey}, kBlack},
      {"layout 200", LampLook::Layout, 0, flowing, {{0, 255, 0}}, kBlack},
      {"layout 200 absent", LampLook::Layout, 0, absent, {grey}, kBlack},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    RecordingCanvas canvas;
    DrawPanelLamps(canvas, c.look, c.model, c.channel, layout);
    EXPECT_EQ(canvas.calls.size(), c.fills.size());
    std::vector<Lamp> lamps = Lamps(canvas);
    // Stops before the indexing below can run past the tables. places has four entries for model 1
    // and one otherwise, so a new case needs the same number of fills.
    ASSERT_EQ(lamps.size(), c.fills.size());
    const std::vector<std::pair<int, int>> places =
        c.model == 1 ? std::vector<std::pair<int, int>>{{40, 15}, {120, 15}, {200, 15}, {171, 155}}
                     : std::vector<std::pair<int, int>>{{171, 155}};
    for (size_t k = 0; k < lamps.size(); ++k) {
      EXPECT_EQ(lamps[k].x, places[k].first);
      EXPECT_EQ(lamps[k].y, places[k].second);
      EXPECT_EQ(lamps[k].fill, c.fills[k]) << k;
      EXPECT_EQ(lamps[k].outline, c.outline);
    }
  }
}
