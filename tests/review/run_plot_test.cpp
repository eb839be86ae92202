// SPDX-License-Identifier: MIT
#include "review/run_plot.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "support/recording_canvas.h"

namespace {

TEST(RunPlot, TimeTextOnEachAxis) {
  const LocalTime start{2026, 12, 31, 23, 59, 30};
  struct Case {
    TimeAxis axis;
    std::optional<LocalTime> start;
    int64_t sample;
    std::string text;
  };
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
    view.height = 240;  // plot area from y 10 to y 200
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
  EXPECT_EQ(boxes[0].y1, 10);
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
  EXPECT_NEAR(d.view.low, 40 - 2.5, 1e-12);
  EXPECT_NEAR(d.view.high, 90 + 2.5, 1e-12);
  d.view.sv_shown = false;
  d.run.sv[0][0] = 1000;
  FitAll(d.view, d.run);
  EXPECT_NEAR(d.view.high, 92.5, 1e-12) << "a hidden SV line takes no room";
}

// A file holding 1e308 and -1e308 used to leave no value axis at all: their span is no number.
TEST(RunPlot, ValuesBeyondAnyAxisAreNotedAndTheRestKeepTheirAxis) {
  DrawnRun d;
  d.run.pv[0][10] = 1e308;
  d.run.sv[0][20] = -1e308;
  FitAll(d.view, d.run);
  EXPECT_NEAR(d.view.low, 40 - 0.5, 1e-12);
  EXPECT_NEAR(d.view.high, 50 + 0.5, 1e-12);
  EXPECT_EQ(d.view.off_axis, 2u);
  DrawRunPlot(d.canvas, d.run, d.events, d.view);
  std::vector<std::string> texts;
  for (const auto& call : d.canvas.Of(RecordingCanvas::Kind::Text)) texts.push_back(call.text);
  EXPECT_NE(std::find(texts.begin(), texts.end(), "45"), texts.end()) << "a value axis";
  EXPECT_NE(
      std::find(texts.begin(), texts.end(), "2 values beyond -1E+300..1E+300 drawn at the edge"),
      texts.end());

  d.run.pv[0][10] = 40;
  d.run.sv[0][20] = 50;
  FitAll(d.view, d.run);
  EXPECT_EQ(d.view.off_axis, 0u) << "a new fit counts afresh";
}

}  // namespace
