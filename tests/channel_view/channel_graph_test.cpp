// SPDX-License-Identifier: MIT
#include "channel_view/channel_graph.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>

#include "common/run_time_error.h"
#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/recording_canvas.h"
#include "support/test_platform.h"
#include "trend/trend_drawing.h"
#include "values/value_formats.h"

namespace {

using Kind = RecordingCanvas::Kind;
using Call = RecordingCanvas::Call;

constexpr Rgb kBand{43, 73, 108};
constexpr Rgb kLabel{200, 200, 200};

// A surface 1110 wide (100 sample steps) and 480 high (8 pixels a division, value 0 at y = 430).
constexpr int kWidth = 1110;
// Fifty divisions of 8 pixels put the top of the scale at y = 430 - 400 = 30. With a top of 100
// one unit is 4 pixels, the factor used in the expected strokes below.
constexpr int kHeight = 480;

// The viewed channel is counted from 1 and the arrays from 0, so ViewChannel 3 goes with
// Channels[2], sample column 2 and ChannelColorTable[2].
struct ChannelGraphTest : ::testing::Test {
  void SetUp() override {
    FillChannelColorTable(station);
    station.ViewChannel = 3;
    station.Channels[2].FullScale = 100;
  }

  // n samples of the viewed channel with PV = pv(k) and SV = sv(k).
  void Log(int n, double (*pv)(int), double (*sv)(int)) {
    // Both sample lists are replaced, and the other channels keep their default values. The column
    // comes from ViewChannel at the time of the call, so a test that views another channel must
    // set it before logging.
    LoggingBuffer& log = station.Logging;
    const int c = station.ViewChannel - 1;
    log.PvSamples.assign(n, LogSample{});
    log.SvSamples.assign(n, LogSample{});
    for (int k = 0; k < n; ++k) {
      log.PvSamples[k][c] = pv(k);
      log.SvSamples[k][c] = sv(k);
    }
    log.SampleCount = n;
  }

  // A colon tells the two kinds of text apart: times such as those of FormatHMS have one, value
  // labels do not. Any mark other than ':' therefore selects the value labels.
  std::vector<Call> TextsWith(char mark) const {
    std::vector<Call> out;
    for (const Call& call : canvas.Of(Kind::Text)) {
      if ((call.text.find(':') != std::string::npos) == (mark == ':')) out.push_back(call);
    }
    return out;
  }

  TestPlatform platform;
  FakeSerialPort port{&platform};
  // The port holds the platform's address and the station takes both, so the members must stay
  // declared in this order.
  Station station{port, platform};
  RecordingCanvas canvas;
};

double Zero(int) {
  return 0;
}

TEST_F(ChannelGraphTest, TheValueAxisFollowsTheFullScale) {
  const struct {
    double full_scale;
    int top;
  } ranges[] = {{0, 50},      {45.5, 50},   {50, 50},     {50.5, 50},   {51, 100},
                {100, 100},   {101, 500},   {500, 500},   {1000, 1000}, {1500, 2000},
                {2500, 3000}, {3000, 3000}, {3500, 4000}, {4001, 5000}, {1e9, 5000}};
  // The top is one of a few fixed steps, at least 50 and at most 5000. A fraction just above a
  // step does not reach the next one: 50.5 keeps 50, while 51 gives 100.
  for (const auto& r : ranges) EXPECT_EQ(GraphTop(r.full_scale), r.top) << r.full_scale;

  const struct {
    double full_scale;
    std::vector<std::string> labels;
  } cases[] = {
      {100,
       {"   0", "  10", "  20", "  30", "  40", "  50", "  60", "  70", "  80", "  90", " 100"}},
      {3000,
       {"   0", " 300", " 600", " 900", "1200", "1500", "1800", "2100", "2400", "2700", "3000"}},
      {45.5,
       {"   0", "   5", "  10", "  15", "  20", "  25", "  30", "  35", "  40", "  45", "  50"}},
  };
  // A single sample has no step to another one, so the axes are drawn without any trace.
  Log(1, Zero, Zero);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.full_scale);
    station.Channels[2].FullScale = c.full_scale;
    // The canvas collects calls until it is cleared; without this the labels of the previous case
    // would be counted again.
    canvas.calls.clear();
    DrawChannelGraph(canvas, station, kWidth, kHeight, 0, true);
    const std::vector<Call> labels = TextsWith(' ');
    ASSERT_EQ(labels.size(), c.labels.size());
    for (size_t k = 0; k < labels.size(); ++k) {
      EXPECT_EQ(labels[k].text, c.labels[k]);
      EXPECT_EQ(labels[k].x1, 15);
      // Labels stand at every fifth division, 40 pixels apart, and 5 pixels above their grid line:
      // label 0 is at 425 for the line at 430, label 10 at 25 for the line at 30.
      EXPECT_EQ(labels[k].y1, (kHeight - 55) - 8 * 5 * static_cast<int>(k));
      EXPECT_EQ(labels[k].colour, kLabel);
    }
  }
}

