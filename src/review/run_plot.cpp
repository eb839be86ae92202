// SPDX-License-Identifier: MIT
#include "review/run_plot.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "station/rgb.h"
#include "trend/trend_decimation.h"
#include "trend/trend_drawing.h"
#include "values/value_formats.h"

namespace {

constexpr Rgb kBack{0, 0, 0};
constexpr Rgb kAxis{255, 255, 255};
constexpr Rgb kGrid{20, 30, 20};
constexpr Rgb kLabel{200, 200, 200};
constexpr Rgb kHatch{90, 90, 90};
constexpr Rgb kLost{70, 20, 20};
constexpr Rgb kSelection{25, 25, 60};
constexpr Rgb kMark{255, 255, 255};
constexpr Rgb kCursor{230, 230, 230};
constexpr int kTop = 10;
constexpr int kRight = 20;
constexpr int kBottom = 40;
constexpr int kHatchStep = 8;
constexpr double kMinPerPixel = 1.0 / 64;

int Round(double v) {
  return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
}

int YOf(const PlotView& view, const PlotArea& area, double value) {
  const double share = (value - view.low) / (view.high - view.low);
  return std::clamp(Round(area.bottom - share * (area.bottom - area.top)), area.top, area.bottom);
}

// 1, 2 or 5 times a power of ten, the smallest at least `least`.
double NiceStep(double least) {
  if (!(least > 0)) return 1;
  const double power = std::pow(10.0, std::floor(std::log10(least)));
  for (double m : {1.0, 2.0, 5.0, 10.0}) {
    if (m * power >= least) return m * power;
  }
  return 10 * power;
}

// Time steps the clock reads well; samples count in 1, 2, 5 steps.
double TimeStep(TimeAxis axis, double least_samples) {
  if (axis == TimeAxis::Samples) return std::max(1.0, NiceStep(least_samples));
  constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                               600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
  for (double s : kSteps) {
    if (s >= least_samples) return s;
  }
  return 86400 * std::ceil(least_samples / 86400);
}

void Hatch(Canvas& canvas, const PlotArea& area, int xa, int xb) {
  const int height = area.bottom - area.top;
  // Strokes rising to the right, clipped to the span.
  for (int x = xa - height - (xa % kHatchStep); x <= xb; x += kHatchStep) {
    const int t0 = std::max(0, xa - x);
    const int t1 = std::min(height, xb - x);
    if (t0 > t1) continue;
    canvas.Line(x + t0, area.bottom - t0, x + t1, area.bottom - t1, kHatch);
  }
}

void DrawSpans(Canvas& canvas, const PlotView& view, const PlotArea& area,
               const std::vector<SampleSpan>& spans, bool hatched) {
  for (const SampleSpan& span : spans) {
    const double a = XOfSample(view, static_cast<double>(span.first));
    const double b = XOfSample(view, static_cast<double>(span.last + 1));
    if (b < area.left || a >= area.right) continue;
    const int xa = std::max(area.left, static_cast<int>(std::floor(a)));
    const int xb = std::min(area.right - 1, std::max(xa, static_cast<int>(std::floor(b)) - 1));
    if (hatched) {
      Hatch(canvas, area, xa, xb);
    } else {
      canvas.FilledBox(xa, area.top, xb, area.bottom, kLost);
    }
  }
}

// Column c of `pv` or `sv` of `run`.
void DrawCurve(Canvas& canvas, const PlotView& view, const PlotArea& area, const RunData& run,
               std::size_t c, bool pv, Rgb colour) {
  const std::vector<SampleBlocks>& blocks = pv ? run.pv_blocks : run.sv_blocks;
  const std::vector<PixelColumn> columns =
      DecimateToColumns(pv ? run.pv[c] : run.sv[c], view.left, view.per_pixel, area.Width(),
                        c < blocks.size() ? &blocks[c] : nullptr);
  std::vector<Segment> strokes;
  strokes.reserve(2 * columns.size());
  const PixelColumn* previous = nullptr;
  for (const PixelColumn& c : columns) {
    const int x = area.left + c.x;
    if (previous != nullptr) {
      strokes.push_back(
          {area.left + previous->x, YOf(view, area, previous->last), x, YOf(view, area, c.first)});
    }
    strokes.push_back({x, YOf(view, area, c.min), x, YOf(view, area, c.max)});
    previous = &c;
  }
  canvas.Lines(strokes, colour);
}

void DrawValueGrid(Canvas& canvas, const PlotView& view, const PlotArea& area) {
  const double step = NiceStep((view.high - view.low) * 40 / std::max(1, area.bottom - area.top));
  for (double v = std::ceil(view.low / step) * step; v <= view.high; v += step) {
    const int y = YOf(view, area, v);
    canvas.Line(area.left + 1, y, area.right - 1, y, kGrid);
    canvas.Line(area.left - 5, y, area.left, y, kAxis);
    const std::string text = NumberText(std::round(v / step) * step);
    canvas.Text(area.left - 8 - 7 * static_cast<int>(text.size()), y - 7, text, kLabel);
  }
}

void DrawTimeGrid(Canvas& canvas, const PlotView& view, const PlotArea& area,
                  const std::optional<LocalTime>& start) {
  const TimeAxis axis = view.axis == TimeAxis::LocalTime && !start ? TimeAxis::Elapsed : view.axis;
  const double step = TimeStep(axis, view.per_pixel * 110);
  const double last = SampleAtX(view, area.right);
  for (double s = std::max(0.0, std::ceil(view.left / step) * step); s < last; s += step) {
    const int x = Round(XOfSample(view, s));
    if (x < area.left || x >= area.right) continue;
    canvas.Line(x, area.top, x, area.bottom - 1, kGrid);
    canvas.Line(x, area.bottom, x, area.bottom + 5, kAxis);
    const std::string text = TimeText(axis, start, static_cast<int64_t>(s));
    canvas.Text(x - 4 * static_cast<int>(text.size()), area.bottom + 8, text, kLabel);
  }
}

void DrawMarks(Canvas& canvas, const PlotView& view, const PlotArea& area,
               const std::vector<CommandMark>& marks) {
  for (const CommandMark& mark : marks) {
    const int x = Round(XOfSample(view, static_cast<double>(mark.sample)));
    if (x < area.left || x >= area.right) continue;
    canvas.Line(x, area.bottom - 12, x, area.bottom, kMark);
    canvas.FilledCircle(x, area.bottom - 14, 3, kMark, kMark);
  }
}

}  // namespace

