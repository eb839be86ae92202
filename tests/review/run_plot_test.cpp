// SPDX-License-Identifier: MIT
#include "review/run_plot.h"

#include <gtest/gtest.h>

#include <tuple>

#include "support/recording_canvas.h"
#include "trend/trend_drawing.h"

namespace {

TEST(RunPlot, TimeTextOnEachAxis) {
  // Half a minute before the new year, so that 45 samples, one a second, carry the time over to
  // 00:00:15.
  const LocalTime start{2026, 12, 31, 23, 59, 30};
  struct Case {
    TimeAxis axis;
    std::optional<LocalTime> start;
    int64_t sample;
    std::string text;
  };
  // Elapsed hours are neither padded nor wrapped at a day: 3725 s is 1:02:05 and 360000 s is
  // 100:00:00. Local times always have two digits for the hour.
  const std::vector<Case> cases = {
      {TimeAxis::Samples, start, 3725, "3725"},
      {TimeAxis::Elapsed, start, 3725, "1:02:05"},
      {TimeAxis::Elapsed, start, 360000, "100:00:00"},
      {TimeAxis::LocalTime, start, 0, "23:59:30"},
      {TimeAxis::LocalTime, start, 45, "00:00:15"},        // past midnight into the next year
      {TimeAxis::LocalTime, std::nullopt, 45, "0:00:45"},  // no stamp: elapsed time
  };
  for (const Case& c : cases) EXPECT_EQ(TimeText(c.axis, c.start, c.sample), c.text) << c.text;
}

// A run of 100 samples, 5 samples a pixel from x 80: sample n starts at pixel 80 + n / 5.
struct DrawnRun {
  RunData run;
  RunEvents events;
  PlotView view;
  RecordingCanvas canvas;

  DrawnRun() {
    run.channels = {0};
    run.sv = {std::vector<double>(100, 50)};
    run.pv = {std::vector<double>(100, 40)};
    view.width = 80 + 20 + 20;
    view.height = 240;  // plot area from y 28 (under the legend) to y 200
    view.left = 0;
    view.per_pixel = 5;
    view.low = 0;
    view.high = 100;
  }
};

TEST(RunPlot, EventsAreDrawnAtTheirSamples) {
  DrawnRun d;
  d.events.port_lost = {{20, 29}};  // pixels 84 to 85
  d.events.no_report = {{50, 59}};  // pixels 90 to 91
  d.events.commands = {{75, "09:31:15  CTRL_FLOW_OFF CH1"}};
  DrawRunPlot(d.canvas, d.run, d.events, d.view);

  const auto boxes = d.canvas.Of(RecordingCanvas::Kind::FilledBox);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0].x1, 84);
  EXPECT_EQ(boxes[0].x2, 85);
  EXPECT_EQ(boxes[0].y1, 28);
  EXPECT_EQ(boxes[0].y2, 200);

  int hatch = 0;
  for (const auto& line : d.canvas.Of(RecordingCanvas::Kind::Line)) {
    if (line.colour != Rgb{90, 90, 90}) continue;
    ++hatch;
    EXPECT_GE(std::min(line.x1, line.x2), 90);
    EXPECT_LE(std::max(line.x1, line.x2), 91);
  }
  EXPECT_GT(hatch, 0);

  const auto marks = d.canvas.Of(RecordingCanvas::Kind::FilledCircle);
  ASSERT_EQ(marks.size(), 1u);
  EXPECT_EQ(marks[0].x1, 95);
  EXPECT_EQ(CommandMarkNear(d.events, d.view, 97, 4), &d.events.commands[0]);
  EXPECT_EQ(CommandMarkNear(d.events, d.view, 100, 4), nullptr);
}

