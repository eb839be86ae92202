// SPDX-License-Identifier: MIT
// Runs whose description changes while they log, and runs that were stopped and started again,
// written by the station's own logging and read back as the review reads them.
#include <gtest/gtest.h>

#include <set>

#include "review/range_export.h"
#include "review/range_table.h"
#include "review/run_clock.h"
#include "review/run_plot.h"
#include "review/run_reading.h"
#include "review/saved_run.h"
#include "storage/run_metadata.h"
#include "support/recording_canvas.h"
#include "trend/trend_drawing.h"

namespace {

constexpr int kCh6 = 5;
constexpr int16_t kSccm = 0;
constexpr int16_t kSlpm = 1;

using ReadRun = OpenedRun;

ReadRun Reopen(const std::filesystem::path& csv) {
  std::optional<OpenedRun> opened = OpenRun(csv);
  EXPECT_TRUE(opened);
  return std::move(*opened);
}

ReadRun ReadKept(Station& station) {
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(station).file;
  EXPECT_TRUE(csv);
  return Reopen(*csv);
}

void Describe(ChannelState& state, int16_t unit, double full_scale, int16_t scale) {
  state.Present = true;
  state.UnitCode = unit;
  state.FullScale = full_scale;
  state.Scale = scale;
}

ReadRun UnitChangeRun(SavedRun& saved) {
  return Reopen(LogUnitChangeRun(saved));
}

std::vector<std::string> TextsAbove(const RecordingCanvas& canvas, int y) {
  std::vector<std::string> texts;
  for (const auto& t : canvas.Of(RecordingCanvas::Kind::Text)) {
    if (t.y1 < y) texts.push_back(t.text);
  }
  return texts;
}

// The rows of the PV strokes of channel index `channel` in their colour on the dark theme.
std::set<int> PvRows(const RecordingCanvas& canvas, int channel, int from_x, int to_x) {
  std::set<int> rows;
  for (const auto& line : canvas.Of(RecordingCanvas::Kind::Line)) {
    if (line.colour == ChannelColours()[channel] && line.x1 == line.x2 && line.x1 >= from_x &&
        line.x1 < to_x && line.y1 == line.y2) {
      rows.insert(line.y1);
    }
  }
  return rows;
}

TEST(RunDescription, AUnitChangedDuringTheRunHoldsFromItsSampleOnInLegendAxesAndTable) {
  SavedRun saved;
  const ReadRun r = UnitChangeRun(saved);
  ASSERT_EQ(r.run.Samples(), 122u);
  EXPECT_EQ(LegendText(r.run, r.events, kCh6), "CH6 [slpm → sccm at 0:01:17]");
  EXPECT_EQ(MetaAt(r.events, kCh6, 76)->unit, "slpm");
  EXPECT_EQ(MetaAt(r.events, kCh6, 77)->unit, "sccm");

  // One sample a pixel from x 80: the change at x 157.
  PlotView view;
  view.width = 80 + 122 + 80;
  view.height = 240;
  view.sv_shown = false;
  RecordingCanvas canvas;
  const struct {
    ValueScale scale;
    std::vector<std::string> above;  // the axes' units and the legend
  } cases[] = {
      {ValueScale::Shared, {"CH6 [slpm → sccm at 0:01:17]"}},
      {ValueScale::Percent, {"[% FS]", "CH6 [slpm → sccm at 0:01:17]"}},
      {ValueScale::PerUnit, {"[slpm]", "[sccm]", "CH6 [slpm → sccm at 0:01:17]"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.scale));
    view.scale = c.scale;
    FitAll(view, r.run, &r.events);
    ASSERT_EQ(ScaleShown(view, r.run, r.events), c.scale);
    canvas.calls.clear();
    DrawRunPlot(canvas, r.run, r.events, view);
    EXPECT_EQ(TextsAbove(canvas, 28), c.above);
    if (c.scale == ValueScale::Shared) continue;
    // Percent: 40.8 % of the full scale in force on both sides of the change; per unit: each
    // part in the middle of its own axis. Either way one level across the change.
    const std::set<int> before = PvRows(canvas, kCh6, 81, 156);
    const std::set<int> after = PvRows(canvas, kCh6, 158, 201);
    EXPECT_EQ(before.size(), 1u);
    EXPECT_EQ(before, after);
  }
  // Per unit: the left axis fitted to the slpm part alone, the right to the sccm part.
  EXPECT_NEAR(view.low, 4.08 - 1.1, 1e-9);
  EXPECT_NEAR(view.right_low, 4080 - 1.1, 1e-9);

  // The range across the change: a row for each unit, never one mean of both.
  const RangeTable table = RangeTableOf(r.run, r.events, view.channel_shown, {0, 121});
  ASSERT_EQ(table.rows.size(), 2u);
  const std::vector<std::string> slpm = RangeCells(table.rows[0]);
  const std::vector<std::string> sccm = RangeCells(table.rows[1]);
  EXPECT_EQ(slpm[0], "CH6 [slpm]");
  EXPECT_EQ(slpm[1], "4.080 slpm");
  EXPECT_EQ(slpm[9], "77") << "samples 0..76";
  EXPECT_EQ(slpm[8], "5.168 L") << "76 whole seconds of 4.08 slpm";
  EXPECT_EQ(sccm[0], "CH6 [sccm]");
  EXPECT_EQ(sccm[1], "4080 sccm");
  EXPECT_EQ(sccm[9], "45");
  EXPECT_EQ(sccm[8], "2992 cm³") << "44 whole seconds; the second across the change is in neither";
  EXPECT_EQ(table.note, "CH6 split at its unit change ([slpm] to [sccm] at 0:01:17)");
  // A range on one side of it: one row, named as ever.
  const RangeTable within = RangeTableOf(r.run, r.events, view.channel_shown, {80, 100});
  ASSERT_EQ(within.rows.size(), 1u);
  EXPECT_EQ(within.rows[0].name, "CH6");
  EXPECT_EQ(RangeCells(within.rows[0])[1], "4080 sccm");
  EXPECT_EQ(within.note, "");
}

// At any zoom, a pixel column holding samples on both sides of the change draws each on its own
// scale: 4.08 of 10 and 4080 of 10000 are one level, in percent as on their own axes.
TEST(RunDescription, NoZoomDrawsASampleOnTheScaleOfTheOtherSideOfAChange) {
  SavedRun saved;
  const ReadRun r = UnitChangeRun(saved);
  const struct {
    int plot_width;  // pixels for the 122 samples
    double left;     // the first sample at the left edge
  } zooms[] = {{45, 0}, {61, 0}, {300, 0}, {400, 0}, {122, 0.5}, {700, 70.3}};
  for (ValueScale scale : {ValueScale::Percent, ValueScale::PerUnit}) {
    for (const auto& z : zooms) {
      SCOPED_TRACE(std::to_string(z.plot_width) + " px from " + std::to_string(z.left) +
                   (scale == ValueScale::Percent ? " in percent" : " per unit"));
      PlotView view;
      view.width = 80 + z.plot_width + 80;
      view.height = 240;
      view.sv_shown = false;
      view.scale = scale;
      FitAll(view, r.run, &r.events);
      view.left += z.left;
      RecordingCanvas canvas;
      DrawRunPlot(canvas, r.run, r.events, view);
      std::set<int> rows;
      for (const auto& line : canvas.Of(RecordingCanvas::Kind::Line)) {
        // The legend's mark stands above the plot.
        if (line.colour != ChannelColours()[kCh6] || line.x1 < 80 || line.y1 < 28) continue;
        rows.insert(line.y1);
        rows.insert(line.y2);
      }
      ASSERT_FALSE(rows.empty());
      EXPECT_EQ(rows.size(), 1u) << "from row " << *rows.begin() << " to " << *rows.rbegin();
    }
  }
}

// Two lines describing CH1 at one sample (the logging start's, then the unit two reports gave
// before the first sample was taken): the later one stands, for the label as for the scale.
TEST(RunDescription, OfTwoLinesAtOneSampleTheLaterStands) {
  SavedRun saved;
  ChannelState& ch1 = saved.station.Channels[0];
  Describe(ch1, kSccm, 1000, 1);
  OpenLoggingRun(saved.station, "CH1");
  Describe(ch1, kSlpm, 5, 100);
  saved.Log(20, [&](int32_t) { ch1.PV = 2.5; });
  const ReadRun r = ReadKept(saved.station);
  ASSERT_EQ(r.events.meta_changes.size(), 1u);
  ASSERT_EQ(r.events.meta_changes[0].sample, 0);
  EXPECT_EQ(LegendText(r.run, r.events, 0), "CH1 [slpm]");
  EXPECT_EQ(MetaParts(r.events, 0, 0, 19),
            (std::vector<MetaPart>{{0, 19, {0, "slpm", 5, 100, 2}}}));
  const RangeTable table = RangeTableOf(r.run, r.events, PlotView{}.channel_shown, {0, 19});
  ASSERT_EQ(table.rows.size(), 1u);
  EXPECT_EQ(RangeCells(table.rows[0])[1], "2.50 slpm");
  // 2.5 of 5 is 50 % (of 1000 it would be 0.25 %).
  PlotView view;
  view.width = 80 + 20 + 20;
  view.height = 240;  // 50 % of -5..105 over y 200..28 at y 114
  view.sv_shown = false;
  view.scale = ValueScale::Percent;
  FitAll(view, r.run, &r.events);
  RecordingCanvas canvas;
  DrawRunPlot(canvas, r.run, r.events, view);
  EXPECT_EQ(PvRows(canvas, 0, 81, 99), (std::set<int>{114}));
}

// A laid-over run of a full scale of 10 with PV 3.0 over a run of a full scale of 5: 30 %, on its
// own full scale.
TEST(RunDescription, AnOverlayInPercentStandsOnItsOwnFullScale) {
  SavedRun base;
  Describe(base.station.Channels[0], kSlpm, 5, 100);
  OpenLoggingRun(base.station, "CH1");
  base.Log(20, [&](int32_t) { base.station.Channels[0].PV = 1; });
  const ReadRun r = ReadKept(base.station);
  SavedRun other;
  Describe(other.station.Channels[0], kSlpm, 10, 100);
  OpenLoggingRun(other.station, "CH1");
  other.Log(20, [&](int32_t) { other.station.Channels[0].PV = 3; });
  const ReadRun o = ReadKept(other.station);

  PlotView view;
  view.width = 80 + 20 + 20;
  view.height = 240;  // y = 200 - (p + 5) / 110 * 172: 20 % at y 161, 30 % at y 145
  view.sv_shown = false;
  view.scale = ValueScale::Percent;
  FitAll(view, r.run, &r.events);
  const PlotOverlay overlay{o.run, o.events, 0};
  RecordingCanvas canvas;
  DrawRunPlot(canvas, r.run, r.events, view, &overlay);
  EXPECT_EQ(PvRows(canvas, 0, 81, 99), (std::set<int>{145, 161}));
}

// Logging stopped after 178 samples and started again 13 minutes later, the same run; then 60
// samples more. The station noted a command at the first sample after the pause.
struct PausedRun {
  SavedRun saved;
  ReadRun r;
  PausedRun() : r(Reopen(LogPausedRun(saved))) {}
};

TEST(RunPause, TheLocalTimeAfterAPauseComesFromTheStartAgainAndThePauseIsShown) {
  PausedRun p;
  const RunClock clock = RunClockOf(p.r.run.start, p.r.events);
  ASSERT_EQ(clock.pauses.size(), 1u);
  EXPECT_EQ(clock.pauses[0], (Pause{178, 780}));
  const struct {
    int64_t sample;
    const char* local;
  } cases[] = {
      {0, "2026-12-15 09:30:00"},
      {177, "2026-12-15 09:32:57"},
      {178, "2026-12-15 09:45:58"},  // 178 s logged and 780 s paused after the start
      {237, "2026-12-15 09:46:57"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, clock, c.sample), c.local) << c.sample;
    EXPECT_EQ(TimeText(TimeAxis::Elapsed, clock, c.sample),
              TimeText(TimeAxis::Elapsed, RunClock{}, c.sample))
        << "elapsed time counts the logged seconds";
  }
  EXPECT_EQ(PauseBefore(clock, 177), nullptr);
  EXPECT_EQ(PauseBefore(clock, 200), &clock.pauses[0]);