PlotArea PlotAreaOf(const PlotView& view) {
  return {kValueAxisX, kTop, std::max(kValueAxisX + 1, view.width - kRight),
          std::max(kTop + 1, view.height - kBottom)};
}

double SampleAtX(const PlotView& view, double x) {
  return view.left + (x - PlotAreaOf(view).left) * view.per_pixel;
}

double XOfSample(const PlotView& view, double sample) {
  return PlotAreaOf(view).left + (sample - view.left) / view.per_pixel;
}

double ValueAtY(const PlotView& view, double y) {
  const PlotArea area = PlotAreaOf(view);
  return view.low + (area.bottom - y) / (area.bottom - area.top) * (view.high - view.low);
}

void FitAll(PlotView& view, const RunData& run) {
  double low = INFINITY;
  double high = -INFINITY;
  view.off_axis = 0;
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    if (!view.channel_shown[run.channels[c]]) continue;
    for (const std::vector<double>* column : {&run.pv[c], &run.sv[c]}) {
      if (column == &run.sv[c] && !view.sv_shown) continue;
      for (double v : *column) {
        if (std::isnan(v)) continue;
        if (std::abs(v) > kValueAxisLimit) {
          ++view.off_axis;
          continue;
        }
        low = std::min(low, v);
        high = std::max(high, v);
      }
    }
  }
  if (low > high) low = 0, high = 100;
  if (high - low < 1e-9) low -= 1, high += 1;
  const double margin = (high - low) * 0.05;
  view.low = low - margin;
  view.high = high + margin;
  view.left = 0;
  view.per_pixel = std::max(static_cast<double>(run.Samples()), 2.0) / PlotAreaOf(view).Width();
}

void ZoomAbout(PlotView& view, double x, double factor) {
  const double sample = SampleAtX(view, x);
  view.per_pixel = std::max(view.per_pixel * factor, kMinPerPixel);
  view.left = sample - (x - PlotAreaOf(view).left) * view.per_pixel;
}