TEST(RunPlot, FitAllShowsEveryShownValueAndSample) {
  DrawnRun d;
  d.run.pv[0][10] = 90;
  FitAll(d.view, d.run);
  EXPECT_EQ(d.view.left, 0);
  EXPECT_EQ(d.view.per_pixel, 5);  // 100 samples across 20 pixels
  // The values run from 40 to 90, with SV at 50 in between. The margin on each side is 2.5, a
  // twentieth of that span of 50.
  EXPECT_NEAR(d.view.low, 40 - 2.5, 1e-12);
  EXPECT_NEAR(d.view.high, 90 + 2.5, 1e-12);
  d.view.sv_shown = false;
  d.run.sv[0][0] = 1000;
  FitAll(d.view, d.run);
  EXPECT_NEAR(d.view.high, 92.5, 1e-12) << "a hidden SV line takes no room";
}

TEST(RunPlot, ASegmentIsCutAtTheEdgeOfTheAreaAndOneAllOutsideIsLeftOut) {
  const PlotArea area{80, 28, 100, 200};  // x 80 to 99, y 28 to 200
  const struct {
    double x1, y1, x2, y2;
    std::optional<Segment> drawn;
  } cases[] = {
      {85, 50, 90, 150, Segment{85, 50, 90, 150}},    // inside
      {85, 128, 90, -72, Segment{85, 128, 88, 28}},   // leaves at the top
      {85, 300, 90, 100, Segment{88, 200, 90, 100}},  // comes in at the bottom
      {85, -50, 95, 350, Segment{87, 28, 91, 200}},   // crosses from above to below
      {85, 10, 90, 20, std::nullopt},                 // all above
      {85, 210, 90, 400, std::nullopt},               // all below
      {85, 28, 90, 28, Segment{85, 28, 90, 28}},      // on the top row: a value at the limit
      {70, 100, 90, 100, Segment{80, 100, 90, 100}},  // from left of the area
  };
  for (const auto& c : cases) {
    const std::optional<Segment> s = ClipToArea(area, c.x1, c.y1, c.x2, c.y2);
    ASSERT_EQ(s.has_value(), c.drawn.has_value()) << c.x1 << "," << c.y1;
    if (!s) continue;
    EXPECT_EQ(std::tie(s->x1, s->y1, s->x2, s->y2),
              std::tie(c.drawn->x1, c.drawn->y1, c.drawn->x2, c.drawn->y2))
        << c.x1 << "," << c.y1;
  }
}

// A PV that leaves the value range is cut where it leaves: nothing of it runs along the edge.
TEST(RunPlot, ALineAboveTheRangeIsNotDrawnAlongItsEdge) {
  DrawnRun d;
  d.view.sv_shown = false;
  for (int n = 40; n < 60; ++n) d.run.pv[0][n] = 150;  // columns 8 to 11, above 100
  DrawRunPlot(d.canvas, d.run, d.events, d.view);
  const Rgb pv = ChannelColours()[0];
  int cut = 0;
  for (const auto& line : d.canvas.Of(RecordingCanvas::Kind::Line)) {
    const bool legend = line.y1 < 28 && line.y2 == line.y1 && line.x2 - line.x1 == 14;
    if (line.colour != pv || legend) continue;
    if (line.y1 < 28 || line.y2 < 28) ADD_FAILURE() << "above the area at x " << line.x1;
    if (std::min(line.y1, line.y2) > 28) continue;
    // Only the rising and the falling stroke reach the top, each from the value 40 below it.
    ++cut;
    EXPECT_NE(line.y1, line.y2) << "along the edge at x " << line.x1;
    EXPECT_TRUE(line.x1 == 88 || line.x1 == 92) << line.x1;
  }
  EXPECT_EQ(cut, 2);
}