  // Local ticks after the pause stand on the clock again: 09:46:00 is sample 180.
  const std::vector<TimeTick> ticks = TimeTicks(TimeAxis::LocalTime, clock, 0, 237, 60);
  std::vector<std::pair<int64_t, std::string>> got;
  for (const TimeTick& t : ticks) got.emplace_back(t.sample, t.text);
  EXPECT_EQ(got, (std::vector<std::pair<int64_t, std::string>>{
                     {0, "09:30:00"}, {60, "09:31:00"}, {120, "09:32:00"}, {180, "09:46:00"}}));

  // The picture marks the pause where it stood, with its length.
  PlotView view;
  view.width = 80 + 238 + 20;
  view.height = 240;
  RecordingCanvas canvas;
  FitAll(view, p.r.run, &p.r.events);
  DrawRunPlot(canvas, p.r.run, p.r.events, view);
  bool told = false;
  for (const auto& t : canvas.Of(RecordingCanvas::Kind::Text)) told |= t.text == "pause 0:13:00";
  EXPECT_TRUE(told);
}

TEST(RunPause, StatisticsOverAPauseSayItAndCountOnlyLoggedSeconds) {
  PausedRun p;
  const RangeTable table = RangeTableOf(p.r.run, p.r.events, PlotView{}.channel_shown, {170, 189});
  ASSERT_EQ(table.rows.size(), 1u);
  const RangeStats& s = table.rows[0].stats;
  EXPECT_EQ(s.samples, 20u);
  EXPECT_EQ(s.flow_seconds, 18u) << "19 s of range, less the second across the pause";
  // 7 whole seconds of 100 and 11 of 300 sccm, in sccm x min.
  EXPECT_NEAR(s.delivered, (7 * 100 + 11 * 300) / 60.0, 1e-9);
  EXPECT_EQ(table.note,
            "logging paused 0:13:00 before 0:02:58: flow on and delivered count the logged seconds "
            "only");
}

