// SPDX-License-Identifier: MIT
#include "history_view/history_graph.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_canvas.h"
#include "support/test_platform.h"
#include "trend/trend_drawing.h"

namespace {

using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

// Draws the history graph onto a canvas that records each call, then compares the recorded lines
// and texts with pixel positions worked out by hand. A test sets the scale in VIEW_X, picks
// channels in `selected`, fills the station's log through Log, and calls Draw, which passes that
// shared state to the drawing code. LinesIn then separates curves, grid and ticks by colour alone.
// VIEW_X must be set before Log wherever the SV line is checked, because Log derives the SV
// samples from it.
constexpr Rgb kGrid{20, 30, 20};
constexpr Rgb kLabel{200, 200, 200};
constexpr Rgb kAxis{255, 255, 255};

Call LineCall(int x1, int y1, int x2, int y2, Rgb colour) {
  return {Kind::Line, x1, y1, x2, y2, 0, colour, {}, {}};
}

class HistoryGraphTest : public ::testing::Test {
 protected:
  // Runs after the members below are built, so the station exists when its colours are filled in;
  // the tests look up curves by these colours.
  HistoryGraphTest() { FillChannelColorTable(station); }

  // `count` samples; channel c's PV of sample n is `pv(c, n)`, its SV a tenth of the scale.
  template <typename Pv>
  void Log(int count, Pv pv) {
    // assign replaces the whole log, so a test can call Log again with fewer samples and keep
    // nothing from the longer run.
    station.Logging.PvSamples.assign(count, LogSample{});
    station.Logging.SvSamples.assign(count, LogSample{});
    for (int n = 0; n < count; ++n) {
      for (int c = 0; c < 8; ++c) {
        station.Logging.PvSamples[n][c] = pv(c, n);
        // With VIEW_X at 50 this stores 5.0, which is 50 of the 500 pixels. Dividing by 10.0 keeps
        // the fraction for scales that are not multiples of ten.
        station.Logging.SvSamples[n][c] = station.VIEW_X / 10.0;
      }
    }
    station.Logging.SampleCount = count;
  }

  // Each call starts with an empty canvas, so indexes into `calls` count from the start of this
  // one drawing.
  RecordingCanvas Draw(int width, int height, bool sv_line = true) {
    RecordingCanvas canvas;
    Draw_History_Graph(canvas, width, height, station, selected, sv_line);
    return canvas;
  }

  // Keeps drawing order, so the first and last entries are the oldest and newest segments of a
  // curve.
  std::vector<Call> LinesIn(const RecordingCanvas& canvas, Rgb colour) const {
    std::vector<Call> lines;
    for (const Call& c : canvas.Of(Kind::Line)) {
      if (c.colour == colour) lines.push_back(c);
    }
    return lines;
  }

