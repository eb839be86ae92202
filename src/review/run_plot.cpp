// SPDX-License-Identifier: MIT
#include "review/run_plot.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "common/number_text.h"
#include "review/range_stats.h"
#include "station/rgb.h"
#include "trend/trend_decimation.h"
#include "trend/trend_drawing.h"
#include "values/value_formats.h"

namespace {

// The colours of a theme; the channels' own colours stay, in the dark shade for the PV on paper.
struct Palette {
  // The initialisers of kDark and kLight give these colours by position, and they are all of one
  // type, so a field added or moved here must be moved in both palettes too; the compiler would
  // accept a mismatch. ColoursFor adjusts `mark`, `cursor` and `measure` for contrast, so those
  // are drawn from ColoursOf, while the rest are taken from the palette as they stand.
  Rgb back, axis, grid, label, hatch, lost, selection, mark, cursor;
  std::array<Rgb, 2> measure;  // cursors A and B
};
constexpr Palette kDark{{0, 0, 0},       {255, 255, 255},
                        {20, 30, 20},    {200, 200, 200},
                        {90, 90, 90},    {70, 20, 20},
                        {25, 25, 60},    {255, 255, 255},
                        {230, 230, 230}, {{{255, 220, 0}, {0, 220, 255}}}};
constexpr Palette kLight{{255, 255, 255}, {60, 60, 60},
                         {222, 226, 222}, {40, 40, 40},
                         {175, 175, 175}, {250, 215, 215},
                         {215, 222, 250}, {0, 0, 0},
                         {90, 90, 90},    {{{150, 95, 0}, {0, 105, 150}}}};

const Palette& PaletteOf(const PlotView& view) {
  return view.theme == Theme::Light ? kLight : kDark;
}

// Relative luminance as WCAG defines it, from 0 for black to 1 for white: each sRGB component is
// made linear first, then weighted by how bright the eye finds it.
double Luminance(Rgb c) {
  auto linear = [](int v) {
    const double s = v / 255.0;
    return s <= 0.04045 ? s / 12.92 : std::pow((s + 0.055) / 1.055, 2.4);
  };
  return 0.2126 * linear(c.r) + 0.7152 * linear(c.g) + 0.0722 * linear(c.b);
}

// `colour` taken towards black (on a light ground) or white (on a dark one) until it stands out
// from `back` by `ratio` at least.
Rgb WithContrast(Rgb colour, Rgb back, double ratio) {
  // The ground's own luminance picks the direction, so the caller need not say which theme it is:
  // black gives 0 and moves colours towards white, white gives 1 and moves them towards black.
  const bool light = Luminance(back) > 0.5;
  const Rgb end = light ? Rgb{0, 0, 0} : Rgb{255, 255, 255};
  Rgb c = colour;
  // A colour that already stands out enough comes back unchanged. Each step mixes from `colour`,
  // not from the last result, so steps are even and step 20 lands exactly on `end`: a component of
  // 200 going to 0 is 150 at step 5. Should the ratio not be reached on the way, the result is
  // plain black or white.
  for (int step = 1; step <= 20 && ContrastRatio(c, back) < ratio; ++step) {
    auto mix = [&](int a, int b) {
      return static_cast<int>(std::lround(a + (b - a) * step / 20.0));
    };
    c = {mix(colour.r, end.r), mix(colour.g, end.g), mix(colour.b, end.b)};
  }
  return c;
}

// The ground and what is drawn on it, each line standing out by 3:1 at least; the PV darker (on
// paper) or brighter (on the screen) than its SV, so the two read apart.
ThemeColours ColoursFor(const Palette& palette, bool light) {
  constexpr double kLine = 3;
  ThemeColours colours;
  colours.back = palette.back;
  for (int c = 0; c < 8; ++c) {
    const Rgb own = ChannelColours()[c];
    // On paper the PV must reach 4.5:1 from its dark shade while the SV needs 3:1 from the
    // channel's own colour. DrawLegend also writes the channel's name in the PV colour, so this
    // ratio decides how readable that text is.
    colours.pv[c] = WithContrast(light ? DarkShade(own) : own, palette.back, light ? 4.5 : kLine);
    colours.sv[c] = WithContrast(light ? own : LightShade(own), palette.back, kLine);
  }
  colours.cursor = WithContrast(palette.cursor, palette.back, kLine);
  colours.mark = WithContrast(palette.mark, palette.back, kLine);
  for (std::size_t i = 0; i < 2; ++i) {
    colours.measure[i] = WithContrast(palette.measure[i], palette.back, kLine);
  }
  return colours;
}

// `channel` is the channel index 0 to 7, not a column of the run; callers holding a column go
// through run.channels first.
Rgb PvColour(const PlotView& view, int channel) {
  return ColoursOf(view.theme).pv[channel];
}

Rgb SvColour(const PlotView& view, int channel) {
  return ColoursOf(view.theme).sv[channel];
}

// Pixel measures of the layout. PlotAreaOf turns them into the plot area, and the drawing
// functions place text by the same ones, so a change here must suit both. kBottom has to hold two
// lines of time labels: the date starts 22 pixels below the area and is 16 high, which ends at 38
// of 40.
constexpr int kTop = 10;
constexpr int kLineHeight = 16;
constexpr int kLegend = 18;
constexpr int kRight = 20;
constexpr int kRightAxis = 80;
constexpr int kBottom = 40;
constexpr int kCharWidth = 7;
constexpr int kHatchStep = 8;
// Samples per pixel at the closest zoom, so one sample is at most 64 pixels wide. ZoomAbout and
// ZoomTo both hold to it, which also keeps per_pixel above zero for the divisions in XOfSample.
constexpr double kMinPerPixel = 1.0 / 64;
// Pixel columns drawn, then left out, along a dashed curve.
constexpr int kDash = 5;

// Clamped before rounding, because a value far outside the axis at a close zoom gives a coordinate
// that would not fit an int.
int Round(double v) {
  return static_cast<int>(std::lround(std::clamp(v, -1e6, 1e6)));
}

// How one channel's values stand on the picture: from each piece's sample on, value × factor
// between low and high. A new piece starts where its full scale (percent) or its axis (per unit)
// changes, and at a pause; the curve is not joined across.
struct CurvePiece {
  // The first sample the piece covers; it reaches up to the `from` of the next piece. A CurveScale
  // is sorted by this and has one piece at least, which ScaledColumns and DrawCurve rely on when
  // they take front().
  int64_t from = 0;
  double factor = 1;
  double low = 0;
  double high = 100;
};
using CurveScale = std::vector<CurvePiece>;

// The y of a value, growing downwards as pixels do. With a full scale of 50 the factor is 2, so 25
// becomes 50, and on an axis of 0 to 100 it stands halfway up. The result is not clamped: a value
// off the axis lands outside the area and the caller clips it. `high` must differ from `low`.
double YOf(const CurvePiece& piece, const PlotArea& area, double value) {
  const double share = (value * piece.factor - piece.low) / (piece.high - piece.low);
  return area.bottom - share * (area.bottom - area.top);
}

std::vector<MetaPart> WholeRunParts(const RunData& run, const RunEvents& events, int channel) {
  // A run without samples asks for 0..0 instead of a range that ends at -1.
  return MetaParts(events, channel, 0,
                   std::max<int64_t>(static_cast<int64_t>(run.Samples()), 1) - 1);
}

// The units of the shown channels over the run, in the order they first show; none when one has
// no description.
std::optional<std::vector<std::string>> ShownUnits(const PlotView& view, const RunData& run,
                                                   const RunEvents& events) {
  // Two results differ in meaning: nullopt says a shown channel has no description, an empty list
  // says no channel is shown. The order matters too, since the second unit is the one OnRightAxis
  // sends to the right. An empty unit counts as a unit of its own.
  std::vector<std::string> units;
  for (std::size_t c : ShownColumns(view, run, events)) {
    const std::vector<MetaPart> parts = WholeRunParts(run, events, run.channels[c]);
    if (parts.empty()) return std::nullopt;
    for (const MetaPart& part : parts) {
      if (std::find(units.begin(), units.end(), part.meta.unit) == units.end()) {
        units.push_back(part.meta.unit);
      }
    }
  }
  return units;
}

bool PercentPossible(const PlotView& view, const RunData& run, const RunEvents& events) {
  const std::vector<std::size_t> shown = ShownColumns(view, run, events);
  // all_of is true of an empty list, so the check for a shown channel comes first. The whole run
  // is asked, not just the part in view, so panning does not switch the scale.
  return !shown.empty() && std::all_of(shown.begin(), shown.end(), [&](std::size_t c) {
    const std::vector<MetaPart> parts = WholeRunParts(run, events, run.channels[c]);
    return !parts.empty() && std::all_of(parts.begin(), parts.end(), [](const MetaPart& part) {
      return part.meta.full_scale > 0;
    });
  });
}

// Whether values in `unit` stand on the right axis of per unit.
bool OnRightAxis(const std::vector<std::string>& units, const std::string& unit) {
  // With one unit everything stands on the left axis; with two, the first met is on the left and
  // the second on the right.
  return units.size() == 2 && unit == units[1];
}

// The scale of channel index `channel` of `run` as drawn: each part of its description on its own
// full scale (percent) or its unit's axis (per unit), broken at each pause.
CurveScale ScaleOf(const PlotView& view, ValueScale shown, const RunData& run,
                   const RunEvents& events, const std::vector<std::string>& units, int channel) {
  // Built in two passes: one piece for each part of the description, then a cut at each restart. A
  // description change at 100 and a restart at 60 give pieces from 0, 60 and 100, the middle one a
  // copy of the first.
  CurveScale scale;
  for (const MetaPart& part : WholeRunParts(run, events, channel)) {
    CurvePiece piece{part.first, 1, view.low, view.high};
    // The view's low and high are percentages in this mode, so the values are scaled to them: a
    // full scale of 200 gives a factor of 0.5, and 50 is drawn at 25 %.
    if (shown == ValueScale::Percent && part.meta.full_scale > 0) {
      piece.factor = 100 / part.meta.full_scale;
    }
    if (shown == ValueScale::PerUnit && OnRightAxis(units, part.meta.unit)) {
      piece.low = view.right_low;
      piece.high = view.right_high;
    }
    scale.push_back(piece);
  }
  // A channel without a description is drawn unscaled on the left axis. This also ensures that
  // there is a piece for the restarts below to cut.
  if (scale.empty()) scale.push_back({0, 1, view.low, view.high});
  for (const LoggingStart& restart : Restarts(events)) {
    // upper_bound finds the first piece starting after the restart, so the one before it is in
    // force there; this needs a piece that starts at or before the restart. The piece is copied
    // before the insert, which may move the vector's storage. A restart on the very sample of a
    // change goes in after that change and so takes over the new description.
    auto at = std::upper_bound(scale.begin(), scale.end(), restart.sample,
                               [](int64_t n, const CurvePiece& p) { return n < p.from; });
    CurvePiece piece = *(at - 1);
    piece.from = restart.sample;
    scale.insert(at, piece);
  }
  return scale;
}

// Draws 45° strokes over xa..xb. The start takes off xa % kHatchStep, so strokes keep to one
// raster whatever the span's left edge: with a height of 100, an xa of 83 and one of 85 both start
// at -20. Hatches of neighbouring spans thus line up, and do not crawl as a span's edge moves.
void Hatch(Canvas& canvas, const PlotArea& area, int xa, int xb, Rgb colour) {
  const int height = area.bottom - area.top;
  // Strokes rising to the right, clipped to the span.
  for (int x = xa - height - (xa % kHatchStep); x <= xb; x += kHatchStep) {
    // t is the number of pixels climbed from the bottom, where the stroke stands at x. t0 and t1
    // bound it so that x + t stays within xa..xb and the height is not passed; t0 > t1 means the
    // stroke misses the span.
    const int t0 = std::max(0, xa - x);
    const int t1 = std::min(height, xb - x);
    if (t0 > t1) continue;
    canvas.Line(x + t0, area.bottom - t0, x + t1, area.bottom - t1, colour);
  }
}

void DrawSpans(Canvas& canvas, const PlotView& view, const PlotArea& area,
               const std::vector<SampleSpan>& spans, bool hatched) {
  for (const SampleSpan& span : spans) {
    // A sample takes the width from its own x to that of the next, hence last + 1 for the right
    // edge.
    const double a = XOfSample(view, static_cast<double>(span.first));
    const double b = XOfSample(view, static_cast<double>(span.last + 1));
    if (b < area.left || a >= area.right) continue;
    // The right edge steps back one pixel so that a span does not cover the column where the next
    // sample starts. The inner max keeps a short span visible when zoomed out: with edges at 100.3
    // and 100.5 it would end at 99, and is drawn as the single column 100.
    const int xa = std::max(area.left, static_cast<int>(std::floor(a)));
    const int xb = std::min(area.right - 1, std::max(xa, static_cast<int>(std::floor(b)) - 1));
    if (hatched) {
      Hatch(canvas, area, xa, xb, PaletteOf(view).hatch);
    } else {
      canvas.FilledBox(xa, area.top, xb, area.bottom, PaletteOf(view).lost);
    }
  }
}

// A pixel column and the piece of the scale its samples stand on.
struct ScaledColumn {
  PixelColumn column;
  // Points into the CurveScale passed to ScaledColumns, so that scale must outlive the columns and
  // stay unchanged. DrawCurve compares these addresses to see where a new piece starts.
  const CurvePiece* piece = nullptr;
};

// Samples first..end-1 of `samples` (clipped to them, NaN left out) as column `x` on `piece`; none
// when no sample is there.
void AddColumnPart(std::vector<ScaledColumn>& out, const std::vector<double>& samples, int x,
                   int64_t first, int64_t end, const CurvePiece* piece) {
  const auto count = static_cast<int64_t>(samples.size());
  std::optional<PixelColumn> column;
  // The bounds are clipped here because a view may begin before the first sample or run past the
  // last.
  for (int64_t n = std::max<int64_t>(first, 0); n < std::min(end, count); ++n) {
    const double v = samples[n];
    // Skipped rows left NaN at their samples. They are passed over without ending the column, and
    // a part holding nothing else yields no column at all.
    if (std::isnan(v)) continue;
    if (!column) column = PixelColumn{x, v, v, v, v};
    column->last = v;
    column->min = std::min(column->min, v);
    column->max = std::max(column->max, v);
  }
  if (column) out.push_back({*column, piece});
}

// The columns of `samples` in the view, each on the piece of `scale` its samples stand on: a
// column that holds samples of two pieces (a unit change or a pause inside it) is taken apart, so
// no value is drawn on another full scale's or axis's measure.
std::vector<ScaledColumn> ScaledColumns(const std::vector<double>& samples,
                                        const SampleBlocks* blocks, const PlotView& view, int width,
                                        const CurveScale& scale) {
  std::vector<ScaledColumn> scaled;
  // `next` is the first piece not yet reached and `piece` the one in force. Both move forward
  // through the scale as the columns go by, so the columns have to come in rising x.
  std::size_t next = 1;
  const CurvePiece* piece = &scale.front();
  for (const PixelColumn& column :
       DecimateToColumns(samples, view.left, view.per_pixel, width, blocks)) {
    // The column holds the samples from `start` up to, but not including, the start of the next
    // column. Rounding both ends up shares them out without gap or overlap: at 2.5 samples a
    // pixel, column 1 takes samples 3 and 4 and column 2 takes 5 to 7.
    const double start = view.left + column.x * view.per_pixel;
    const auto first = static_cast<int64_t>(std::ceil(start));
    const auto end = static_cast<int64_t>(std::ceil(start + view.per_pixel));
    while (next < scale.size() && scale[next].from <= first) piece = &scale[next++];
    // No piece starts inside this column, so the decimated column is used as it is. The samples
    // are read one by one just for the columns that a boundary cuts.
    if (next == scale.size() || scale[next].from >= end) {
      scaled.push_back({column, piece});
      continue;
    }
    int64_t from = first;
    // Each turn closes the part before a boundary on the old piece and then steps to the new one;
    // what remains after the last boundary is added below. A column cut twice gives three entries
    // with the same x, each on its own piece.
    for (; next < scale.size() && scale[next].from < end; piece = &scale[next++]) {
      AddColumnPart(scaled, samples, column.x, from, scale[next].from, piece);
      from = scale[next].from;
    }
    AddColumnPart(scaled, samples, column.x, from, end, piece);
  }
  return scaled;
}

// Column c of `pv` or `sv` of `run`, its strokes cut at the edges of the value range.
void DrawCurve(Canvas& canvas, const PlotView& view, const PlotArea& area, const RunData& run,
               std::size_t c, bool pv, const CurveScale& scale, Rgb colour, bool dashed = false) {
  // The blocks are optional and may hold fewer entries than there are columns; the curve is then
  // decimated without them.
  const std::vector<SampleBlocks>& blocks = pv ? run.pv_blocks : run.sv_blocks;
  const std::vector<ScaledColumn> columns =
      ScaledColumns(pv ? run.pv[c] : run.sv[c], c < blocks.size() ? &blocks[c] : nullptr, view,
                    area.Width(), scale);
  std::vector<Segment> strokes;
  strokes.reserve(2 * columns.size());
  const CurvePiece* piece = &scale.front();
  double previous_x = 0;
  double previous_y = 0;
  bool has_previous = false;
  for (const auto& [column, on] : columns) {
    // A new piece starts a new line: no stroke joins values of two scales.
    if (on != piece) has_previous = false;
    piece = on;
    const double x = area.left + column.x;
    // y grows downwards, so the highest value gives the top of the stroke.
    double top = YOf(*piece, area, column.max);
    double bottom = YOf(*piece, area, column.min);
    if (has_previous && x - previous_x == 1) {
      // The step from the column before joins this column's stroke: one stroke a column, each
      // pixel painted once, however many samples the column holds.
      top = std::min(top, previous_y);
      // For example, if the last column ended at y 120 and this one covers 90 to 100, its stroke
      // runs from 90 to 120 and closes the step between them.
      bottom = std::max(bottom, previous_y);
    } else if (has_previous) {
      // Zoomed in, or across samples that did not read, columns lie more than a pixel apart. A
      // line then joins the last value of the one to the first of the other; it is clipped when
      // either end is off the value range, since it may still cross the area.
      const double y = YOf(*piece, area, column.first);
      if (previous_y >= area.top && previous_y <= area.bottom && y >= area.top &&
          y <= area.bottom) {
        strokes.push_back(
            {static_cast<int>(previous_x), Round(previous_y), static_cast<int>(x), Round(y)});
      } else if (std::optional<Segment> s = ClipToArea(area, previous_x, previous_y, x, y)) {
        strokes.push_back(*s);
      }
    }
    // The column's own vertical stroke, cut to the area or left out when it lies wholly above or
    // below. A single value gives a stroke of one pixel, so a sample with no neighbours still
    // shows.
    if (bottom >= area.top && top <= area.bottom) {
      const int xi = static_cast<int>(x);
      strokes.push_back({xi, Round(std::max<double>(top, area.top)), xi,
                         Round(std::min<double>(bottom, area.bottom))});
    }
    // The unclipped y is remembered even when nothing was drawn, so that a curve coming back into
    // the area enters at its true slope.
    previous_x = x;
    previous_y = YOf(*piece, area, column.last);
    has_previous = true;
  }
  if (dashed) {
    // Dashes follow the pixel position in the area, not the length of the curve: strokes starting
    // at offsets 0 to 4 stay, 5 to 9 go. A long joining line is kept or dropped whole by where it
    // starts.
    std::erase_if(strokes, [&](const Segment& s) { return (s.x1 - area.left) / kDash % 2 == 1; });
  }
  canvas.Lines(strokes, colour);
}

// One value axis: labels on the left of the plot area (with the grid) or on its right.
void DrawValueAxis(Canvas& canvas, const PlotView& view, const PlotArea& area, double low,
                   double high, bool right, const std::string& unit) {
  const Palette& palette = PaletteOf(view);
  const CurvePiece scale{0, 1, low, high};
  // Asks for a step worth about 40 pixels: an axis of 0 to 100 over 400 pixels asks for one near
  // 10.
  const double step = NiceStep((high - low) * 40 / std::max(1, area.bottom - area.top));
  // Starts at the first multiple of the step at or above `low`, so labels stand at round values
  // even where the fitted range does not: with a low of -5 and a step of 20 the first is 0.
  for (double v = std::ceil(low / step) * step; v <= high; v += step) {
    const int y = Round(YOf(scale, area, v));
    // Adding the step over and over gathers rounding errors; the label is made from the nearest
    // exact multiple instead.
    const std::string text = NumberText(std::round(v / step) * step);
    if (right) {
      canvas.Line(area.right - 1, y, area.right + 4, y, palette.axis);
      canvas.Text(area.right + 8, y - 7, text, palette.label);
    } else {
      // Grid lines belong to the left axis alone. The right axis has steps of its own, and a
      // second grid would fall between the lines of the first.
      canvas.Line(area.left + 1, y, area.right - 1, y, palette.grid);
      canvas.Line(area.left - 5, y, area.left, y, palette.axis);
      canvas.Text(area.left - 8 - kCharWidth * static_cast<int>(text.size()), y - 7, text,
                  palette.label);
    }
  }
  if (unit.empty()) return;
  // The unit stands level with the lowest legend line but outside the plot's edges; the legend's
  // entries begin 8 pixels inside the left one.
  const int x = right ? area.right + 8 : area.left - 8 - kCharWidth * static_cast<int>(unit.size());
  canvas.Text(x, area.top - kLegend + 1, unit, palette.label);
}

void DrawTimeGrid(Canvas& canvas, const PlotView& view, const PlotArea& area,
                  const RunClock& clock) {
  const Palette& palette = PaletteOf(view);
  // The last argument is the samples that 110 pixels hold, so the spacing of the ticks follows the
  // zoom and leaves room for the labels.
  for (const TimeTick& tick : TimeTicks(view.axis, clock, SampleAtX(view, area.left),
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

// A stop and a start again: a double stroke across the plot where logging stood still, and how
// long it stood.
void DrawPauses(Canvas& canvas, const PlotView& view, const PlotArea& area, const RunClock& clock) {
  const Palette& palette = PaletteOf(view);
  for (const Pause& pause : clock.pauses) {
    // Half a sample back puts the strokes between the sample before the pause and pause.sample, so
    // neither is covered when zoomed in.
    const int x = Round(XOfSample(view, static_cast<double>(pause.sample) - 0.5));
    if (x < area.left || x >= area.right) continue;
    // The two strokes are tested one by one, so at the edge of the area one may be drawn without
    // the other.
    for (int dx : {-1, 2}) {
      if (x + dx >= area.left && x + dx < area.right) {
        canvas.Line(x + dx, area.top, x + dx, area.bottom, palette.mark);
      }
    }
    canvas.Text(x + 5, area.top + 26, "pause " + PauseLengthText(pause), palette.label);
  }
}

// The measuring cursors, dashed, each with its letter.
void DrawMeasure(Canvas& canvas, const PlotView& view, const PlotArea& area) {
  for (std::size_t i = 0; i < view.measure.size(); ++i) {
    // An unset cursor is skipped, and the index decides both colour and letter, so B keeps its own
    // even when A is not set.
    if (!view.measure[i]) continue;
    const int x = Round(XOfSample(view, static_cast<double>(*view.measure[i])));
    if (x < area.left || x >= area.right) continue;
    const Rgb colour = ColoursOf(view.theme).measure[i];
    std::vector<Segment> dashes;
    // Five pixels drawn and five left out; the last dash is cut at the bottom of the area.
    for (int y = area.top; y < area.bottom; y += 2 * kDash) {
      dashes.push_back({x, y, x, std::min(y + kDash - 1, area.bottom)});
    }
    canvas.Lines(dashes, colour);
    canvas.Text(x + 3, area.top + 12, i == 0 ? "A" : "B", colour);
  }
}

// Filled marks for the run, hollow ones for a run laid over it.
void DrawMarks(Canvas& canvas, const PlotView& view, const PlotArea& area,
               const std::vector<CommandMark>& marks, bool hollow = false) {
  const Rgb colour = ColoursOf(view.theme).mark;
  // The hollow circle is filled with the ground colour and not left open, so the curve does not
  // show through it.
  const Rgb fill = hollow ? PaletteOf(view).back : colour;
  for (const CommandMark& mark : marks) {
    const int x = Round(XOfSample(view, static_cast<double>(mark.sample)));
    if (x < area.left || x >= area.right) continue;
    canvas.Line(x, area.bottom - 12, x, area.bottom, colour);
    canvas.FilledCircle(x, area.bottom - 14, 3, fill, colour);
  }
}

// The width of a text in the picture's font: seven pixels a character, "→" and "³" one each.
int TextWidth(const std::string& text) {
  // Counts the bytes that start a UTF-8 character; continuation bytes have the bits 10 at the top.
  // "→" is three bytes but counts once, where size() would break the lines too early.
  const auto shown = std::count_if(text.begin(), text.end(), [](char c) {
    return (static_cast<unsigned char>(c) & 0xC0) != 0x80;
  });
  return kCharWidth * static_cast<int>(shown);
}

// The heading's line broken where it leaves the picture: between its parts ("   ") and between
// its channels (", ").
std::vector<std::string> HeadingLines(const PlotView& view, const std::string& text) {
  const int room = view.width - kValueAxisX - 8;
  // Starting with one empty line means back() is valid from the first piece on, and the result
  // holds at least one line even for an empty text.
  std::vector<std::string> lines{""};
  std::size_t at = 0;
  while (at < text.size()) {
    // npos is the largest value, so min picks whichever separator comes first, and npos is left
    // when there is neither. The separator stays with the piece before it: "CH1 [sccm], CH2
    // [slpm]" splits into "CH1 [sccm], " and "CH2 [slpm]".
    std::size_t end = std::min(text.find("   ", at), text.find(", ", at));
    end = end == std::string::npos ? text.size() : end + (text.compare(end, 2, ", ") == 0 ? 2 : 3);
    const std::string piece = text.substr(at, end - at);
    // A piece wider than the room goes on a line of its own; without the test for an empty line it
    // would leave a blank one before it.
    if (!lines.back().empty() && TextWidth(lines.back() + piece) > room) lines.emplace_back();
    lines.back() += piece;
    at = end;
  }
  return lines;
}

// One entry of the legend: a channel (its index), the overlay (-1) or a note (-2), on its line.
struct LegendEntry {
  int kind = 0;
  std::string text;
  int x = 0;
  int line = 0;
};

// The legend's entries left to right, on as many lines as the picture's width needs.
std::vector<LegendEntry> LegendLayout(const PlotView& view, const RunData& run,
                                      const RunEvents& events, const PlotOverlay* overlay) {
  std::vector<LegendEntry> entries;
  for (std::size_t c : ShownColumns(view, run, events)) {
    entries.push_back({run.channels[c], LegendText(run, events, run.channels[c])});
  }
  if (overlay != nullptr) entries.push_back({-1, OverlayLegendText(*overlay)});
  if (const std::string note = ScaleNote(view, run, events); !note.empty()) {
    entries.push_back({-2, note});
  }
  const int first = kValueAxisX + 8;
  int x = first;
  int line = 0;
  for (LegendEntry& entry : entries) {
    // The 18 pixels are the 14 of the colour stroke and a gap of 4. A note has no stroke but is
    // given the same room.
    const int width = 18 + TextWidth(entry.text);
    // The first entry of a line stays there even if it is too wide, since moving it down would
    // gain nothing.
    if (x > first && x + width > view.width - 8) {
      ++line;
      x = first;
    }
    entry.x = x;
    entry.line = line;
    x += width + 16;
  }
  return entries;
}

// Above the plot area: a stroke in each shown channel's colour and its name with its unit, the
// overlay's dashes and name, and why the scale asked for is not the one drawn.
void DrawLegend(Canvas& canvas, const PlotView& view, const PlotArea& area, const RunData& run,
                const RunEvents& events, const PlotOverlay* overlay) {
  // legend_lines must be what FitLegend counted for this view, run and overlay: the area's top
  // already leaves room for that many lines, and the layout made again here may otherwise run into
  // the plot.
  const int top = area.top - kLegend * view.legend_lines + 1;
  const Rgb label = PaletteOf(view).label;
  for (const LegendEntry& entry : LegendLayout(view, run, events, overlay)) {
    const int x = entry.x;
    const int y = top + entry.line * kLegend;
    if (entry.kind >= 0) {
      canvas.Line(x, y + 6, x + 14, y + 6, PvColour(view, entry.kind));
      if (view.sv_shown) canvas.Line(x, y + 9, x + 14, y + 9, SvColour(view, entry.kind));
      canvas.Text(x + 18, y, entry.text, PvColour(view, entry.kind));
    } else if (entry.kind == -1) {
      for (int dash = 0; dash < 15; dash += 2 * kDash) {
        canvas.Line(x + dash, y + 7, x + dash + kDash - 1, y + 7, label);
      }
      canvas.Text(x + 18, y, entry.text, label);
    } else {
      canvas.Text(x, y, entry.text, label);
    }
  }
}

// The unit in the word the readout and the table use: "[sccm]", "[%]".
std::string UnitText(const std::string& unit) {
  return "[" + ShownUnit(unit) + "]";
}

// The left axis's unit in percent or per unit, and in shared when every shown channel has the same.
std::string LeftUnit(ValueScale shown, const std::optional<std::vector<std::string>>& units) {
  if (shown == ValueScale::Percent) return "[% FS]";
  // On a shared axis that carries two units neither would be true of all the curves, so the axis
  // stays unnamed. Per unit, the left axis takes the first unit and DrawRunPlot names the right
  // one.
  if (units && !units->empty() && (units->size() == 1 || shown == ValueScale::PerUnit)) {
    return units->front().empty() ? "" : UnitText(units->front());
  }
  return "";
}

// Values beyond ±kValueAxisLimit are left out of the fit and counted in `off_axis`: no axis spans
// them all.
struct ColumnPart {
  // An index into the run's pv and sv, not a channel. `first` and `last` are both included, and
  // FitValues turns `last` into a past-the-end index.
  std::size_t column = 0;
  int64_t first = 0;
  int64_t last = 0;
};

void FitValues(const RunData& run, const PlotView& view, const std::vector<ColumnPart>& parts,
               double& low, double& high, std::size_t& off_axis) {
  // The range starts inside out, so the first value sets both ends, and low > high afterwards
  // tells that no value was found. `off_axis` is added to and not reset, because FitAll may call
  // this once for each axis.
  low = INFINITY;
  high = -INFINITY;
  for (const ColumnPart& part : parts) {
    const std::size_t c = part.column;
    // An empty run comes with a last sample of -1, which gives the empty range 0..0 here instead
    // of wrapping to a huge index.
    const auto first = static_cast<std::size_t>(std::max<int64_t>(part.first, 0));
    const auto end = static_cast<std::size_t>(std::max<int64_t>(part.last + 1, 0));
    WidenToSamplesWithin(run.pv[c], c < run.pv_blocks.size() ? &run.pv_blocks[c] : nullptr, first,
                         end, kValueAxisLimit, low, high, off_axis);
    if (!view.sv_shown) continue;
    WidenToSamplesWithin(run.sv[c], c < run.sv_blocks.size() ? &run.sv_blocks[c] : nullptr, first,
                         end, kValueAxisLimit, low, high, off_axis);
  }
  if (low > high) low = 0, high = 100;
  // A flat curve gets a range of its own, since YOf divides by its height: a constant 5 becomes 4
  // to 6, and with the margin 3.9 to 6.1.
  if (high - low < 1e-9) low -= 1, high += 1;
  const double margin = (high - low) * 0.05;
  low -= margin;
  high += margin;
}

}  // namespace

// The contrast ratio of WCAG, from 1 for equal colours to 21 for black on white; the order of the
// two does not matter.
double ContrastRatio(Rgb a, Rgb b) {
  const double la = Luminance(a);
  const double lb = Luminance(b);
  return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

const ThemeColours& ColoursOf(Theme theme) {
  // Worked out once, on the first call, since the contrast search is too much to repeat for each
  // stroke. The references returned stay valid until the program ends.
  static const ThemeColours dark = ColoursFor(kDark, false);
  static const ThemeColours light = ColoursFor(kLight, true);
  return theme == Theme::Light ? light : dark;
}

// Moving the view's left edge back by `offset` samples draws sample n of the overlay where sample
// n + offset of the run stands, so a positive offset moves the overlay to the right.
PlotView Shifted(const PlotView& view, double offset) {
  PlotView shifted = view;
  shifted.left -= offset;
  return shifted;
}

// Returns columns, that is indexes into run.channels, pv and sv, in the file's order. Drawing,
// fitting, legend and heading all take their channels from here, so they agree on what is shown.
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

// The scale that can really be drawn. Per unit falls back to percent when there are three units or
// more, and to a shared axis when that is not possible either or a description is lacking. A
// result of PerUnit therefore means that ShownUnits has a value of one or two units, which FitAll
// and DrawRunPlot rely on when they dereference it.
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
  // A title brings one line for itself besides the heading's. With one heading line and one legend
  // line the area starts at 10 + 36 + 18 = 64, without a title at 28.
  const int heading = view.title.empty() ? 0 : (1 + view.heading_lines) * kLineHeight + 4;
  const int top = kTop + heading + kLegend * view.legend_lines;
  // Goes by the scale asked for, not the one drawn, so the width does not depend on the run and
  // its channels.
  const int right = view.scale == ValueScale::PerUnit ? kRightAxis : kRight;
  // At least one pixel each way, so that a tiny window does not lead to a division by zero in the
  // conversions below.
  return {kValueAxisX, top, std::max(kValueAxisX + 1, view.width - right),
          std::max(top + 1, view.height - kBottom)};
}

double SampleAtX(const PlotView& view, double x) {
  return view.left + (x - PlotAreaOf(view).left) * view.per_pixel;
}

double XOfSample(const PlotView& view, double sample) {
  return PlotAreaOf(view).left + (sample - view.left) / view.per_pixel;
}

// Reads the left axis; the right one has its own range in right_low and right_high.
double ValueAtY(const PlotView& view, double y) {
  const PlotArea area = PlotAreaOf(view);
  return view.low + (area.bottom - y) / (area.bottom - area.top) * (view.high - view.low);
}

void FitLegend(PlotView& view, const RunData& run, const RunEvents& events,
               const PlotOverlay* overlay) {
  // Both counts feed PlotAreaOf, so this has to run again before drawing when the width, the
  // title, the overlay or the shown channels change. The texts are broken by width alone, which
  // the counts do not alter, so one pass is enough.
  const std::vector<LegendEntry> entries = LegendLayout(view, run, events, overlay);
  view.legend_lines = entries.empty() ? 1 : entries.back().line + 1;
  view.heading_lines =
      view.title.empty()
          ? 1
          : static_cast<int>(HeadingLines(view, HeadingText(run, events, view)).size());
}

std::string ScaleNote(const PlotView& view, const RunData& run, const RunEvents& events) {
  const ValueScale shown = ScaleShown(view, run, events);
  // With no channel shown, no channel's scale is wanting.
  if (shown == view.scale || ShownColumns(view, run, events).empty()) return "";
  // Percent in place of what was asked can come about only from an axis per unit with more than
  // two units.
  if (shown == ValueScale::Percent) {
    const std::optional<std::vector<std::string>> units = ShownUnits(view, run, events);
    return "(" + std::to_string(units ? units->size() : 0) +
           " units: two axes hold two, so all are drawn in % of full scale)";
  }
  return view.scale == ValueScale::Percent
             ? "(% of full scale needs every shown channel's full scale: one shared axis)"
             : "(an axis per unit needs every shown channel's unit: one shared axis)";
}

void FitAll(PlotView& view, const RunData& run, const RunEvents* events) {
  // Stands in for missing events and must live as long as `described`, which may refer to it.
  // Without descriptions the scale comes out as shared.
  const RunEvents none;
  const RunEvents& described = events != nullptr ? *events : none;
  const ValueScale shown = ScaleShown(view, run, described);
  const std::vector<std::size_t> columns = ShownColumns(view, run, described);
  view.off_axis = 0;
  if (shown == ValueScale::Percent) {
    // Fixed with a little room at both ends and not fitted to the data, so that the pictures of
    // different runs compare directly.
    view.low = -5;
    view.high = 105;
  } else if (shown == ValueScale::PerUnit) {
    const std::vector<std::string> units = *ShownUnits(view, run, described);
    std::vector<ColumnPart> left, right;
    for (std::size_t c : columns) {
      // Taken part by part, because a channel whose unit changes during the run may count towards
      // the left axis for one stretch and the right for another.
      for (const MetaPart& part : WholeRunParts(run, described, run.channels[c])) {
        (OnRightAxis(units, part.meta.unit) ? right : left).push_back({c, part.first, part.last});
      }
    }
    FitValues(run, view, left, view.low, view.high, view.off_axis);
    if (right.empty()) {
      // With a single unit the right range copies the left, so it holds sensible numbers for
      // ZoomTo to scale along.
      view.right_low = view.low;
      view.right_high = view.high;
    } else {
      FitValues(run, view, right, view.right_low, view.right_high, view.off_axis);
    }
  } else {
    std::vector<ColumnPart> parts;
    for (std::size_t c : columns) parts.push_back({c, 0, static_cast<int64_t>(run.Samples()) - 1});
    FitValues(run, view, parts, view.low, view.high, view.off_axis);
  }
  view.left = 0;
  // The whole run across the width: 86400 samples on 864 pixels give 100 a pixel. Counting two
  // samples at least keeps the scale above zero for an empty run.
  view.per_pixel = std::max(static_cast<double>(run.Samples()), 2.0) / PlotAreaOf(view).Width();
  // Last, because the heading tells which part of the run is in view and so needs `left` and
  // `per_pixel` set.
  FitLegend(view, run, described);
}

void ZoomAbout(PlotView& view, double x, double factor) {
  // Read before the scale changes, since this sample is to stay under x. With left 0 and 10
  // samples a pixel, 50 pixels into the area is sample 500; a factor of 0.5 gives 5 a pixel and a
  // left of 250.
  const double sample = SampleAtX(view, x);
  view.per_pixel = std::max(view.per_pixel * factor, kMinPerPixel);
  view.left = sample - (x - PlotAreaOf(view).left) * view.per_pixel;
}

void PanBy(PlotView& view, double dx) {
  // `dx` is in pixels: a drag to the right brings earlier samples into view. There is no stop at
  // the ends of the run.
  view.left -= dx * view.per_pixel;
}

void ZoomTo(PlotView& view, double first, double last, double low, double high) {
  if (last < first) std::swap(first, last);
  if (high < low) std::swap(low, high);
  view.per_pixel = std::max((last - first) / PlotAreaOf(view).Width(), kMinPerPixel);
  view.left = first;
  // A selection without height, as when just a stretch of time is chosen, leaves both value ranges
  // alone.
  if (high - low > 1e-12) {
    const double span = view.high - view.low;
    const double right_span = view.right_high - view.right_low;
    // The right axis is cut in the same proportions as the left: with 0 to 100 on the left and 0
    // to 10 on the right, zooming to 20 to 50 gives 2 to 5. Both ends are worked out from the old
    // ranges, so right_low waits in a local and the left range is set last.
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
  // Each side as a pair p, q: the point at share t is inside where t * p <= q. The right edge is
  // the last pixel column, right - 1, while the bottom line itself counts as inside.
  const double sides[4][2] = {{-dx, x1 - area.left},
                              {dx, area.right - 1 - x1},
                              {-dy, y1 - area.top},
                              {dy, area.bottom - y1}};
  for (const auto& [p, q] : sides) {
    // The line runs parallel to this side, so it lies wholly inside or wholly outside and there is
    // no crossing to divide for.
    if (p == 0) {
      if (q < 0) return std::nullopt;
      continue;
    }
    const double t = q / p;
    // With p below zero the line enters across this side and t0 rises; otherwise it leaves and t1
    // falls. From x 90 to 110 with the left edge at 100, t is -10 / -20 = 0.5, so the stroke
    // starts halfway. Once the entry lies past the exit, nothing is inside.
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

std::string LegendText(const RunData& run, const RunEvents& events, int channel) {
  const std::string name = "CH" + std::to_string(channel + 1);
  std::string units;
  std::string last;
  for (const MetaPart& part : WholeRunParts(run, events, channel)) {
    const std::string unit = ShownUnit(part.meta.unit);
    // The parts also split where the full scale changes, so a part with the same unit as the one
    // before adds nothing. A change of unit reads "sccm → slpm at" with the time elapsed.
    if (units.empty()) {
      units = unit;
    } else if (unit != last) {
      units += " → " + unit + " at " + TimeText(TimeAxis::Elapsed, RunClock{}, part.first);
    }
    last = unit;
  }
  return units.empty() ? name : name + " [" + units + "]";
}

std::string HeadingText(const RunData& run, const RunEvents& events, const PlotView& view) {
  const RunClock clock = RunClockOf(run.start, events);
  std::string text;
  if (!clock.parts.empty())
    text += "Start " + ReadoutTimeText(TimeAxis::LocalTime, clock, 0) + "   ";
  const auto samples = static_cast<int64_t>(run.Samples());
  const std::string length = TimeText(TimeAxis::Elapsed, RunClock{}, samples);
  // The samples the picture shows: a part of the run is named with its ends and its length.
  const auto first = std::max<int64_t>(0, static_cast<int64_t>(std::ceil(view.left)));
  // The last sample at or before the right edge, and no later than the run's end.
  const auto last = std::min<int64_t>(
      samples - 1, static_cast<int64_t>(std::floor(SampleAtX(view, PlotAreaOf(view).right))));
  // first > last when the view lies wholly beside the run; the heading then gives the length of
  // the whole run.
  if ((first > 0 || last < samples - 1) && first <= last) {
    auto when = [&](int64_t n) {
      std::string at = TimeText(TimeAxis::Elapsed, clock, n);
      if (!clock.parts.empty()) at += " (" + TimeText(TimeAxis::LocalTime, clock, n) + ")";
      return at;
    };
    // The length is the time between the two ends, so samples 10 to 70 make 60 s, although 61
    // samples are shown.
    text += "From " + when(first) + " to " + when(last) + ", length " +
            TimeText(TimeAxis::Elapsed, RunClock{}, last - first) + " (" +
            std::to_string(last - first) + " s) of " + length + "   ";
  } else {
    text += "Length " + length + " (" + std::to_string(samples) + " samples)   ";
  }
  // Empty for the first channel, so no comma leads the list. HeadingLines breaks lines at ", " and
  // at three spaces, so these separators cannot change here alone.
  const char* separator = "";
  for (std::size_t c : ShownColumns(view, run, events)) {
    text += separator + LegendText(run, events, run.channels[c]);
    separator = ", ";
  }
  return text;
}

std::string OverlayLegendText(const PlotOverlay& overlay) {
  std::string text = overlay.run.path.filename().string();
  if (overlay.offset != 0) {
    // A negative number brings its own minus sign, so just the plus is added: " +30 s" or " -30
    // s".
    text += (overlay.offset > 0 ? " +" : " ") + NumberText(overlay.offset) + " s";
  }
  return text;
}

void DrawRunPlot(Canvas& canvas, const RunData& run, const RunEvents& events, const PlotView& view,
                 const PlotOverlay* overlay) {
  // The order of drawing is the order of layers: lost spans and selection at the bottom, then
  // hatching, axes and grid, the curves, and marks, cursors and texts on top.
  const PlotArea area = PlotAreaOf(view);
  const Palette& palette = PaletteOf(view);
  canvas.Clear(palette.back);
  DrawSpans(canvas, view, area, events.port_lost, false);
  if (view.selection) {
    // Cut to the area, with the last sample taken at its full width; a > b means that the
    // selection is out of view.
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
  const RunClock clock = RunClockOf(run.start, events);
  DrawTimeGrid(canvas, view, area, clock);
  DrawPauses(canvas, view, area, clock);
  canvas.Line(area.left, area.bottom, area.left, area.top, palette.axis);
  canvas.Line(area.left, area.bottom, area.right - 1, area.bottom, palette.axis);
  if (shown == ValueScale::PerUnit) {
    canvas.Line(area.right - 1, area.bottom, area.right - 1, area.top, palette.axis);
  }
  const std::vector<std::string> no_units;
  // Refers to `units` or to the empty list above, both of which live to the end of the function;
  // the list is not copied.
  const std::vector<std::string>& axes = units ? *units : no_units;
  for (std::size_t c : ShownColumns(view, run, events)) {
    const int channel = run.channels[c];
    const CurveScale scale = ScaleOf(view, shown, run, events, axes, channel);
    // The SV goes down first, then the overlay, and the run's own PV last, so that it stays on top
    // where they meet.
    if (view.sv_shown) DrawCurve(canvas, view, area, run, c, false, scale, SvColour(view, channel));
    if (overlay != nullptr) {
      // Matched by channel and not by column, since the two files may hold different channels.
      const int other = overlay->run.ColumnOf(channel);
      if (other >= 0) {
        // The overlay on its own full scales and units; one without a description on this run's.
        const CurveScale own =
            MetaOf(overlay->events, channel) != nullptr
                ? ScaleOf(view, shown, overlay->run, overlay->events, axes, channel)
                : scale;
        DrawCurve(canvas, Shifted(view, overlay->offset), area, overlay->run,
                  static_cast<std::size_t>(other), true, own, PvColour(view, channel), true);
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
    // Set flush right by its length in bytes, which is its width here as the text is plain ASCII.
    canvas.Text(area.right - 8 - 7 * static_cast<int>(note.size()), area.top + 2, note,
                palette.label);
  }
  if (view.cursor) {
    const int x = Round(XOfSample(view, *view.cursor));
    if (x >= area.left && x < area.right) {
      canvas.Line(x, area.top, x, area.bottom, ColoursOf(view.theme).cursor);
    }
  }
  DrawMeasure(canvas, view, area);
  DrawLegend(canvas, view, area, run, events, overlay);
  if (!view.title.empty()) {
    canvas.Text(area.left, kTop, view.title, palette.label);
    int y = kTop + kLineHeight;
    // Broken by the same functions that FitLegend counted with, so the lines fill the room that
    // PlotAreaOf left for them.
    for (const std::string& line : HeadingLines(view, HeadingText(run, events, view))) {
      canvas.Text(area.left, y, line, palette.label);
      y += kLineHeight;
    }
  }
}

// `x` and `reach` are in pixels, so the catch is equally wide at each zoom. A mark exactly at
// `reach` counts, and of two equally near the later in the list wins. The pointer is into
// events.commands and holds until that list changes; nullptr when no mark is near enough.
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
