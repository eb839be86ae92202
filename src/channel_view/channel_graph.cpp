// SPDX-License-Identifier: MIT
#include "channel_view/channel_graph.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "channel_view/control_panel.h"
#include "common/number_text.h"
#include "common/run_time_error.h"
#include "station/station.h"
#include "trend/trend_drawing.h"

namespace {

constexpr Rgb kBack{39, 69, 101};
constexpr Rgb kBand{43, 73, 108};

constexpr int kStep = 10;  // pixels per sample
constexpr int kDivisions = 50;

struct Range {
  double full_scale;  // up to and including
  int top;
};
// Must stay in ascending order, since GraphTop takes the first entry that covers the full scale.
constexpr Range kRanges[] = {{50, 50},     {100, 100},   {500, 500},  {1000, 1000},
                             {2000, 2000}, {3000, 3000}, {4000, 4000}};
constexpr int kHighestTop = 5000;

double SampleValue(const std::vector<LogSample>& samples, int64_t i, int channel) {
  // A negative or too large index raises the program's own run-time error instead of reading
  // outside the vector.
  if (i < 0 || i >= static_cast<int64_t>(samples.size())) throw SubscriptError();
  return samples[static_cast<std::size_t>(i)][channel];
}

int Pixel(double v) {
  return static_cast<int>(RoundHalfEven(v));
}

// The count of 10-pixel steps that fit, halves going to the even number: a width of 800 gives 69,
// and 795 gives 68.5, hence 68.
int VisibleSamples(int width) {
  return Pixel((width - 110) / 10.0);
}

// The band that marks the table's page: its first and last columns.
int BandLeft(int64_t p, int visible) {
  // Once the graph scrolls the band stands still at the right end. Before that its left edge waits
  // at 81 while the right edge grows, then both move: p = 30 gives 81 to 379, p = 40 gives 181 to
  // 479.
  if (p > visible) return visible * kStep - 219;
  if (p < 31) return 81;
  return static_cast<int>(p * kStep - 219);
}

int BandRight(int64_t p, int visible) {
  return static_cast<int>((p > visible ? visible : p) * kStep + 79);
}

// How far right of its column a time label can reach ("100:00:00" in the graph's font), with room
// to spare.
constexpr int kLabelReach = 120;

}  // namespace

int GraphTop(double full_scale) {
  // Rounded before the lookup, so 100.4 still gets the top 100 while 100.6 becomes 101 and gets
  // 500.
  const double f = RoundHalfEven(full_scale);
  for (const Range& range : kRanges) {
    if (f <= range.full_scale) return range.top;
  }
  return kHighestTop;
}

void DrawChannelGraph(Canvas& canvas, const Station& station, int width, int height, int32_t last,
                      bool sv_line) {
  const int c = ViewedChannel(station);
  const int base = height - 50;
  const int visible = VisibleSamples(width);
  // Whole pixels per division, the remainder being left over: a height of 450 gives 370 / 50 = 7,
  // a scale 350 pixels high.
  const int d = (height - 80) / kDivisions;
  const double u = static_cast<double>(GraphTop(station.Channels[c].FullScale)) / kDivisions;
  // u / d is the value of one pixel. With a top of 1000, u is 20, and with d = 7 a value of 500
  // lies 175 pixels above the base, half the scale.
  auto y_of = [&](double value) { return base - value / (u / d); };
  const int grid_top = (height - 60) - kDivisions * d;
  const int64_t p = last;

  canvas.Clear(kBack);
  canvas.FilledBox(BandLeft(p, visible), grid_top, BandRight(p, visible), height - 52, kBand);

  DrawValueAxis(canvas, width, base, grid_top, kDivisions, d, [u](int k) {
    const double value = u * k;
    return RightAligned(value, NumberText(value));
  });

  // The first sample shown. With 69 steps visible and last = 100 it is 31, so 70 samples span the
  // width; until the graph is full it stays 0.
  const int64_t a = p > visible ? p - visible : 0;
  const Rgb colour = station.ChannelColorTable[c];
  const Rgb light = LightShade(colour);
  const LoggingBuffer& log = station.Logging;
  double x = kValueAxisX;
  // The starting point is read even when no step follows, so the store must already hold sample a.
  double y_pv = y_of(SampleValue(log.PvSamples, a, c));
  double y_sv = y_of(SampleValue(log.SvSamples, a, c));
  for (int64_t i = a + 1; i <= p; ++i) {
    const double x_next = x + kStep;
    // Drawn before this step's traces, so that they lie on top of the column's line.
    DrawTimeColumn(canvas, Pixel(x_next), static_cast<int32_t>(i), base, grid_top);
    const double y_pv_next = y_of(SampleValue(log.PvSamples, i, c));
    const double y_sv_next = RoundHalfEven(y_of(SampleValue(log.SvSamples, i, c)));
    DrawTraceStep(canvas, x, y_pv, x_next, y_pv_next, colour);
    if (sv_line) canvas.Line(Pixel(x), Pixel(y_sv), Pixel(x_next), Pixel(y_sv_next), light);
    x = x_next;
    y_pv = y_pv_next;
    y_sv = y_sv_next;
  }
}

ChannelGraphInputs GraphInputs(const Station& station, int width, int height, int32_t last,
                               bool sv_line) {
  const int c = ViewedChannel(station);
  ChannelGraphInputs inputs{
      width, height, last, sv_line, station.Channels[c].FullScale, station.ChannelColorTable[c],
      {},    {}};
  const int visible = VisibleSamples(width);
  // The same window as in DrawChannelGraph; if the two differed, comparing inputs could miss a
  // change in a sample that is drawn.
  const int64_t a = last > visible ? last - visible : 0;
  for (int64_t i = a; i <= last; ++i) {
    inputs.pv.push_back(SampleValue(station.Logging.PvSamples, i, c));
    inputs.sv.push_back(SampleValue(station.Logging.SvSamples, i, c));
  }
  return inputs;
}

// One sample more changes the band's ends, the new time column with its label, and the new step
// of the traces from the last column to the new one; the rest is drawn as it was.
std::optional<GraphColumns> ColumnsChangedByOneSample(const ChannelGraphInputs& before,
                                                      const ChannelGraphInputs& now) {
  const int64_t p = now.last;
  const int visible = VisibleSamples(now.width);
  // Past the visible count each new sample shifts the whole graph, so no partial range is enough
  // and the caller gets none.
  if (before.last + 1 != p || p < 1 || p > visible) return std::nullopt;
  ChannelGraphInputs grown = before;
  grown.last = now.last;
  grown.pv.push_back(now.pv.back());
  grown.sv.push_back(now.sv.back());
  // Adding the new sample to the old inputs must give exactly the new ones; a changed size,
  // colour, full scale, SV line or earlier sample therefore rules out a partial redraw.
  if (!(grown == now)) return std::nullopt;
  const int x_before = kValueAxisX + static_cast<int>(p - 1) * kStep;
  const int x_now = x_before + kStep;
  const int band_before = BandLeft(p - 1, visible);
  // When the band's left edge moves, its old place has to be repainted too: going to p = 40 it
  // moves from 171 to 181, so the range starts at 169. Otherwise it starts near the last column.
  const int first = std::min({band_before != BandLeft(p, visible) ? band_before : x_before,
                              BandRight(p - 1, visible), x_before, x_now - 20}) -
                    2;
  const int last = std::max(BandRight(p, visible), x_now) + kLabelReach;
  return GraphColumns{std::max(first, 0), std::min(last, now.width - 1)};
}
