// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "review/run_clock.h"
#include "review/run_events.h"
#include "review/run_file.h"
#include "station/rgb.h"
#include "ui_layout/canvas.h"

// The picture of a saved run: SV and PV of its channels on one time axis, the events of its event
// file on that axis. The window, the exports and kvx-ctl plot draw the same picture.

// How the values of mixed channels stand: all on one value axis; each in percent of its own full
// scale; or one axis per unit, the first unit on the left, the second on the right. Percent and
// per unit need the run's description (older files are drawn on one axis); with more than two
// units shown, per unit draws percent of full scale, as two axes cannot hold three units. A
// channel's unit and full scale are those in force at each sample.
enum class ValueScale { Shared, Percent, PerUnit };

// Dark for the screen, light for paper.
enum class Theme { Dark, Light };

// What a picture of a theme draws on its ground: each channel's PV and SV, the cursor, the
// measuring cursors A and B and the command marks, every one with a contrast of 3:1 at least
// against the ground (WCAG's ratio of relative luminances).
struct ThemeColours {
  Rgb back;
  std::array<Rgb, 8> pv;
  std::array<Rgb, 8> sv;
  Rgb cursor;
  std::array<Rgb, 2> measure;
  Rgb mark;
};
const ThemeColours& ColoursOf(Theme theme);
double ContrastRatio(Rgb a, Rgb b);

struct PlotView {
  int width = 1200;
  int height = 600;
  double left = 0;       // the sample at the left edge of the plot area
  double per_pixel = 1;  // samples per pixel
  double low = 0;        // values at the bottom and the top of the plot area (left axis)
  double high = 100;
  double right_low = 0;  // the same for the right axis of per unit
  double right_high = 100;
  std::array<bool, 8> channel_shown{true, true, true, true, true, true, true, true};
  bool sv_shown = true;
  TimeAxis axis = TimeAxis::Elapsed;
  ValueScale scale = ValueScale::Shared;
  Theme theme = Theme::Dark;
  // A report's heading above the picture: the title, and beneath it the run's start, its length
  // and its channels with their units. None when empty (the window).
  std::string title;
  std::optional<SampleSpan> selection;
  std::optional<double> cursor;  // a sample
  // The measuring cursors A and B, samples of the run.
  std::array<std::optional<int64_t>, 2> measure;
  // Values FitAll left off the value axis: beyond ±kValueAxisLimit no axis spans them all.
  std::size_t off_axis = 0;
  // The lines the heading's second part and the legend take above the plot area (FitLegend).
  int heading_lines = 1;
  int legend_lines = 1;
};

inline constexpr double kValueAxisLimit = 1e300;

// The columns of the channels the picture shows: shown in the view and held by the file; a file
// with a description holds only the channels it describes (the others were absent).
std::vector<std::size_t> ShownColumns(const PlotView& view, const RunData& run,
                                      const RunEvents& events);

// The scale the picture is drawn with: `view.scale` when the run's description allows it.
ValueScale ScaleShown(const PlotView& view, const RunData& run, const RunEvents& events);

// The plot area inside the picture: the heading, the legend above it and the axes' labels take
// the rest.
struct PlotArea {
  int left = 0;
  int top = 0;
  int right = 0;  // one past the last pixel column
  int bottom = 0;
  int Width() const { return right - left; }
};
PlotArea PlotAreaOf(const PlotView& view);

double SampleAtX(const PlotView& view, double x);
double XOfSample(const PlotView& view, double sample);
double ValueAtY(const PlotView& view, double y);

// Every sample across the plot area and every shown value between bottom and top (0 to 100 % of
// full scale for percent); `events` gives the description percent and per unit need. Values
// beyond ±kValueAxisLimit are counted in `off_axis` instead, and the picture notes them.
void FitAll(PlotView& view, const RunData& run, const RunEvents* events = nullptr);
struct PlotOverlay;

// The lines the heading and the legend need at the view's width, the overlay's name and the
// scale's note with the legend.
void FitLegend(PlotView& view, const RunData& run, const RunEvents& events,
               const PlotOverlay* overlay = nullptr);

// Why the picture is drawn on another scale than the view asks, for the legend and the status;
// empty when it is drawn as asked ("(3 units: two axes hold two, so all are drawn in % of full
// scale)").
std::string ScaleNote(const PlotView& view, const RunData& run, const RunEvents& events);

// Samples per pixel times `factor`, the sample under x staying under x.
void ZoomAbout(PlotView& view, double x, double factor);
// The picture moved right by dx pixels (earlier samples come in from the left).
void PanBy(PlotView& view, double dx);
// Shows samples first..last across the plot area and values low..high from bottom to top; the
// right axis keeps its share of the same height.
void ZoomTo(PlotView& view, double first, double last, double low, double high);

// The part of the segment inside the plot area, none when it lies all outside: a line leaving
// the value range is cut where it leaves, never drawn along the edge.
std::optional<Segment> ClipToArea(const PlotArea& area, double x1, double y1, double x2, double y2);

// The legend's text of each channel: "CH1 [sccm]", "CH6 [slpm → sccm at 0:01:17]" for a unit that
// changed during the run, or "CH1" without a description.
std::string LegendText(const RunData& run, const RunEvents& events, int channel);
// The heading's second line: "Start 2026-12-15 09:30:00   Length 1:02:05   CH1 [sccm], CH2 [slpm]".
std::string HeadingText(const RunData& run, const RunEvents& events, const PlotView& view);

// A second run laid over the first, its start `offset` seconds after the first run's start.
struct PlotOverlay {
  const RunData& run;
  const RunEvents& events;
  double offset = 0;
};

// The view of a run whose samples stand `offset` seconds to the right: the overlay's.
PlotView Shifted(const PlotView& view, double offset);

// The picture; `overlay`, when given, draws its PV dashed in each channel's colour, its command
// marks hollow, and its file name in the legend.
void DrawRunPlot(Canvas& canvas, const RunData& run, const RunEvents& events, const PlotView& view,
                 const PlotOverlay* overlay = nullptr);

// The overlay's legend text: its file name, with its offset when it has one ("… +50 s").
std::string OverlayLegendText(const PlotOverlay& overlay);

// The command mark within `reach` pixels of x, or none.
const CommandMark* CommandMarkNear(const RunEvents& events, const PlotView& view, double x,
                                   double reach);
