// SPDX-License-Identifier: MIT
#include "review/run_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "station/rgb.h"
#include "trend/trend_decimation.h"
#include "trend/trend_drawing.h"
#include "values/value_formats.h"

namespace {

// The colours of a theme; the channels' own colours stay, in the dark shade for the PV on paper.
struct Palette {
  Rgb back, axis, grid, label, hatch, lost, selection, mark, cursor;
};
constexpr Palette kDark{{0, 0, 0},       {255, 255, 255}, {20, 30, 20},
                        {200, 200, 200}, {90, 90, 90},    {70, 20, 20},
                        {25, 25, 60},    {255, 255, 255}, {230, 230, 230}};
constexpr Palette kLight{{255, 255, 255}, {60, 60, 60},    {222, 226, 222},
                         {40, 40, 40},    {175, 175, 175}, {250, 215, 215},
                         {215, 222, 250}, {0, 0, 0},       {90, 90, 90}};

const Palette& PaletteOf(const PlotView& view) {
  return view.theme == Theme::Light ? kLight : kDark;
}

Rgb PvColour(const PlotView& view, int channel) {
  const Rgb colour = ChannelColours()[channel];
  return view.theme == Theme::Light ? DarkShade(colour) : colour;
}

Rgb SvColour(const PlotView& view, int channel) {
  const Rgb colour = ChannelColours()[channel];
  return view.theme == Theme::Light ? colour : LightShade(colour);
}

constexpr int kTop = 10;
constexpr int kLineHeight = 16;
constexpr int kHeading = 2 * kLineHeight + 4;
constexpr int kLegend = 18;
constexpr int kRight = 20;
constexpr int kRightAxis = 80;
constexpr int kBottom = 40;
constexpr int kCharWidth = 7;
constexpr int kHatchStep = 8;
constexpr double kMinPerPixel = 1.0 / 64;
// Pixel columns drawn, then left out, along a dashed curve.
constexpr int kDash = 5;

int Round(double v) {
  return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
}

// How one channel's values stand on the picture: value × factor between low and high, the factor
// changing at the samples where its full scale changed (percent).
struct CurveScale {
  double low = 0;
  double high = 100;
  std::vector<std::pair<int64_t, double>> factors{{0, 1.0}};  // from sample, factor
};

double YOf(const CurveScale& scale, const PlotArea& area, double value) {
  const double share = (value - scale.low) / (scale.high - scale.low);
  return area.bottom - share * (area.bottom - area.top);
}

// The units of the shown channels in order of their columns; none when one has no description.
std::optional<std::vector<std::string>> ShownUnits(const PlotView& view, const RunData& run,
                                                   const RunEvents& events) {
  std::vector<std::string> units;
  for (std::size_t c : ShownColumns(view, run, events)) {
    const ChannelMeta* meta = MetaOf(events, run.channels[c]);
    if (meta == nullptr) return std::nullopt;
    if (std::find(units.begin(), units.end(), meta->unit) == units.end()) {
      units.push_back(meta->unit);
    }
  }
  return units;
}

bool PercentPossible(const PlotView& view, const RunData& run, const RunEvents& events) {
  const std::vector<std::size_t> shown = ShownColumns(view, run, events);
  return !shown.empty() && std::all_of(shown.begin(), shown.end(), [&](std::size_t c) {
    const ChannelMeta* meta = MetaOf(events, run.channels[c]);
    return meta != nullptr && meta->full_scale > 0;
  });
}

// Whether the column's channel stands on the right axis of per unit.
bool OnRightAxis(const RunData& run, const RunEvents& events, const std::vector<std::string>& units,
                 std::size_t column) {
  const ChannelMeta* meta = MetaOf(events, run.channels[column]);
  return units.size() == 2 && meta != nullptr && meta->unit == units[1];
}

CurveScale ScaleOf(const PlotView& view, ValueScale shown, const RunData& run,
                   const RunEvents& events, const std::vector<std::string>& units,
                   std::size_t column) {
  CurveScale scale{view.low, view.high};
  if (shown == ValueScale::PerUnit && OnRightAxis(run, events, units, column)) {
    scale.low = view.right_low;
    scale.high = view.right_high;
  }
  if (shown != ValueScale::Percent) return scale;
  const int channel = run.channels[column];
  scale.factors = {{0, 100 / MetaOf(events, channel)->full_scale}};
  for (const MetaChange& change : events.meta_changes) {
    if (change.meta.channel == channel && change.meta.full_scale > 0) {
      scale.factors.emplace_back(change.sample, 100 / change.meta.full_scale);
    }
  }
  return scale;
}

void Hatch(Canvas& canvas, const PlotArea& area, int xa, int xb, Rgb colour) {
  const int height = area.bottom - area.top;
  // Strokes rising to the right, clipped to the span.
  for (int x = xa - height - (xa % kHatchStep); x <= xb; x += kHatchStep) {
    const int t0 = std::max(0, xa - x);
    const int t1 = std::min(height, xb - x);
    if (t0 > t1) continue;
    canvas.Line(x + t0, area.bottom - t0, x + t1, area.bottom - t1, colour);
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
      Hatch(canvas, area, xa, xb, PaletteOf(view).hatch);
    } else {
      canvas.FilledBox(xa, area.top, xb, area.bottom, PaletteOf(view).lost);
    }
  }
}