TEST_F(ChannelGraphTest, AxesGridAndTicksInTheirOrder) {
  Log(1, Zero, Zero);
  DrawChannelGraph(canvas, station, kWidth, kHeight, 0, true);
  ASSERT_GE(canvas.calls.size(), 4u);
  EXPECT_EQ(canvas.calls[0], (Call{Kind::Clear, 0, 0, 0, 0, 0, {39, 69, 101}, {}, {}}));
  // The page band comes right after the clearing, so that the grid and the traces are painted over
  // it.
  EXPECT_EQ(canvas.calls[1].kind, Kind::FilledBox);
  EXPECT_EQ(canvas.calls[2], (Call{Kind::Line, 80, 430, 80, 20, 0, {255, 255, 255}, {}, {}}));
  // k = 0: grid, tick, label; k = 1: a short tick.
  EXPECT_EQ(canvas.calls[3], (Call{Kind::Line, 80, 430, 1090, 430, 0, {20, 30, 20}, {}, {}}));
  EXPECT_EQ(canvas.calls[4], (Call{Kind::Line, 80, 430, 70, 430, 0, {250, 250, 250}, {}, {}}));
  EXPECT_EQ(canvas.calls[5].kind, Kind::Text);
  // One division is 8 pixels, so the tick for k = 1 is at 430 - 8 = 422. It is 5 pixels long, half
  // the length of a labelled one, and has no grid line.
  EXPECT_EQ(canvas.calls[6], (Call{Kind::Line, 80, 422, 75, 422, 0, {150, 150, 150}, {}, {}}));
  const std::vector<Call> lines = canvas.Of(Kind::Line);
  EXPECT_EQ(lines.back(), (Call{Kind::Line, 80, 430, 1090, 430, 0, {255, 255, 255}, {}, {}}));
  // The value axis, a grid line and a long tick at each of the 11 labelled divisions, 40 short
  // ticks between them, and the time axis last: 64 lines.
  EXPECT_EQ(lines.size(), 1u + 11 * 2 + 40 + 1);
}

TEST_F(ChannelGraphTest, ALongLogScrollsSoTheLastSampleStaysInView) {
  Log(
      250, [](int k) { return k % 7 * 1.0; }, Zero);
  DrawChannelGraph(canvas, station, kWidth, kHeight, 249, false);
  const Rgb red = station.ChannelColorTable[2];
  std::vector<Call> strokes;
  for (const Call& c : canvas.Of(Kind::Line)) {
    if (c.colour == red) strokes.push_back(c);
  }
  // With 100 steps across the surface and sample 249 last, sample 149 lies on the value axis. Its
  // value is 149 % 7 = 2, so the first stroke starts at y = 430 - 8 = 422; the last ends at 430 -
  // 16 = 414. Shadows have other colours and are not counted.
  ASSERT_EQ(strokes.size(), 100u);
  EXPECT_EQ(strokes.front().x1, 80);
  EXPECT_EQ(strokes.front().y1, 430 - 149 % 7 * 4);
  EXPECT_EQ(strokes.back().x2, 1080);
  EXPECT_EQ(strokes.back().y2, 430 - 249 % 7 * 4);

  const std::vector<Call> times = TextsWith(':');
  ASSERT_EQ(times.size(), 10u);
  for (int j = 0; j < 10; ++j) {
    // The times are those of samples 150, 160 and so on to 240. Each text starts 20 pixels left of
    // its sample: sample 150 is at x = 90, its text at 70.
    const int sample = 150 + 10 * j;
    EXPECT_EQ(times[j].text, FormatHMS(sample));
    EXPECT_EQ(times[j].x1, 80 + (sample - 149) * 10 - 20);
    EXPECT_EQ(times[j].y1, kHeight - 30);
  }
  // The band marks the table's page: the 30 samples up to the last one.
  EXPECT_EQ(canvas.Of(Kind::FilledBox),
            (std::vector<Call>{{Kind::FilledBox, 781, 20, 1079, 428, 0, kBand, {}, {}}}));
}