// Seconds without a report repeat the last values: counted apart, out of mean, min, max, std dev.
TEST(RangeStats, RepeatedRowsAreCountedApartAndLeftOutOfTheFigures) {
  SavedRun saved;
  ChannelState& ch1 = saved.station.Channels[0];
  Describe(ch1, kSccm, 1000, 10);
  OpenLoggingRun(saved.station, "CH1");
  // PV 10, 20, 30, 40 reported; at samples 4..7 the link was silent and 40 repeats.
  saved.Log(
      8, [&](int32_t n) { ch1.PV = n < 4 ? 10.0 * (n + 1) : 40; }, [](int32_t n) { return n < 4; });
  const ReadRun r = ReadKept(saved.station);
  const RangeTable table = RangeTableOf(r.run, r.events, PlotView{}.channel_shown, {0, 7});
  ASSERT_EQ(table.rows.size(), 1u);
  const std::vector<std::string> cells = RangeCells(table.rows[0]);
  const std::vector<std::string>& heading = RangeColumns();
  ASSERT_EQ(cells.size(), heading.size());
  auto cell = [&](const std::string& column) {
    return cells[std::find(heading.begin(), heading.end(), column) - heading.begin()];
  };
  EXPECT_EQ(cell("PV mean"), "25.0 sccm");
  EXPECT_EQ(cell("PV min"), "10.0 sccm");
  EXPECT_EQ(cell("PV max"), "40.0 sccm");
  EXPECT_EQ(cell("PV std dev"), "11.2 sccm");  // sqrt(125)
  EXPECT_EQ(cell("samples"), "4");
  EXPECT_EQ(cell("repeated (s)"), "4");
  EXPECT_EQ(cell("flow on (s)"), "7") << "never more than the range's 7 s";
}