// Column c of `pv` or `sv` of `run`, its strokes cut at the edges of the value range.
void DrawCurve(Canvas& canvas, const PlotView& view, const PlotArea& area, const RunData& run,
               std::size_t c, bool pv, const CurveScale& scale, Rgb colour, bool dashed = false) {
  const std::vector<SampleBlocks>& blocks = pv ? run.pv_blocks : run.sv_blocks;
  const std::vector<PixelColumn> columns =
      DecimateToColumns(pv ? run.pv[c] : run.sv[c], view.left, view.per_pixel, area.Width(),
                        c < blocks.size() ? &blocks[c] : nullptr);
  std::vector<Segment> strokes;
  strokes.reserve(2 * columns.size());
  std::size_t next_factor = 1;
  double factor = scale.factors.front().second;
  double previous_x = 0;
  double previous_y = 0;
  bool has_previous = false;
  for (const PixelColumn& column : columns) {
    const double sample = view.left + column.x * view.per_pixel;
    while (next_factor < scale.factors.size() &&
           static_cast<double>(scale.factors[next_factor].first) <= sample) {
      factor = scale.factors[next_factor++].second;
    }
    const double x = area.left + column.x;
    double top = YOf(scale, area, column.max * factor);
    double bottom = YOf(scale, area, column.min * factor);
    if (has_previous && x - previous_x == 1) {
      // The step from the column before joins this column's stroke: one stroke a column, each
      // pixel painted once, however many samples the column holds.
      top = std::min(top, previous_y);
      bottom = std::max(bottom, previous_y);
    } else if (has_previous) {
      const double y = YOf(scale, area, column.first * factor);
      if (previous_y >= area.top && previous_y <= area.bottom && y >= area.top &&
          y <= area.bottom) {
        strokes.push_back(
            {static_cast<int>(previous_x), Round(previous_y), static_cast<int>(x), Round(y)});
      } else if (std::optional<Segment> s = ClipToArea(area, previous_x, previous_y, x, y)) {
        strokes.push_back(*s);
      }
    }
    if (bottom >= area.top && top <= area.bottom) {
      const int xi = static_cast<int>(x);
      strokes.push_back({xi, Round(std::max<double>(top, area.top)), xi,
                         Round(std::min<double>(bottom, area.bottom))});
    }
    previous_x = x;
    previous_y = YOf(scale, area, column.last * factor);
    has_previous = true;
  }
  if (dashed) {
    std::erase_if(strokes, [&](const Segment& s) { return (s.x1 - area.left) / kDash % 2 == 1; });
  }
  canvas.Lines(strokes, colour);
}

// One value axis: labels on the left of the plot area (with the grid) or on its right.
void DrawValueAxis(Canvas& canvas, const PlotView& view, const PlotArea& area, double low,
                   double high, bool right, const std::string& unit) {
  const Palette& palette = PaletteOf(view);
  const CurveScale scale{low, high};
  const double step = NiceStep((high - low) * 40 / std::max(1, area.bottom - area.top));
  for (double v = std::ceil(low / step) * step; v <= high; v += step) {
    const int y = Round(YOf(scale, area, v));
    const std::string text = NumberText(std::round(v / step) * step);
    if (right) {
      canvas.Line(area.right - 1, y, area.right + 4, y, palette.axis);
      canvas.Text(area.right + 8, y - 7, text, palette.label);
    } else {
      canvas.Line(area.left + 1, y, area.right - 1, y, palette.grid);
      canvas.Line(area.left - 5, y, area.left, y, palette.axis);
      canvas.Text(area.left - 8 - kCharWidth * static_cast<int>(text.size()), y - 7, text,
                  palette.label);
    }
  }
  if (unit.empty()) return;
  const int x = right ? area.right + 8 : area.left - 8 - kCharWidth * static_cast<int>(unit.size());
  canvas.Text(x, area.top - kLegend + 1, unit, palette.label);
}