TEST_F(ChannelGraphTest, ThePageBandStartsAtTheAxisForAShortLog) {
  Log(250, Zero, Zero);
  const struct {
    int32_t last;
    int left;
    int right;
  } cases[] = {{12, 81, 199}, {30, 81, 379}, {31, 91, 389}, {40, 181, 479}, {100, 781, 1079}};
  // The right edge is 80 + 10 * last - 1, and the left edge 298 pixels before it, but not left of
  // 81. For last = 12 that gives 81 to 199; for 31 the band has just left the axis, 91 to 389. The
  // last sample drawn decides this, not the 250 logged.
  for (const auto& c : cases) {
    canvas.calls.clear();
    DrawChannelGraph(canvas, station, kWidth, kHeight, c.last, true);
    EXPECT_EQ(canvas.Of(Kind::FilledBox),
              (std::vector<Call>{{Kind::FilledBox, c.left, 20, c.right, 428, 0, kBand, {}, {}}}))
        << c.last;
  }
}

TEST_F(ChannelGraphTest, PvStepsHaveTheirShadowsAcrossTheirDirectionAndSvIsOneLightStroke) {
  station.ViewChannel = 6;
  FillChannelColorTable(station);
  station.Channels[5].FullScale = 100;
  // PV runs 0, 100, 100, which is y = 430, 30, 30. SV runs 25, 25, 50, which is y = 330, 330, 230.
  // That gives one steep and one flat PV step, and a change of SV in the second.
  Log(
      3, [](int k) { return k == 0 ? 0.0 : 100.0; }, [](int k) { return k == 2 ? 50.0 : 25.0; });
  DrawChannelGraph(canvas, station, kWidth, kHeight, 2, true);
  // The shades are the channel colour moved by 80 and kept within 0 to 255: 60 - 80 gives 0 and
  // 255 + 80 gives 255.
  const Rgb blue{60, 100, 255}, dark{0, 20, 175}, light{140, 180, 255};
  std::vector<Call> trace;
  for (const Call& c : canvas.Of(Kind::Line)) {
    if (c.colour == blue || c.colour == dark || c.colour == light) trace.push_back(c);
  }
  // The comparison includes the order. In each step both shadows come before the PV stroke, so
  // that it lies on top of them, and the SV stroke comes last.
  EXPECT_EQ(trace, (std::vector<Call>{
                       // 0 to 100: steep, shadows left and right.
                       {Kind::Line, 79, 430, 89, 30, 0, dark, {}, {}},
                       {Kind::Line, 81, 430, 91, 30, 0, dark, {}, {}},
                       {Kind::Line, 80, 430, 90, 30, 0, blue, {}, {}},
                       {Kind::Line, 80, 330, 90, 330, 0, light, {}, {}},
                       // 100 to 100: flat, shadows above and below.
                       {Kind::Line, 90, 29, 100, 29, 0, dark, {}, {}},
                       {Kind::Line, 90, 31, 100, 31, 0, dark, {}, {}},
                       {Kind::Line, 90, 30, 100, 30, 0, blue, {}, {}},
                       {Kind::Line, 90, 330, 100, 230, 0, light, {}, {}},
                   }));

  canvas.calls.clear();
  DrawChannelGraph(canvas, station, kWidth, kHeight, 2, false);
  for (const Call& c : canvas.Of(Kind::Line)) EXPECT_NE(c.colour, light);
}

