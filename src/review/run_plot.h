// SPDX-License-Identifier: MIT
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "review/run_events.h"
#include "review/run_file.h"
#include "ui_layout/canvas.h"

// The picture of a saved run: SV and PV of its channels on one time axis, the events of its event
// file on that axis. The window, the exports and kvx-ctl plot draw the same picture.

enum class TimeAxis { Samples, Elapsed, LocalTime };

struct PlotView {
  int width = 1200;
  int height = 600;
  double left = 0;       // the sample at the left edge of the plot area
  double per_pixel = 1;  // samples per pixel
  double low = 0;        // values at the bottom and the top of the plot area
  double high = 100;
  std::array<bool, 8> channel_shown{true, true, true, true, true, true, true, true};
  bool sv_shown = true;
  TimeAxis axis = TimeAxis::Elapsed;
  std::optional<SampleSpan> selection;
  std::optional<double> cursor;  // a sample
  // Values FitAll left off the value axis: beyond ±kValueAxisLimit no axis spans them all.
  std::size_t off_axis = 0;
};

inline constexpr double kValueAxisLimit = 1e300;

// The plot area inside the picture: the axes' labels take the rest.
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

// Every sample across the plot area and every shown value between bottom and top; values beyond
// ±kValueAxisLimit are counted in `off_axis` instead, and the picture notes them.
void FitAll(PlotView& view, const RunData& run);
// Samples per pixel times `factor`, the sample under x staying under x.
void ZoomAbout(PlotView& view, double x, double factor);
// The picture moved right by dx pixels (earlier samples come in from the left).
void PanBy(PlotView& view, double dx);
// Shows samples first..last across the plot area and values low..high from bottom to top.
void ZoomTo(PlotView& view, double first, double last, double low, double high);

// The time of sample n as the axis shows it; local time needs the run's start.
std::string TimeText(TimeAxis axis, const std::optional<LocalTime>& start, int64_t sample);

// The picture; `overlay`, when given, is a second run laid over the first from the same start,
// its PV drawn in the dark shade of each channel colour.
void DrawRunPlot(Canvas& canvas, const RunData& run, const RunEvents& events, const PlotView& view,
                 const RunData* overlay = nullptr);

// The command mark within `reach` pixels of x, or none.
const CommandMark* CommandMarkNear(const RunEvents& events, const PlotView& view, double x,
                                   double reach);