void DrawTimeGrid(Canvas& canvas, const PlotView& view, const PlotArea& area,
                  const std::optional<LocalTime>& start) {
  const Palette& palette = PaletteOf(view);
  for (const TimeTick& tick : TimeTicks(view.axis, start, SampleAtX(view, area.left),
                                        SampleAtX(view, area.right), view.per_pixel * 110)) {
    const int x = Round(XOfSample(view, static_cast<double>(tick.sample)));
    if (x < area.left || x >= area.right) continue;
    canvas.Line(x, area.top, x, area.bottom - 1, palette.grid);
    canvas.Line(x, area.bottom, x, area.bottom + 5, palette.axis);
    canvas.Text(x - 4 * static_cast<int>(tick.text.size()), area.bottom + 8, tick.text,
                palette.label);
    if (!tick.date.empty()) {
      canvas.Text(x - 4 * static_cast<int>(tick.date.size()), area.bottom + 8 + kLineHeight - 2,
                  tick.date, palette.label);
    }
  }
}

// Filled marks for the run, hollow ones for a run laid over it.
void DrawMarks(Canvas& canvas, const PlotView& view, const PlotArea& area,
               const std::vector<CommandMark>& marks, bool hollow = false) {
  const Rgb colour = PaletteOf(view).mark;
  const Rgb fill = hollow ? PaletteOf(view).back : colour;
  for (const CommandMark& mark : marks) {
    const int x = Round(XOfSample(view, static_cast<double>(mark.sample)));
    if (x < area.left || x >= area.right) continue;
    canvas.Line(x, area.bottom - 12, x, area.bottom, colour);
    canvas.FilledCircle(x, area.bottom - 14, 3, fill, colour);
  }
}

// Above the plot area: a stroke in each shown channel's colour and its name with its unit.
void DrawLegend(Canvas& canvas, const PlotView& view, const PlotArea& area, const RunData& run,
                const RunEvents& events, const PlotOverlay* overlay) {
  int x = area.left + 8;
  const int y = area.top - kLegend + 1;
  for (std::size_t c : ShownColumns(view, run, events)) {
    const int channel = run.channels[c];
    canvas.Line(x, y + 6, x + 14, y + 6, PvColour(view, channel));
    if (view.sv_shown) canvas.Line(x, y + 9, x + 14, y + 9, SvColour(view, channel));
    const std::string text = LegendText(events, channel);
    canvas.Text(x + 18, y, text, PvColour(view, channel));
    x += 18 + kCharWidth * static_cast<int>(text.size()) + 16;
  }
  if (overlay == nullptr) return;
  const Rgb colour = PaletteOf(view).label;
  for (int dash = 0; dash < 15; dash += 2 * kDash) {
    canvas.Line(x + dash, y + 7, x + dash + kDash - 1, y + 7, colour);
  }
  canvas.Text(x + 18, y, OverlayLegendText(*overlay), colour);
}

std::string UnitText(const std::string& unit) {
  return "[" + unit + "]";
}

// The left axis's unit in percent or per unit, and in shared when every shown channel has the same.
std::string LeftUnit(ValueScale shown, const std::optional<std::vector<std::string>>& units) {
  if (shown == ValueScale::Percent) return "[% FS]";
  if (units && !units->empty() && (units->size() == 1 || shown == ValueScale::PerUnit)) {
    return units->front().empty() ? "" : UnitText(units->front());
  }
  return "";
}

// Values beyond ±kValueAxisLimit are left out of the fit and counted in `off_axis`: no axis spans
// them all.
void FitValues(const RunData& run, const PlotView& view, const std::vector<std::size_t>& columns,
               double& low, double& high, std::size_t& off_axis) {
  low = INFINITY;
  high = -INFINITY;
  for (std::size_t c : columns) {
    WidenToSamplesWithin(run.pv[c], c < run.pv_blocks.size() ? &run.pv_blocks[c] : nullptr,
                         kValueAxisLimit, low, high, off_axis);
    if (!view.sv_shown) continue;
    WidenToSamplesWithin(run.sv[c], c < run.sv_blocks.size() ? &run.sv_blocks[c] : nullptr,
                         kValueAxisLimit, low, high, off_axis);
  }
  if (low > high) low = 0, high = 100;
  if (high - low < 1e-9) low -= 1, high += 1;
  const double margin = (high - low) * 0.05;
  low -= margin;
  high += margin;
}

}  // namespace

