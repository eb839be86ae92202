// SPDX-License-Identifier: MIT
#include "trend/trend_drawing.h"

#include <gtest/gtest.h>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_canvas.h"
#include "support/test_platform.h"

namespace {

using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

// Checks the trend graph's colours, axis labels, time marks and trace lines. The drawing functions
// write to a recording canvas, and the tests compare the recorded calls as whole lists, so an
// extra, missing or reordered primitive fails as surely as a wrong coordinate. This helper builds
// the expected entry for a line.
Call LineCall(int x1, int y1, int x2, int y2, Rgb colour) {
  return {Kind::Line, x1, y1, x2, y2, 0, colour, {}, {}};
}

TEST(TrendDrawing, ChannelColoursAndTheirShades) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  FillChannelColorTable(station);
  EXPECT_EQ(station.ChannelColorTable[0], (Rgb{255, 80, 80}));
  EXPECT_EQ(station.ChannelColorTable[7], (Rgb{255, 120, 190}));
  const Rgb six = station.ChannelColorTable[5];
  EXPECT_EQ(six, (Rgb{60, 100, 255}));
  // A shade moves each component by 80 and stops at 0 or 255: 60 - 80 becomes 0 here, and 255 + 80
  // stays 255 in the light shade below.
  EXPECT_EQ(DarkShade(six), (Rgb{0, 20, 175}));
  EXPECT_EQ(LightShade(six), (Rgb{140, 180, 255}));
}

// Spaces stand in for the missing digits of a four-digit whole part, so 2.5 gets three spaces,
// just as 0 does, and its decimals stick out to the right.
TEST(TrendDrawing, LabelsLineUpOnTheRight) {
  const struct {
    double value;
    const char* text;
    const char* want;
  } cases[] = {{0, "0", "   0"},       {2.5, "2.5", "   2.5"}, {10, "10", "  10"},
               {99, "99", "  99"},     {100, "100", " 100"},   {999, "999", " 999"},
               {1000, "1000", "1000"}, {5000, "5000", "5000"}};
  for (const auto& c : cases) EXPECT_EQ(RightAligned(c.value, c.text), c.want) << c.value;
}

TEST(TrendDrawing, TimeColumnsMarkEveryFifthAndLabelEveryTenthSample) {
  const Rgb grid{20, 30, 20}, tick{250, 250, 250}, label{200, 200, 200};
  RecordingCanvas ten, fifteen, seven;
  // 3610 is a multiple of ten and gets a grid line, a 10-pixel tick and a label; 15 gets a 5-pixel
  // tick alone, and 7 nothing.
  DrawTimeColumn(ten, 180, 3610, 550, 20);
  DrawTimeColumn(fifteen, 230, 15, 550, 20);
  DrawTimeColumn(seven, 150, 7, 550, 20);
  EXPECT_EQ(ten.calls, (std::vector<Call>{LineCall(180, 550, 180, 20, grid),
                                          LineCall(180, 550, 180, 560, tick),
                                          {Kind::Text, 160, 570, 0, 0, 0, label, {}, "1:00:10"}}));
  EXPECT_EQ(fifteen.calls, (std::vector<Call>{LineCall(230, 550, 230, 555, tick)}));
  EXPECT_TRUE(seven.calls.empty());
}

TEST(TrendDrawing, ShadowsLieAcrossTheStepsDirection) {
  const Rgb red{255, 80, 80}, dark{175, 0, 0};
  RecordingCanvas flat, steep, diagonal;
  // The step is 10 wide but 3.6 high, so its shadows lie one pixel above and below. They are drawn
  // first, which leaves the trace colour on top.
  DrawTraceStep(flat, 80, 300, 90, 296.4, red);
  DrawTraceStep(steep, 80, 550, 90, 150, red);
  DrawTraceStep(diagonal, 80, 300, 90, 290, red);  // as high as wide: steep
  EXPECT_EQ(flat.calls,
            (std::vector<Call>{LineCall(80, 299, 90, 295, dark), LineCall(80, 301, 90, 297, dark),
                               LineCall(80, 300, 90, 296, red)}));
  EXPECT_EQ(steep.calls,
            (std::vector<Call>{LineCall(79, 550, 89, 150, dark), LineCall(81, 550, 91, 150, dark),
                               LineCall(80, 550, 90, 150, red)}));
  EXPECT_EQ(diagonal.calls[0], LineCall(79, 300, 89, 290, dark));
}

}  // namespace