void PanBy(PlotView& view, double dx) {
  view.left -= dx * view.per_pixel;
}

void ZoomTo(PlotView& view, double first, double last, double low, double high) {
  if (last < first) std::swap(first, last);
  if (high < low) std::swap(low, high);
  view.per_pixel = std::max((last - first) / PlotAreaOf(view).Width(), kMinPerPixel);
  view.left = first;
  if (high - low > 1e-12) view.low = low, view.high = high;
}

std::string TimeText(TimeAxis axis, const std::optional<LocalTime>& start, int64_t sample) {
  if (axis == TimeAxis::Samples) return std::to_string(sample);
  if (axis == TimeAxis::Elapsed || !start) {
    return FormatHMS(static_cast<int32_t>(std::clamp<int64_t>(sample, 0, INT32_MAX)));
  }
  using namespace std::chrono;
  const sys_days day = year_month_day{year{start->year}, month{static_cast<unsigned>(start->month)},
                                      std::chrono::day{static_cast<unsigned>(start->day)}};
  const sys_seconds at =
      day + hours{start->hour} + minutes{start->minute} + seconds{start->second} + seconds{sample};
  const sys_days at_day = floor<days>(at);
  const hh_mm_ss<seconds> clock{at - at_day};
  char text[16];
  std::snprintf(text, sizeof text, "%02d:%02d:%02d", static_cast<int>(clock.hours().count()),
                static_cast<int>(clock.minutes().count()),
                static_cast<int>(clock.seconds().count()));
  return text;
}

void DrawRunPlot(Canvas& canvas, const RunData& run, const RunEvents& events, const PlotView& view,
                 const RunData* overlay) {
  const PlotArea area = PlotAreaOf(view);
  canvas.Clear(kBack);
  DrawSpans(canvas, view, area, events.port_lost, false);
  if (view.selection) {
    const double a = std::max<double>(area.left, XOfSample(view, view.selection->first));
    const double b = std::min<double>(area.right - 1, XOfSample(view, view.selection->last + 1));
    if (a <= b) canvas.FilledBox(Round(a), area.top, Round(b), area.bottom, kSelection);
  }
  DrawSpans(canvas, view, area, events.no_report, true);
  DrawValueGrid(canvas, view, area);
  DrawTimeGrid(canvas, view, area, run.start);
  canvas.Line(area.left, area.bottom, area.left, area.top, kAxis);
  canvas.Line(area.left, area.bottom, area.right - 1, area.bottom, kAxis);
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    const int channel = run.channels[c];
    if (!view.channel_shown[channel]) continue;
    const Rgb colour = ChannelColours()[channel];
    if (view.sv_shown) DrawCurve(canvas, view, area, run, c, false, LightShade(colour));
    if (overlay != nullptr) {
      const int other = overlay->ColumnOf(channel);
      if (other >= 0) {
        DrawCurve(canvas, view, area, *overlay, static_cast<std::size_t>(other), true,
                  DarkShade(colour));
      }
    }
    DrawCurve(canvas, view, area, run, c, true, colour);
    canvas.Text(area.left + 8 + 44 * static_cast<int>(c), area.top + 2,
                "CH" + std::to_string(channel + 1), colour);
  }
  DrawMarks(canvas, view, area, events.commands);
  if (view.off_axis > 0) {
    const std::string limit = NumberText(kValueAxisLimit);
    const std::string note = std::to_string(view.off_axis) +
                             (view.off_axis == 1 ? " value" : " values") + " beyond -" + limit +
                             ".." + limit + " drawn at the edge";
    canvas.Text(area.right - 8 - 7 * static_cast<int>(note.size()), area.top + 2, note, kLabel);
  }
  if (view.cursor) {
    const int x = Round(XOfSample(view, *view.cursor));
    if (x >= area.left && x < area.right) canvas.Line(x, area.top, x, area.bottom, kCursor);
  }
}

const CommandMark* CommandMarkNear(const RunEvents& events, const PlotView& view, double x,
                                   double reach) {
  const CommandMark* nearest = nullptr;
  double best = reach;
  for (const CommandMark& mark : events.commands) {
    const double d = std::abs(XOfSample(view, static_cast<double>(mark.sample)) - x);
    if (d <= best) best = d, nearest = &mark;
  }
  return nearest;
}
