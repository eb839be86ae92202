// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <set>

#include "review/run_plot.h"
#include "support/recording_canvas.h"

namespace {

// A run of 100 samples with PV 40 and one laid over it with PV 60, 50 s later: 5 samples a pixel
// from x 80, so the overlay's sample 0 stands at x 90.
TEST(RunPlotOverlay, TheOverlayIsDashedMovedByItsOffsetWithItsMarksHollowAndNamedInTheLegend) {
  RunData run;
  run.channels = {0};
  run.sv = {std::vector<double>(100, 0)};
  run.pv = {std::vector<double>(100, 40)};
  RunData other = run;
  other.path = "[CH1]2026-12-16 09_40_00.CSV";
  other.pv = {std::vector<double>(100, 60)};
  RunEvents other_events;
  other_events.commands = {{25, "09:40:25  CTRL_SV_SET CH1 60"}};
  PlotView view;
  view.width = 80 + 20 + 20;
  view.height = 240;  // plot area from y 28 to y 200: 60 at y 97, 40 at y 131
  view.per_pixel = 5;
  view.sv_shown = false;
  const PlotOverlay overlay{other, other_events, 50};
  RecordingCanvas canvas;
  DrawRunPlot(canvas, run, RunEvents{}, view, &overlay);

  std::set<int> at_60;
  std::set<int> at_40;
  for (const RecordingCanvas::Call& c : canvas.Of(RecordingCanvas::Kind::Line)) {
    if (c.x1 != c.x2 || c.x1 < 80) continue;
    if (c.y1 == 97 && c.y2 == 97) at_60.insert(c.x1);
    if (c.y1 == 131 && c.y2 == 131) at_40.insert(c.x1);
  }
  EXPECT_EQ(at_60, (std::set<int>{90, 91, 92, 93, 94})) << "from its start on, every other dash";
  EXPECT_EQ(at_40.size(), 20u) << "the run itself whole";

  const auto circles = canvas.Of(RecordingCanvas::Kind::FilledCircle);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_EQ(circles[0].x1, 95) << "its sample 25 is the run's 75";
  EXPECT_EQ(circles[0].colour, (Rgb{0, 0, 0})) << "hollow: filled with the ground";
  EXPECT_EQ(circles[0].outline, (Rgb{255, 255, 255}));

  bool named = false;
  for (const RecordingCanvas::Call& c : canvas.Of(RecordingCanvas::Kind::Text)) {
    named = named || c.text == "[CH1]2026-12-16 09_40_00.CSV +50 s";
  }
  EXPECT_TRUE(named);
}

}  // namespace