TEST_F(ChannelGraphTest, ASampleBeyondTheBufferStopsTheDrawingWithASubscriptError) {
  Log(5, Zero, Zero);
  try {
    // Five samples are logged, 0 to 4, so a drawing up to 7 fails on reaching sample 5.
    DrawChannelGraph(canvas, station, kWidth, kHeight, 7, true);
    ADD_FAILURE() << "no error";
  } catch (const RunTimeError& error) {
    EXPECT_EQ(error.number, kErrSubscript);
  }
  // Samples 1 to 4 were drawn before the error.
  std::vector<Call> strokes;
  for (const Call& c : canvas.Of(Kind::Line)) {
    if (c.colour == station.ChannelColorTable[2]) strokes.push_back(c);
  }
  EXPECT_EQ(strokes.size(), 4u);
}

}  // namespace

// A drawing in part is right only when nothing but one more sample changed; anything else draws the
// whole graph again, and the part a sample changes stays within the surface.
TEST_F(ChannelGraphTest, OnlyOneMoreSampleOfTheSameGraphIsDrawnInPart) {
  Log(
      120, [](int k) { return 10.0 + k; }, [](int) { return 50.0; });
  // This is the drawing already on the surface; every case is compared with it.
  const ChannelGraphInputs at20 = GraphInputs(station, kWidth, kHeight, 20, true);
  const struct {
    const char* what;
    std::function<ChannelGraphInputs()> now;
    bool in_part;
  } cases[] = {
      {"one sample more", [&] { return GraphInputs(station, kWidth, kHeight, 21, true); }, true},
      {"two samples more", [&] { return GraphInputs(station, kWidth, kHeight, 22, true); }, false},
      {"the same drawing", [&] { return GraphInputs(station, kWidth, kHeight, 20, true); }, false},
      {"the SV line switched off", [&] { return GraphInputs(station, kWidth, kHeight, 21, false); },
       false},
      {"another width", [&] { return GraphInputs(station, kWidth - 10, kHeight, 21, true); },
       false},
      {"a logged sample changed (a reset and a new run)",
       [&] {
         station.Logging.PvSamples[5][2] = 99;
         ChannelGraphInputs now = GraphInputs(station, kWidth, kHeight, 21, true);
         // The logged value 10 + 5 is put back before the comparison, so the inputs must have
         // captured the changed sample when they were made. The full scale case below works the
         // same way.
         station.Logging.PvSamples[5][2] = 15;
         return now;
       },
       false},
      {"another full scale",
       [&] {
         station.Channels[2].FullScale = 500;
         ChannelGraphInputs now = GraphInputs(station, kWidth, kHeight, 21, true);
         station.Channels[2].FullScale = 100;
         return now;
       },
       false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::optional<GraphColumns> columns = ColumnsChangedByOneSample(at20, c.now());
    // No value means the whole graph has to be drawn again.
    ASSERT_EQ(columns.has_value(), c.in_part);
    if (columns) {
      // The new stroke runs from sample 20 to sample 21, so the columns must reach at least from
      // one to the other.
      EXPECT_LE(columns->first, kValueAxisX + 20 * 10);
      EXPECT_GE(columns->last, kValueAxisX + 21 * 10);
    }
  }

  // A full graph moves left with every sample: drawn whole; near the right edge the part is cut
  // at the surface.
  const ChannelGraphInputs at100 = GraphInputs(station, kWidth, kHeight, 100, true);
  // Sample 100 is the last that fits with sample 0 on the axis. At 101 the first sample drawn
  // becomes 1 and every stroke shifts by 10 pixels.
  EXPECT_FALSE(ColumnsChangedByOneSample(at100, GraphInputs(station, kWidth, kHeight, 101, true)));
  const ChannelGraphInputs at99 = GraphInputs(station, kWidth, kHeight, 99, true);
  const std::optional<GraphColumns> last = ColumnsChangedByOneSample(at99, at100);
  ASSERT_TRUE(last);
  EXPECT_EQ(last->last, kWidth - 1);
}