// The legend above the area names each channel the file holds and shows, with the unit of its
// description; the value axes carry the units of the scale drawn. A channel the description
// leaves out was absent: it is neither drawn nor named.
TEST(RunPlot, LegendAndAxesNameTheUnitsOfEachScale) {
  DrawnRun d;
  d.view.width = 80 + 200 + 80;
  d.view.per_pixel = 0.5;
  d.run.channels = {0, 1, 2, 3};  // 3 has no description: it was absent
  d.run.sv = {std::vector<double>(100, 500), std::vector<double>(100, 5),
              std::vector<double>(100, 50), std::vector<double>(100, 0)};
  d.run.pv = d.run.sv;
  d.events.meta.channels = {{0, "sccm", 1000, 1, 0}, {1, "slpm", 10, 100, 2}};
  d.events.meta_changes = {{50, {1, "slpm", 5, 100, 2}}};
  d.view.channel_shown[2] = false;  // held, not shown
  auto texts = [&] {
    std::vector<std::string> all;
    for (const auto& t : d.canvas.Of(RecordingCanvas::Kind::Text)) {
      if (t.y1 < 28) all.push_back(t.text);
    }
    return all;
  };
  // The y of channel c's PV stroke in column x.
  auto y_at = [&](int channel, int x) {
    for (const auto& line : d.canvas.Of(RecordingCanvas::Kind::Line)) {
      if (line.colour == ChannelColours()[channel] && line.x1 == x && line.x2 == x) return line.y1;
    }
    return -1;
  };

  const struct {
    ValueScale asked;
    ValueScale shown;
    std::vector<std::string> texts;  // above the area: units of the axes, then the legend
  } cases[] = {
      {ValueScale::Shared, ValueScale::Shared, {"CH1 [sccm]", "CH2 [slpm]"}},
      {ValueScale::Percent, ValueScale::Percent, {"[% FS]", "CH1 [sccm]", "CH2 [slpm]"}},
      {ValueScale::PerUnit, ValueScale::PerUnit, {"[sccm]", "[slpm]", "CH1 [sccm]", "CH2 [slpm]"}},
  };
  for (const auto& c : cases) {
    d.view.scale = c.asked;
    d.canvas.calls.clear();
    ASSERT_EQ(ScaleShown(d.view, d.run, d.events), c.shown);
    FitAll(d.view, d.run, &d.events);
    d.view.per_pixel = 0.5;
    DrawRunPlot(d.canvas, d.run, d.events, d.view);
    EXPECT_EQ(texts(), c.texts);
  }
  // Percent: 500 of 1000 sccm and 5 of 10 slpm stand level; after the full scale of channel 2
  // became 5 its 5 slpm is 100 %.
  d.view.scale = ValueScale::Percent;
  FitAll(d.view, d.run, &d.events);
  EXPECT_EQ(d.view.low, -5);
  EXPECT_EQ(d.view.high, 105);
  d.view.per_pixel = 0.5;
  d.canvas.calls.clear();
  DrawRunPlot(d.canvas, d.run, d.events, d.view);
  EXPECT_EQ(y_at(0, 90), y_at(1, 90));
  EXPECT_EQ(y_at(1, 190), 36);  // 100 % of -5..105 over y 200..28
  // Per unit: each on its own axis, fitted to its own values.
  d.view.scale = ValueScale::PerUnit;
  FitAll(d.view, d.run, &d.events);
  EXPECT_NEAR(d.view.low, 500 - 1.1, 1e-9);
  EXPECT_NEAR(d.view.right_low, 5 - 1.1, 1e-9);

  // A file without a description, or a third unit, cannot be drawn per unit.
  d.events.meta_changes.clear();
  d.events.meta.channels.push_back({2, "per", 100, 10, 1});
  d.view.channel_shown[2] = true;
  EXPECT_EQ(ScaleShown(d.view, d.run, d.events), ValueScale::Percent);
  d.events.meta.channels[2].full_scale = 0;
  EXPECT_EQ(ScaleShown(d.view, d.run, d.events), ValueScale::Shared);
  d.view.scale = ValueScale::Percent;
  EXPECT_EQ(ScaleShown(d.view, d.run, RunEvents{}), ValueScale::Shared);
  d.view.scale = ValueScale::PerUnit;
  EXPECT_EQ(ScaleShown(d.view, d.run, RunEvents{}), ValueScale::Shared);
}

}  // namespace
