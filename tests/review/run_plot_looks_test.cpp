// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "review/run_plot.h"
#include "support/recording_canvas.h"

namespace {

// Eight channels of mixed units, each described.
struct EightChannels {
  RunData run;
  RunEvents events;
  EightChannels() {
    run.channels = {0, 1, 2, 3, 4, 5, 6, 7};
    const char* const units[] = {"sccm", "slpm", "per", "sccm", "slpm", "sccm", "slpm", "sccm"};
    for (int c = 0; c < 8; ++c) {
      run.sv.emplace_back(100, 10.0 * c);
      run.pv.emplace_back(100, 10.0 * c + 1);
      events.meta.channels.push_back({c, units[c], 1000, 10, 1});
    }
  }
};

// Every line and cursor stands out from its ground by 3:1 at least, on the screen and on paper;
// the PV and the SV of a channel read apart.
TEST(RunPlotLooks, EveryLineAndCursorKeepsAContrastOfThreeToOne) {
  for (Theme theme : {Theme::Dark, Theme::Light}) {
    const ThemeColours& colours = ColoursOf(theme);
    std::vector<Rgb> lines = {colours.cursor, colours.mark, colours.measure[0], colours.measure[1]};
    for (int c = 0; c < 8; ++c) {
      lines.push_back(colours.pv[c]);
      lines.push_back(colours.sv[c]);
      EXPECT_NE(colours.pv[c], colours.sv[c]) << c;
    }
    for (const Rgb& line : lines) {
      EXPECT_GE(ContrastRatio(line, colours.back), 3.0)
          << static_cast<int>(theme) << ": " << line.r << "," << line.g << "," << line.b;
    }
  }
  // The pale yellow SV of CH3 on paper is drawn in its darkened colour.
  EightChannels d;
  PlotView view;
  view.theme = Theme::Light;
  FitAll(view, d.run, &d.events);
  RecordingCanvas canvas;
  DrawRunPlot(canvas, d.run, d.events, view);
  const auto lines = canvas.Of(RecordingCanvas::Kind::Line);
  EXPECT_TRUE(std::any_of(lines.begin(), lines.end(), [&](const RecordingCanvas::Call& c) {
    return c.colour == ColoursOf(Theme::Light).sv[2];
  }));
  EXPECT_EQ(ColoursOf(Theme::Light).back, (Rgb{255, 255, 255}));
}

// An A4 page (842 points across) with eight channels: the legend takes a second line rather than
// running off the page, and the plot area moves down to make room.
TEST(RunPlotLooks, TheLegendWrapsWithinThePicture) {
  EightChannels d;
  PlotView view;
  view.width = 842;
  view.height = 595;
  view.title = "Bench 3";
  view.theme = Theme::Light;
  FitAll(view, d.run, &d.events);
  EXPECT_GE(view.legend_lines, 2);
  RecordingCanvas canvas;
  DrawRunPlot(canvas, d.run, d.events, view);
  const int area_top = PlotAreaOf(view).top;
  int named = 0;
  for (const auto& t : canvas.Of(RecordingCanvas::Kind::Text)) {
    if (t.y1 >= area_top) continue;
    // The heading and the legend alike stay on the page.
    EXPECT_LE(t.x1 + 7 * static_cast<int>(t.text.size()), view.width) << t.text;
    if (t.text.starts_with("CH") && t.text.find(',') == std::string::npos) ++named;
  }
  EXPECT_EQ(named, 8) << "every channel in the legend";
  EXPECT_GE(view.heading_lines, 2) << "the heading's channels on a line of their own";
  EXPECT_EQ(LegendText(d.run, d.events, 2), "CH3 [%]") << "the readout's word for percent";
}

// Three units cannot stand on two axes: the picture is drawn in percent and says so.
TEST(RunPlotLooks, AScaleThatCannotBeDrawnIsNamedInTheLegend) {
  EightChannels d;
  PlotView view;
  view.scale = ValueScale::PerUnit;
  FitAll(view, d.run, &d.events);
  ASSERT_EQ(ScaleShown(view, d.run, d.events), ValueScale::Percent);
  const std::string note = ScaleNote(view, d.run, d.events);
  EXPECT_EQ(note, "(3 units: two axes hold two, so all are drawn in % of full scale)");
  RecordingCanvas canvas;
  DrawRunPlot(canvas, d.run, d.events, view);
  const auto texts = canvas.Of(RecordingCanvas::Kind::Text);
  EXPECT_TRUE(std::any_of(texts.begin(), texts.end(),
                          [&](const RecordingCanvas::Call& t) { return t.text == note; }));
  view.channel_shown = {true, true, false, false, false, false, false, false};
  EXPECT_EQ(ScaleNote(view, d.run, d.events), "") << "two units: drawn as asked";
  EXPECT_EQ(ScaleNote(view, d.run, RunEvents{}),
            "(an axis per unit needs every shown channel's unit: one shared axis)");
}

}  // namespace