// A range cut from a run reopens as the run stood there: its description at the range's start
// and its changes within, its clock and pauses, its events.
ReadRun Cut(const ReadRun& r, std::size_t first, std::size_t last,
            const std::filesystem::path& in) {
  const std::filesystem::path out = in / RangeFileName(r.run, r.events, first);
  EXPECT_EQ(RangeOutRefusal(out, r.run), "");
  ExportRange(r.run, r.events, first, last, out);
  return Reopen(out);
}

TEST(RangeCut, ACutRangeReopensWithItsUnitsItsClockAndItsEvents) {
  SavedRun saved;
  const ReadRun r = UnitChangeRun(saved);
  const std::filesystem::path folder = saved.folder.path;

  const ReadRun across = Cut(r, 70, 100, folder);
  EXPECT_EQ(across.run.path.filename(), "[CH6]2026-12-15 09_31_10 range.CSV");
  EXPECT_EQ(across.run.channels, (std::vector<int>{kCh6}));
  EXPECT_EQ(across.run.Samples(), 31u);
  EXPECT_EQ(MetaParts(across.events, kCh6, 0, 30),
            (std::vector<MetaPart>{{0, 6, {kCh6, "slpm", 10, 1000, 3}},
                                   {7, 30, {kCh6, "sccm", 10000, 1, 0}}}));
  EXPECT_EQ(LegendText(across.run, across.events, kCh6), "CH6 [slpm → sccm at 0:00:07]");
  EXPECT_FALSE(ChannelAbsent(across.events, kCh6));
  PlotView view;
  view.scale = ValueScale::Percent;
  EXPECT_EQ(ScaleShown(view, across.run, across.events), ValueScale::Percent)
      << "percent still has its full scales";

  const ReadRun after = Cut(r, 80, 100, folder);
  ASSERT_NE(MetaOf(after.events, kCh6), nullptr);
  EXPECT_EQ(MetaOf(after.events, kCh6)->unit, "sccm") << "the description in force at sample 80";
  EXPECT_TRUE(after.events.meta_changes.empty());

  PausedRun p;
  const ReadRun paused = Cut(p.r, 170, 189, p.saved.folder.path);
  const RunClock clock = RunClockOf(paused.run.start, paused.events);
  EXPECT_EQ(clock.pauses, (std::vector<Pause>{{8, 780}}));
  EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, clock, 0), "2026-12-15 09:32:50");
  EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, clock, 8), "2026-12-15 09:45:58");
  // The range after the pause alone: named and clocked from its own start.
  const ReadRun later = Cut(p.r, 200, 237, p.saved.folder.path);
  EXPECT_EQ(later.run.path.filename(), "[CH1]2026-12-15 09_46_20 range.CSV");
  EXPECT_TRUE(RunClockOf(later.run.start, later.events).pauses.empty());

  // Under a name without the stamp (kvx-ctl cut --out part.CSV) the event file gives the clock.
  const std::filesystem::path plain = p.saved.folder.path / "part.CSV";
  ExportRange(p.r.run, p.r.events, 170, 189, plain);
  const ReadRun named = Reopen(plain);
  const RunClock named_clock = RunClockOf(named.run.start, named.events);
  EXPECT_EQ(named_clock.pauses, clock.pauses);
  EXPECT_EQ(ReadoutTimeText(TimeAxis::LocalTime, named_clock, 8), "2026-12-15 09:45:58");
}

TEST(RangeCut, NoNameOfTheRunOrItsEventFileIsWritten) {
  SavedRun saved;
  const ReadRun r = UnitChangeRun(saved);
  const std::filesystem::path csv = r.run.path;
  const std::filesystem::path linked = saved.folder.path / "linked.CSV";
  std::filesystem::create_hard_link(csv, linked);
  const std::filesystem::path spelled = csv.parent_path() / "." / csv.filename();
  const struct {
    std::filesystem::path out;
    bool refused;
  } cases[] = {
      {csv, true},
      {EventFilePath(csv), true},
      {linked, true},
      {spelled, true},
      // Its event file would be the run's.
      {csv.parent_path() / (csv.stem().string() + ".txt"), true},
      {saved.folder.path / "part.CSV", false},
      // Its own event file: the events would be written over its rows.
      {saved.folder.path / "part.LOG", true},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RangeOutRefusal(c.out, r.run).empty(), !c.refused) << c.out;
  }
}

}  // namespace