  // Declaration order matters: the port takes the platform's address and the station takes both,
  // so they must be constructed in this order.
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  std::array<bool, 8> selected{};
};

TEST_F(HistoryGraphTest, TheValueScaleSpans500PixelsWithRightAlignedLabels) {
  station.VIEW_X = 50;
  selected[0] = true;
  Log(2, [](int, int n) { return n == 0 ? 0.0 : 50.0; });
  const RecordingCanvas canvas = Draw(1000, 600);
  ASSERT_EQ(canvas.calls[0].kind, Kind::Clear);
  EXPECT_EQ(canvas.calls[0].colour, (Rgb{22, 49, 99}));
  EXPECT_EQ(canvas.calls[1], LineCall(80, 550, 80, 20, kAxis));

  std::vector<Call> labels;
  for (const Call& c : canvas.Of(Kind::Text)) {
    // Scale labels share x = 15, which sets them apart from any time labels.
    if (c.x1 == 15) labels.push_back(c);
  }
  ASSERT_EQ(labels.size(), 21u);
  // The step is 50 / 20 = 2.5. The whole part is padded to five characters and a fraction follows
  // it, so "2.5" comes out wider than "5".
  const std::pair<int, std::string> some[] = {{0, "    0"}, {1, "    2.5"},  {2, "    5"},
                                              {4, "   10"}, {19, "   47.5"}, {20, "   50"}};
  for (const auto& [k, text] : some) {
    EXPECT_EQ(labels[k].text, text) << k;
    EXPECT_EQ(labels[k].y1, 545 - 25 * k);
    EXPECT_EQ(labels[k].colour, kLabel);
  }
  // Grid every fifth division across the plot with a long tick; short ticks between.
  EXPECT_EQ(LinesIn(canvas, kGrid).front(), LineCall(80, 550, 980, 550, kGrid));
  EXPECT_EQ(LinesIn(canvas, kGrid).size(), 21u);
  // Twenty label steps of 25 pixels hold five divisions of 5 pixels each; four in every step get a
  // short tick, giving 20 * 4 = 80.
  EXPECT_EQ(LinesIn(canvas, Rgb{150, 150, 150}).size(), 80u);
  EXPECT_EQ(LinesIn(canvas, Rgb{150, 150, 150})[0], LineCall(80, 545, 75, 545, {150, 150, 150}));

  // A PV of VIEW_X lies 500 pixels above the baseline: a steep step, shadows left and right.
  const Rgb red = station.ChannelColorTable[0];
  const std::vector<Call> pv = LinesIn(canvas, red);
  ASSERT_EQ(pv.size(), 1u);
  EXPECT_EQ(pv[0], LineCall(80, 550, 90, 50, red));
  EXPECT_EQ(LinesIn(canvas, DarkShade(red))[0], LineCall(79, 550, 89, 50, DarkShade(red)));
  // SV a tenth of the scale, in the light shade, 50 pixels up.
  EXPECT_EQ(LinesIn(canvas, LightShade(red)),
            (std::vector<Call>{LineCall(80, 500, 90, 500, LightShade(red))}));
}

TEST_F(HistoryGraphTest, LabelsAtEveryScale) {
  const struct {
    int16_t view_x;
    const char* first_steps;  // labels 1 and 20
    const char* top;
  } cases[] = {{5000, "  250", " 5000"},
               {2500, "  125", " 2500"},
               {1000, "   50", " 1000"},
               {500, "   25", "  500"},
               {100, "    5", "  100"}};
  for (const auto& c : cases) {
    // No channel is selected and nothing is logged, so the only texts are the 21 scale labels and
    // no time label shifts the indexes.
    station.VIEW_X = c.view_x;
    std::vector<std::string> labels;
    for (const Call& call : Draw(1000, 600).Of(Kind::Text)) labels.push_back(call.text);
    ASSERT_EQ(labels.size(), 21u);
    EXPECT_EQ(labels[0], "    0");
    EXPECT_EQ(labels[1], c.first_steps) << c.view_x;
    EXPECT_EQ(labels[20], c.top) << c.view_x;
  }
}

TEST_F(HistoryGraphTest, TheWidestGraphShowsTheNewest169Seconds) {
  station.VIEW_X = 5000;
  selected[2] = true;
  Log(300, [](int, int n) { return n * 10.0; });
  const RecordingCanvas canvas = Draw(1800, 920);
  const Rgb yellow = station.ChannelColorTable[2];
  const std::vector<Call> pv = LinesIn(canvas, yellow);
  // The plot is 1700 pixels wide at 10 pixels a sample; 170 samples, 130 to 299, make 169
  // segments.
  ASSERT_EQ(pv.size(), 169u);
  // Sample 130 at x = 80, sample 299 at x = 80 + 10 * 169, one pixel per 10 units.
  EXPECT_EQ(pv.front(), LineCall(80, 870 - 130, 90, 870 - 131, yellow));
  EXPECT_EQ(pv.back(), LineCall(1760, 870 - 298, 1770, 870 - 299, yellow));
  std::vector<std::string> times;
  for (const Call& c : canvas.Of(Kind::Text)) {
    if (c.y1 == 920 - 30) times.push_back(c.text);
  }
  // Labels fall on multiples of ten samples, 140 to 290. Sample 130 sits on the left edge and gets
  // none.
  ASSERT_EQ(times.size(), 16u);
  EXPECT_EQ(times.front(), "0:02:20");
  EXPECT_EQ(times.back(), "0:04:50");
  // Text 21 is the first after the scale labels. Sample 140 lies at x = 180, and its label starts
  // 20 pixels to the left.
  EXPECT_EQ(canvas.Of(Kind::Text)[21].x1, 80 + 100 - 20);

  // A window a few seconds wide starts at the first sample while the log is shorter.
  Log(50, [](int, int n) { return n * 10.0; });
  EXPECT_EQ(LinesIn(Draw(1400, 760), yellow).size(), 49u);
}

TEST_F(HistoryGraphTest, OnlySelectedChannelsAreDrawnEachWithItsOwnTimeGrid) {
  station.VIEW_X = 1000;
  selected = {true, false, false, true, false, false, false, false};
  Log(25, [](int c, int) { return 100.0 * (c + 1); });
  const RecordingCanvas canvas = Draw(1000, 600, false);
  for (int c = 0; c < 8; ++c) {
    // 25 samples give 24 segments for a selected channel. The light shade must be absent because
    // Draw was called with the SV line off.
    EXPECT_EQ(LinesIn(canvas, station.ChannelColorTable[c]).size(), selected[c] ? 24u : 0u) << c;
    EXPECT_TRUE(LinesIn(canvas, LightShade(station.ChannelColorTable[c])).empty()) << c;
  }
  // Samples 10 and 20 carry a grid line and a time label, once in each selected channel's pass,
  // after the curve of the channel drawn before.
  const std::vector<Call> columns = LinesIn(canvas, kGrid);
  EXPECT_EQ(std::count(columns.begin(), columns.end(), LineCall(180, 550, 180, 20, kGrid)), 2);
  EXPECT_EQ(std::count(columns.begin(), columns.end(), LineCall(280, 550, 280, 20, kGrid)), 2);
  const auto& calls = canvas.calls;
  // The second identical grid column belongs to channel 3's pass, so finding channel 0's first
  // segment before it proves that passes run one channel after the other.
  const auto first_red = std::find(calls.begin(), calls.end(), LinesIn(canvas, {255, 80, 80})[0]);
  const auto second_grid =
      std::find(std::find(calls.begin(), calls.end(), LineCall(180, 550, 180, 20, kGrid)) + 1,
                calls.end(), LineCall(180, 550, 180, 20, kGrid));
  EXPECT_LT(first_red, second_grid);
  std::vector<std::string> times;
  for (const Call& c : canvas.Of(Kind::Text)) {
    if (c.y1 == 570) times.push_back(c.text);
  }
  EXPECT_EQ(times, (std::vector<std::string>{"0:00:10", "0:00:20", "0:00:10", "0:00:20"}));
}

TEST_F(HistoryGraphTest, WithoutChannelsOrWithOneSampleOnlyTheScaleIsDrawn) {
  station.VIEW_X = 500;
  Log(100, [](int, int n) { return n * 1.0; });
  const RecordingCanvas none = Draw(1000, 600);
  // The first canvas had 100 samples but no channel; this one has a channel but a single sample,
  // and a segment needs two.
  selected[4] = true;
  Log(1, [](int, int) { return 300.0; });
  const RecordingCanvas one_sample = Draw(1000, 600);
  for (const RecordingCanvas* canvas : {&none, &one_sample}) {
    // Clear, two axes, 101 grid or tick rows (21 of them with a long tick), 21 labels.
    EXPECT_EQ(canvas->calls.size(), 1u + 2 + 101 + 21 + 21);
    EXPECT_EQ(canvas->Of(Kind::Text).size(), 21u);
    EXPECT_EQ(canvas->calls.back(), LineCall(80, 550, 980, 550, kAxis));
  }
}

TEST_F(HistoryGraphTest, ValuesFarBeyondTheScaleAndAnUnsetScaleStayOnPixelCoordinates) {
  selected[1] = true;
  // At a scale of 50, 4.0e12 would be 4.0e13 pixels high, far outside the range of a 32-bit int.
  // The values swing both ways so that both ends of the range are tested.
  Log(3, [](int, int n) { return n == 1 ? 4.0e12 : -1.0e300; });
  // A scale of 0 would divide by zero and a negative one would flip the curve, so each must still
  // give bounded coordinates.
  for (int16_t view_x : {50, 0, -100}) {
    station.VIEW_X = view_x;
    const RecordingCanvas canvas = Draw(1000, 600);
    const std::vector<Call> pv = LinesIn(canvas, station.ChannelColorTable[1]);
    // Three samples must still give two segments: extreme values are drawn at limited positions,
    // not dropped.
    ASSERT_EQ(pv.size(), 2u) << view_x;
    for (const Call& c : pv) {
      EXPECT_LE(std::abs(c.y1), 1'000'000) << view_x;
      EXPECT_LE(std::abs(c.y2), 1'000'000) << view_x;
    }
  }
}

}  // namespace