PlotView Shifted(const PlotView& view, double offset) {
  PlotView shifted = view;
  shifted.left -= offset;
  return shifted;
}

std::vector<std::size_t> ShownColumns(const PlotView& view, const RunData& run,
                                      const RunEvents& events) {
  std::vector<std::size_t> shown;
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    const int channel = run.channels[c];
    if (!view.channel_shown[channel]) continue;
    if (ChannelAbsent(events, channel)) continue;
    shown.push_back(c);
  }
  return shown;
}

ValueScale ScaleShown(const PlotView& view, const RunData& run, const RunEvents& events) {
  if (view.scale == ValueScale::Shared) return ValueScale::Shared;
  const bool percent = PercentPossible(view, run, events);
  if (view.scale == ValueScale::Percent) return percent ? ValueScale::Percent : ValueScale::Shared;
  const std::optional<std::vector<std::string>> units = ShownUnits(view, run, events);
  if (!units || units->empty()) return ValueScale::Shared;
  if (units->size() <= 2) return ValueScale::PerUnit;
  return percent ? ValueScale::Percent : ValueScale::Shared;
}

PlotArea PlotAreaOf(const PlotView& view) {
  const int top = kTop + (view.title.empty() ? 0 : kHeading) + kLegend;
  const int right = view.scale == ValueScale::PerUnit ? kRightAxis : kRight;
  return {kValueAxisX, top, std::max(kValueAxisX + 1, view.width - right),
          std::max(top + 1, view.height - kBottom)};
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

void FitAll(PlotView& view, const RunData& run, const RunEvents* events) {
  const RunEvents none;
  const RunEvents& described = events != nullptr ? *events : none;
  const ValueScale shown = ScaleShown(view, run, described);
  const std::vector<std::size_t> columns = ShownColumns(view, run, described);
  view.off_axis = 0;
  if (shown == ValueScale::Percent) {
    view.low = -5;
    view.high = 105;
  } else if (shown == ValueScale::PerUnit) {
    const std::vector<std::string> units = *ShownUnits(view, run, described);
    std::vector<std::size_t> left, right;
    for (std::size_t c : columns) {
      (OnRightAxis(run, described, units, c) ? right : left).push_back(c);
    }
    FitValues(run, view, left, view.low, view.high, view.off_axis);
    if (right.empty()) {
      view.right_low = view.low;
      view.right_high = view.high;
    } else {
      FitValues(run, view, right, view.right_low, view.right_high, view.off_axis);
    }
  } else {
    FitValues(run, view, columns, view.low, view.high, view.off_axis);
  }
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
  if (high - low > 1e-12) {
    const double span = view.high - view.low;
    const double right_span = view.right_high - view.right_low;
    const double right_low = view.right_low + (low - view.low) / span * right_span;
    view.right_high = view.right_low + (high - view.low) / span * right_span;
    view.right_low = right_low;
    view.low = low, view.high = high;
  }
}

std::optional<Segment> ClipToArea(const PlotArea& area, double x1, double y1, double x2,
                                  double y2) {
  // Liang-Barsky: the share t of the way from the first point that stays inside on each side.
  double t0 = 0;
  double t1 = 1;
  const double dx = x2 - x1;
  const double dy = y2 - y1;
  const double sides[4][2] = {{-dx, x1 - area.left},
                              {dx, area.right - 1 - x1},
                              {-dy, y1 - area.top},
                              {dy, area.bottom - y1}};
  for (const auto& [p, q] : sides) {
    if (p == 0) {
      if (q < 0) return std::nullopt;
      continue;
    }
    const double t = q / p;
    if (p < 0) {
      if (t > t1) return std::nullopt;
      t0 = std::max(t0, t);
    } else {
      if (t < t0) return std::nullopt;
      t1 = std::min(t1, t);
    }
  }
  return Segment{Round(x1 + t0 * dx), Round(y1 + t0 * dy), Round(x1 + t1 * dx),
                 Round(y1 + t1 * dy)};
}

std::string LegendText(const RunEvents& events, int channel) {
  const std::string name = "CH" + std::to_string(channel + 1);
  const ChannelMeta* meta = MetaOf(events, channel);
  return meta == nullptr || meta->unit.empty() ? name : name + " " + UnitText(meta->unit);
}

std::string HeadingText(const RunData& run, const RunEvents& events, const PlotView& view) {
  std::string text;
  if (run.start) text += "Start " + ReadoutTimeText(TimeAxis::LocalTime, run.start, 0) + "   ";
  const auto samples = static_cast<int64_t>(run.Samples());
  text += "Length " + TimeText(TimeAxis::Elapsed, run.start, samples) + " (" +
          std::to_string(samples) + " samples)   ";
  const char* separator = "";
  for (std::size_t c : ShownColumns(view, run, events)) {
    text += separator + LegendText(events, run.channels[c]);
    separator = ", ";
  }
  return text;
}

std::string OverlayLegendText(const PlotOverlay& overlay) {
  std::string text = overlay.run.path.filename().string();
  if (overlay.offset != 0) {
    text += (overlay.offset > 0 ? " +" : " ") + NumberText(overlay.offset) + " s";
  }
  return text;
}

void DrawRunPlot(Canvas& canvas, const RunData& run, const RunEvents& events, const PlotView& view,
                 const PlotOverlay* overlay) {
  const PlotArea area = PlotAreaOf(view);
  const Palette& palette = PaletteOf(view);
  canvas.Clear(palette.back);
  DrawSpans(canvas, view, area, events.port_lost, false);
  if (view.selection) {
    const double a = std::max<double>(area.left, XOfSample(view, view.selection->first));
    const double b = std::min<double>(area.right - 1, XOfSample(view, view.selection->last + 1));
    if (a <= b) canvas.FilledBox(Round(a), area.top, Round(b), area.bottom, palette.selection);
  }
  DrawSpans(canvas, view, area, events.no_report, true);
  const ValueScale shown = ScaleShown(view, run, events);
  const std::optional<std::vector<std::string>> units = ShownUnits(view, run, events);
  DrawValueAxis(canvas, view, area, view.low, view.high, false, LeftUnit(shown, units));
  if (shown == ValueScale::PerUnit && units->size() == 2) {
    DrawValueAxis(canvas, view, area, view.right_low, view.right_high, true,
                  (*units)[1].empty() ? "" : UnitText((*units)[1]));
  }
  DrawTimeGrid(canvas, view, area, run.start);
  canvas.Line(area.left, area.bottom, area.left, area.top, palette.axis);
  canvas.Line(area.left, area.bottom, area.right - 1, area.bottom, palette.axis);
  if (shown == ValueScale::PerUnit) {
    canvas.Line(area.right - 1, area.bottom, area.right - 1, area.top, palette.axis);
  }
  for (std::size_t c : ShownColumns(view, run, events)) {
    const int channel = run.channels[c];
    const CurveScale scale =
        ScaleOf(view, shown, run, events, units.value_or(std::vector<std::string>{}), c);
    if (view.sv_shown) DrawCurve(canvas, view, area, run, c, false, scale, SvColour(view, channel));
    if (overlay != nullptr) {
      const int other = overlay->run.ColumnOf(channel);
      if (other >= 0) {
        DrawCurve(canvas, Shifted(view, overlay->offset), area, overlay->run,
                  static_cast<std::size_t>(other), true, scale, PvColour(view, channel), true);
      }
    }
    DrawCurve(canvas, view, area, run, c, true, scale, PvColour(view, channel));
  }
  DrawMarks(canvas, view, area, events.commands);
  if (overlay != nullptr) {
    DrawMarks(canvas, Shifted(view, overlay->offset), area, overlay->events.commands, true);
  }
  if (view.off_axis > 0) {
    const std::string limit = NumberText(kValueAxisLimit);
    const std::string note = std::to_string(view.off_axis) +
                             (view.off_axis == 1 ? " value" : " values") + " beyond -" + limit +
                             ".." + limit + " off the value axis";
    canvas.Text(area.right - 8 - 7 * static_cast<int>(note.size()), area.top + 2, note,
                palette.label);
  }
  if (view.cursor) {
    const int x = Round(XOfSample(view, *view.cursor));
    if (x >= area.left && x < area.right) canvas.Line(x, area.top, x, area.bottom, palette.cursor);
  }
  DrawLegend(canvas, view, area, run, events, overlay);
  if (!view.title.empty()) {
    canvas.Text(area.left, kTop, view.title, palette.label);
    canvas.Text(area.left, kTop + kLineHeight, HeadingText(run, events, view), palette.label);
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
