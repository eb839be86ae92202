// SPDX-License-Identifier: MIT
#include "review/frm_run_review.h"

#include <gtest/gtest.h>

#include <functional>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <QToolTip>
#include <QWheelEvent>

#include "common/number_text.h"
#include "review/qt_review_fakes.h"
#include "review/qt_review_window.h"
#include "review/saved_run.h"
#include "storage/logging_journal.h"
#include "storage/run_metadata.h"
#include "values/value_formats.h"

namespace {

// A run of 1000 samples: PV of channel 4 is n / 2, its SV 100.
struct ReviewTest : ReviewWindowTest {
  // Builds the run and the view that the tests on this fixture start from: one channel saved as
  // CH4, opened in the window and zoomed to samples 100 to 400 with values 0 to 120. Tests take
  // their expected numbers from PV = n / 2, so changing the generator here changes what they must
  // expect.
  void SetUp() override {
    saved.Take(
        1000, [](int32_t, int) { return 100.0; }, [](int32_t n, int) { return n / 2.0; });
    ShowWith(saved.Save("CH4"));
    // A fatal assertion inside ShowWith ends that function but not this one, so without this
    // return the lines below would use a plot that may not be there.
    if (HasFatalFailure()) return;
    // Zoomed in so a pixel is less than a sample: placement matters to the pixel.
    ZoomTo(Plot()->view, 100, 400, 0, 120);
    // The zoom is written straight into the view, so the widget has to be told to draw from it.
    Plot()->Redraw();
  }

  // Sends a wheel turn straight to the plot at a point in its own coordinates. A delta of 120 is
  // one notch, positive for turning away from the user. sendEvent delivers before it returns, so a
  // test can read the changed view on the next line.
  void Wheel(QPoint at, int delta) {
    QWheelEvent event(at, Plot()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Plot(), &event);
  }
};

// The turns build on each other, since the view is not reset between them. At each x the deltas
// add up to 240, two notches in, so samples per pixel end at 0.8 * 0.8 = 0.64 of what they were.
// That is why both reference values are read again before each turn.
TEST_F(ReviewTest, WheelZoomKeepsTheSampleUnderThePointerInPlace) {
  for (int x : {120, 500, 900}) {
    for (int delta : {120, -240, 360}) {
      const double under = SampleAtX(Plot()->view, x);
      const double per_pixel = Plot()->view.per_pixel;
      Wheel(QPoint(x, 200), delta);
      EXPECT_NEAR(SampleAtX(Plot()->view, x), under, 1e-9) << x << " " << delta;
      // One notch multiplies the samples per pixel by 0.8, and the exponent is the number of
      // notches: 120 gives 0.8, 360 gives 0.512, and -240 gives 0.8 to the power -2, which is
      // 1.5625 and zooms out.
      EXPECT_NEAR(Plot()->view.per_pixel, per_pixel * std::pow(0.8, delta / 120.0), 1e-12);
    }
  }
}

TEST_F(ReviewTest, DragPansAndArrowsPanAndZoom) {
  const double left = Plot()->view.left;
  const double per_pixel = Plot()->view.per_pixel;
  // The pointer goes 100 pixels to the right in two moves, so the left edge must go back by 100
  // pixels' worth of samples. Two moves show that the steps add up to the whole distance, neither
  // losing the first nor counting it twice.
  QTest::mousePress(Plot(), Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(Plot(), QPoint(360, 210));
  QTest::mouseMove(Plot(), QPoint(400, 220));
  QTest::mouseRelease(Plot(), Qt::LeftButton, {}, QPoint(400, 220));
  EXPECT_NEAR(Plot()->view.left, left - 100 * per_pixel, 1e-9) << "the picture follows the drag";
  EXPECT_EQ(Plot()->view.per_pixel, per_pixel);

  // The arrow step is a tenth of the plot area, which leaves out the margins for the axes, and not
  // a tenth of the widget.
  const double width = PlotAreaOf(Plot()->view).Width();
  const double before = Plot()->view.left;
  QTest::keyClick(Plot(), Qt::Key_Right);
  EXPECT_NEAR(Plot()->view.left, before + width / 10 * per_pixel, 1e-9);
  // The Up key zooms in by the same factor as one wheel notch.
  QTest::keyClick(Plot(), Qt::Key_Up);
  EXPECT_NEAR(Plot()->view.per_pixel, per_pixel * 0.8, 1e-12);
  QTest::keyClick(Plot(), Qt::Key_Home);
  EXPECT_EQ(Plot()->view.left, 0);
}

// The cursor goes to the nearest sample, hence lround here, where a range selection takes the
// floor. The expected text is built from that sample number, so the positions need not fall
// exactly on a sample.
TEST_F(ReviewTest, TheCursorReadsTheSampleUnderIt) {
  for (int x : {80, 333, 700, 1100}) {
    QTest::mouseMove(Plot(), QPoint(x, 150));
    const long n = std::lround(SampleAtX(Plot()->view, x));
    ASSERT_TRUE(Plot()->view.cursor);
    EXPECT_EQ(*Plot()->view.cursor, n);
    const QString text = form.Lab_Cursor->text();
    EXPECT_TRUE(text.startsWith("Sample " + QString::number(n) + " ")) << text.toStdString();
    EXPECT_TRUE(text.contains("CH4 PV " + QString::fromStdString(NumberText(n / 2.0)) + " SV 100"))
        << text.toStdString();
    // The run starts at 09:30:00 and the view spans samples 100 to 400, one per second, so the
    // stamps run from 09:31:40 to 09:36:40 and share the prefix 09:3.
    EXPECT_TRUE(text.contains("09:3")) << "the local time from the stamp";
  }
  // The readout is checked after another move of the pointer, so what is tested is the text
  // written for the new position.
  form.Check_SV->setChecked(false);
  QTest::mouseMove(Plot(), QPoint(500, 150));
  EXPECT_FALSE(form.Lab_Cursor->text().contains("SV"));
}

// Both ends of the range are rounded down to a whole sample. The expected ends are worked out
// before the drag, from the same view the drag will use.
TEST_F(ReviewTest, AShiftDragSelectsARangeAndShowsItsStatistics) {
  const double a = std::floor(SampleAtX(Plot()->view, 200));
  const double b = std::floor(SampleAtX(Plot()->view, 600));
  QTest::mousePress(Plot(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 200));
  QTest::mouseMove(Plot(), QPoint(600, 200));
  QTest::mouseRelease(Plot(), Qt::LeftButton, Qt::ShiftModifier, QPoint(600, 200));
  ASSERT_TRUE(Plot()->view.selection);
  EXPECT_EQ(Plot()->view.selection->first, a);
  EXPECT_EQ(Plot()->view.selection->last, b);
  // The file holds one channel, so the table has one row. Columns 1 to 3 are the mean, the minimum
  // and the maximum. For a range of 120 to 220 they would be 85, 60 and 110. Halves and quarters
  // are exact in a double, so the comparison needs no tolerance.
  ASSERT_EQ(form.Table_Stats->rowCount(), 1);
  EXPECT_EQ(form.Table_Stats->item(0, 0)->text(), "CH4");
  // PV = n / 2 over a..b: mean (a + b) / 4, min a / 2, max b / 2.
  EXPECT_EQ(form.Table_Stats->item(0, 1)->text().toDouble(), (a + b) / 4);
  EXPECT_EQ(form.Table_Stats->item(0, 2)->text().toDouble(), a / 2);
  EXPECT_EQ(form.Table_Stats->item(0, 3)->text().toDouble(), b / 2);

  // The exported part is read back as a run of its own. Both ends belong to the range, so 120 to
  // 220 would give 101 samples, and its first PV is that of sample a, not of sample 0.
  const std::filesystem::path part = saved.folder.path / "part.CSV";
  ASSERT_TRUE(form.ExportRangeCsv(part));
  std::optional<RunData> back = ReadRunFile(part);
  ASSERT_TRUE(back);
  EXPECT_EQ(back->Samples(), static_cast<std::size_t>(b - a + 1));
  EXPECT_EQ(back->pv[0][0], a / 2);
}

TEST_F(ReviewTest, RightDragZoomsToTheRubberBand) {
  // The corners are turned into samples and values before the drag, because the zoom changes the
  // view they are computed from. Pixel rows count downwards, so y 100 is the upper value and y 300
  // the lower one.
  const double a = SampleAtX(Plot()->view, 300);
  const double b = SampleAtX(Plot()->view, 700);
  const double high = ValueAtY(Plot()->view, 100);
  const double low = ValueAtY(Plot()->view, 300);
  QTest::mousePress(Plot(), Qt::RightButton, {}, QPoint(300, 100));
  QTest::mouseMove(Plot(), QPoint(700, 300));
  QTest::mouseRelease(Plot(), Qt::RightButton, {}, QPoint(700, 300));
  EXPECT_NEAR(Plot()->view.left, a, 1e-9);
  // The right edge of the plot area, not of the widget, must land on the band's right side, so
  // that the band fills the area exactly.
  EXPECT_NEAR(SampleAtX(Plot()->view, PlotAreaOf(Plot()->view).right), b, 1e-9);
  EXPECT_NEAR(Plot()->view.low, low, 1e-9);
  EXPECT_NEAR(Plot()->view.high, high, 1e-9);
}

TEST_F(ReviewTest, FilesOpenAsTabsAndBadOnesAreToldNotShown) {
  TempFolder other;
  const std::filesystem::path bad = other.path / "noise.CSV";
  // The first line is no heading the reader knows, so the whole file is refused: one message
  // naming file, line and column, and no new tab.
  WriteBytes(bad, "\x01\x02 not a run\r\n1,2,3\r\n");
  EXPECT_FALSE(form.OpenFile(bad));
  ASSERT_EQ(saved.platform.messages.size(), 1u);
  EXPECT_NE(saved.platform.messages[0].find("noise.CSV: line 1, column 1: not a KVX logging file"),
            std::string::npos);
  EXPECT_EQ(form.Tabs->count(), 1);

  const std::filesystem::path cut = other.path / "[CH2]2026-12-15 10_00_00.CSV";
  WriteBytes(cut, "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n1,0:00:01,1,2\r\n2,0:00");
  ASSERT_TRUE(form.OpenFile(cut));
  EXPECT_EQ(form.Tabs->count(), 2);
  EXPECT_EQ(form.Tabs->tabText(1), "[CH2]2026-12-15 10_00_00.CSV");
  EXPECT_TRUE(form.Lab_Note->text().startsWith("1 row skipped; the first at line 4"));

  // The overlay goes onto the tab in front, here the cut file. It belongs to that tab alone:
  // switching to the first one shows neither the overlay nor the note about skipped rows.
  ASSERT_TRUE(form.OpenOverlay(csv));
  EXPECT_NE(Plot()->overlay, nullptr);
  EXPECT_TRUE(form.Lab_Note->text().contains("Laid over: [CH4]"));
  form.Tabs->setCurrentIndex(0);
  EXPECT_EQ(Plot()->overlay, nullptr);
  EXPECT_TRUE(form.Lab_Note->text().isEmpty());

  const std::filesystem::path png = other.path / "view.png";
  ASSERT_TRUE(form.ExportPicture(png));
  EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), Plot()->size());
}

// A click sets A, the next B, a third starts a new pair; a drag sets none; Esc clears them.
TEST_F(ReviewTest, TwoClicksMeasureTimeAndValueBetweenThemAndEscClearsThem) {
  // Reads the view at the moment it is called, not when it is defined. After the pan further down,
  // the same x therefore gives another sample, which the check of the third click relies on.
  auto sample = [&](int x) { return std::lround(SampleAtX(Plot()->view, x)); };
  QTest::mouseClick(Plot(), Qt::LeftButton, {}, QPoint(200, 200));
  ASSERT_TRUE(Plot()->view.measure[0]);
  EXPECT_EQ(*Plot()->view.measure[0], sample(200));
  EXPECT_FALSE(Plot()->view.measure[1]);
  EXPECT_TRUE(form.Lab_Measure->text().startsWith("A 0:0"))
      << form.Lab_Measure->text().toStdString();

  QTest::mouseClick(Plot(), Qt::LeftButton, {}, QPoint(600, 200));
  ASSERT_TRUE(Plot()->view.measure[1]);
  const long a = sample(200);
  const long b = sample(600);
  EXPECT_EQ(*Plot()->view.measure[1], b);
  const QString text = form.Lab_Measure->text();
  // Samples are one second apart, so the difference of the sample numbers is also the time in
  // seconds. With A at 120 and B at 220 the text would give 100 s, the values 60 and 110, ΔPV 50
  // and a slope of 50 / 100 = 0.5/s.
  EXPECT_TRUE(text.contains(QString::fromStdString("Δt " + FormatHMS(static_cast<int32_t>(b - a)) +
                                                   " (" + std::to_string(b - a) + " s)")))
      << text.toStdString();
  // The values at A and at B beside their difference and the slope between them.
  EXPECT_TRUE(text.contains(QString::fromStdString("CH4 A " + NumberText(a / 2.0) + " B " +
                                                   NumberText(b / 2.0) + " ΔPV " +
                                                   NumberText((b - a) / 2.0) + " slope 0.5/s")))
      << text.toStdString();

  // A click and a pan start with the same press, and the distance moved until the release tells
  // them apart. The 40 pixels here must count as a pan, so the pair stays as it was while the left
  // edge moves.
  const auto pair = Plot()->view.measure;
  const double left = Plot()->view.left;
  QTest::mousePress(Plot(), Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(Plot(), QPoint(340, 200));
  QTest::mouseRelease(Plot(), Qt::LeftButton, {}, QPoint(340, 200));
  EXPECT_EQ(Plot()->view.measure, pair) << "a drag pans and sets no cursor";
  EXPECT_NE(Plot()->view.left, left);

  QTest::mouseClick(Plot(), Qt::LeftButton, {}, QPoint(900, 200));
  // A takes the new place and B is emptied, so the old B is not measured against the new A.
  EXPECT_EQ(Plot()->view.measure[0], sample(900));
  EXPECT_FALSE(Plot()->view.measure[1]);

  QTest::keyClick(Plot(), Qt::Key_Escape);
  EXPECT_FALSE(Plot()->view.measure[0]);
  EXPECT_TRUE(form.Lab_Measure->text().isEmpty());
}

// Esc during a drag puts the view back as it was; Ctrl + wheel zooms the values about the
// pointer and leaves the time alone.
TEST_F(ReviewTest, EscEndsADragAndCtrlWheelZoomsTheValues) {
  // A copy, not a reference: it has to keep the old numbers while the drag and the wheel change
  // the plot's view.
  const PlotView before = Plot()->view;
  QTest::mousePress(Plot(), Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(Plot(), QPoint(450, 200));
  ASSERT_NE(Plot()->view.left, before.left);
  // Esc comes while the button is still down. The move after it must not pan again, although no
  // release has been seen yet.
  QTest::keyClick(Plot(), Qt::Key_Escape);
  EXPECT_EQ(Plot()->view.left, before.left);
  QTest::mouseMove(Plot(), QPoint(600, 200));
  EXPECT_EQ(Plot()->view.left, before.left) << "the drag is over";
  QTest::mouseRelease(Plot(), Qt::LeftButton, {}, QPoint(600, 200));

  // The value at the pointer's height stays put while the span shrinks by one notch: 120 units
  // become 96. The right axis shrinks by the same factor, so curves drawn against either axis keep
  // their place relative to each other.
  const double under = ValueAtY(Plot()->view, 150);
  QWheelEvent event(QPointF(500, 150), Plot()->mapToGlobal(QPointF(500, 150)), QPoint(),
                    QPoint(0, 120), Qt::NoButton, Qt::ControlModifier, Qt::NoScrollPhase, false);
  QApplication::sendEvent(Plot(), &event);
  EXPECT_NEAR(ValueAtY(Plot()->view, 150), under, 1e-9);
  EXPECT_NEAR(Plot()->view.high - Plot()->view.low, (before.high - before.low) * 0.8, 1e-9);
  EXPECT_NEAR(Plot()->view.right_high - Plot()->view.right_low,
              (before.right_high - before.right_low) * 0.8, 1e-9)
      << "the right axis of per unit with it";
  EXPECT_EQ(Plot()->view.per_pixel, before.per_pixel);
}

// All channels, PV of channel c n / 2 + 10 c; the range 100..300 with CH1 and CH3 shown, and the
// same run laid over it 50 s later.
TEST(ReviewRange, TheTableShowsTheRangeTheShownChannelsAndTheOverlayMovedByItsOffset) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  saved.Take(
      1000, [](int32_t, int) { return 100.0; }, [](int32_t n, int c) { return n / 2.0 + 10 * c; });
  const std::filesystem::path csv = saved.Save("ALL");
  Frm_Run_Review form(saved.platform, dialogs);
  form.resize(1280, 800);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.OpenFile(csv));
  // Leaves channels 1 and 3 shown. Over samples 100 to 300 the mean of n / 2 is 100, to which
  // channel index 2 adds 20, hence the 100 and 120 expected below.
  for (int c = 0; c < 8; ++c) form.Check_Channel[c]->setChecked(c == 0 || c == 2);
  RunPlotWidget* plot = form.CurrentPlot();
  plot->view.selection = SampleSpan{100, 300};
  plot->Redraw();
  // The length is the time from the first sample to the last, 300 - 100 = 200 s, although the
  // range holds 201 samples.
  EXPECT_EQ(form.Lab_Range->text(),
            "Range 0:01:40 (2026-12-15 09:31:40) to 0:05:00 (2026-12-15 09:35:00), length 0:03:20 "
            "(200 s)");
  auto cell = [&](int row, int column) { return form.Table_Stats->item(row, column)->text(); };
  ASSERT_EQ(form.Table_Stats->rowCount(), 2) << "hidden channels have no row";
  EXPECT_EQ(cell(0, 0), "CH1");
  EXPECT_EQ(cell(0, 1), "100");
  EXPECT_EQ(cell(1, 0), "CH3");
  EXPECT_EQ(cell(1, 1), "120");

  ASSERT_TRUE(form.OpenOverlay(csv));
  // With an offset of 50, sample k of the overlay lies at k + 50 of the run shown. The range 100
  // to 300 thus covers its samples 50 to 250, with mean 150 / 2 = 75 and minimum 50 / 2 = 25. Its
  // row comes directly after the row of the same channel, so row 1 is no longer CH3.
  form.SetOverlayOffset(50);
  ASSERT_EQ(form.Table_Stats->rowCount(), 4);
  EXPECT_EQ(cell(1, 0), "CH1 [ALL]2026-12-15 09_30_00.CSV");
  EXPECT_EQ(cell(1, 1), "75") << "its samples 50..250 lie under the range";
  EXPECT_EQ(cell(1, 2), "25");
  EXPECT_TRUE(form.Lab_Note->text().contains("from 50 s"));

  // The readout gives the overlay's value at the cursor, from its own start.
  QTest::mouseMove(plot, QPoint(static_cast<int>(std::lround(XOfSample(plot->view, 400))), 100));
  // The pixel was rounded, so the sample is taken from the cursor rather than assumed to be 400.
  // At 400 the run shows 200 and the overlay (400 - 50) / 2 = 175.
  const long n = std::lround(*plot->view.cursor);
  EXPECT_TRUE(form.Lab_Cursor->text().contains(QString::fromStdString(
      "CH1 PV " + NumberText(n / 2.0) + " SV 100 (laid over " + NumberText((n - 50) / 2.0) + ")")))
      << form.Lab_Cursor->text().toStdString();

  // A Ctrl + drag moves the overlay by the samples dragged across.
  const double per_pixel = plot->view.per_pixel;
  // The 100 pixels are turned into samples, rounded to a whole number and added to the offset
  // already set. At 0.8 samples per pixel, 50 would become 130.
  QTest::mousePress(plot, Qt::LeftButton, Qt::ControlModifier, QPoint(300, 200));
  QTest::mouseMove(plot, QPoint(400, 200));
  QTest::mouseRelease(plot, Qt::LeftButton, Qt::ControlModifier, QPoint(400, 200));
  EXPECT_EQ(plot->overlay_offset, 50 + std::round(100 * per_pixel));
}

// A run whose event file describes three channels of mixed units: every value in its channel's
// decimals and unit, the delivered amount in its own unit, and the channels that never answered
// left out of the readout, the measure and the table.
TEST(ReviewRange, EachChannelShowsItsDecimalsAndUnitAndAbsentOnesNoRow) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  struct Channel {
    // The expected texts show the codes in use: 0 is sccm, 1 is slpm and 2 is percent.
    int16_t unit;
    // Sets the decimals shown: 10 gives one, 1000 gives three and 1 gives none.
    int16_t scale;
    double full_scale;
    double pv;
  };
  // The PV of the first channel has more digits than its scale shows. The table must round it to
  // 80.0 as a flow, yet give the delivered amount from the full value.
  const Channel channels[] = {{0, 10, 2000, 79.9617}, {1, 1000, 5, 0.114}, {2, 1, 100, 50}};
  // Channels 4 to 8 are not marked present. They still have columns of zeros in the run, and that
  // mark is what keeps them out of the window's texts.
  for (int c = 0; c < 3; ++c) {
    ChannelState& state = saved.station.Channels[c];
    state.Present = true;
    state.UnitCode = channels[c].unit;
    state.Scale = channels[c].scale;
    state.FullScale = channels[c].full_scale;
  }
  // The channel states are filled in before the run is opened and its metadata noted, so that the
  // notes describe these units and scales.
  OpenLoggingRun(saved.station, "ALL");
  NoteRunMetadata(saved.station);
  saved.Take(
      61, [](int32_t, int) { return 0.0; },
      [&](int32_t, int c) { return c < 3 ? channels[c].pv : 0.0; });
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);

  Frm_Run_Review form(saved.platform, dialogs);
  form.resize(1280, 800);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.OpenFile(*csv));
  RunPlotWidget* plot = form.CurrentPlot();
  plot->view.selection = SampleSpan{0, 60};
  plot->view.measure = {10, 20};
  plot->Redraw();
  ASSERT_EQ(form.Table_Stats->rowCount(), 3) << "CH4 to CH8 never answered";
  // Flow on counts whole seconds: 60 across 61 samples.
  const char* const expected[3][9] = {
      {"CH1", "80.0 sccm", "80.0 sccm", "80.0 sccm", "0.0 sccm", "80.0 sccm", "80.0 sccm", "60",
       "79.9617 cm³"},
      {"CH2", "0.114 slpm", "0.114 slpm", "0.114 slpm", "0.000 slpm", "0.114 slpm", "0.114 slpm",
       "60", "0.114 L"},
      {"CH3", "50 %", "50 %", "50 %", "0 %", "50 %", "50 %", "60", "50 %·min"},
  };
  // SV is 0 throughout, so both |PV-SV| columns repeat the PV. The flow lasts 60 s, one minute, so
  // the delivered amount has the same number as the rate: 0.114 slpm gives 0.114 L.
  for (int r = 0; r < 3; ++r) {
    for (int i = 0; i < 9; ++i) {
      EXPECT_EQ(form.Table_Stats->item(r, i)->text().toStdString(), expected[r][i])
          << r << " " << i;
    }
  }
  // PV and SV are constant over the run, so the values in the readout do not depend on which
  // sample x 500 falls on.
  QTest::mouseMove(plot, QPoint(500, 100));
  const std::string readout = form.Lab_Cursor->text().toStdString();
  EXPECT_NE(readout.find("CH1 PV 80.0 sccm SV 0.0 sccm   CH2 PV 0.114 slpm SV 0.000 slpm   CH3 "
                         "PV 50 % SV 0 %"),
            std::string::npos)
      << readout;
  EXPECT_EQ(readout.find("CH4"), std::string::npos) << readout;
  const std::string measure = form.Lab_Measure->text().toStdString();
  EXPECT_NE(measure.find("CH2 A 0.114 slpm B 0.114 slpm ΔPV 0.000 slpm slope 0 slpm/s   CH3 A 50 % "
                         "B 50 % ΔPV 0 % slope 0 %/s"),
            std::string::npos)
      << measure;
  EXPECT_EQ(measure.find("CH4"), std::string::npos) << measure;
  EXPECT_NE(readout.find("   2026-12-15 09:30:"), std::string::npos) << "the date with the time";

  // Percent of full scale from the window's choice: the values stand on 0 to 100 %.
  form.Combo_Scale->setCurrentIndex(1);
  // The view keeps the scale that was chosen, while ScaleShown works out the one in effect from
  // the run and its events. Both must say percent here, since the event file gives a full scale
  // for each channel shown.
  EXPECT_EQ(plot->view.scale, ValueScale::Percent);
  EXPECT_EQ(ScaleShown(plot->view, plot->run, plot->events), ValueScale::Percent);
  EXPECT_LE(plot->view.low, 0);
  EXPECT_GE(plot->view.high, 100);
}

// The run laid over the one shown is a station's file too: a picture, a table or a range written
// under its name, after a Yes to the replace question, used to wipe that run.
TEST(ReviewRange, NoExportIsWrittenOverTheRunLaidOver) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  // The operator is set to agree to a replacement, so a refusal below cannot come from a No.
  dialogs.answer = true;
  saved.Take(
      100, [](int32_t, int) { return 10.0; }, [](int32_t n, int) { return n * 1.0; });
  const std::filesystem::path shown = saved.Save("ALL");
  const std::filesystem::path laid = saved.Save("CH1");
  // Kept from before the attempts, to compare rows and events byte for byte after each one.
  const std::string laid_rows = ReadBytes(laid);
  const std::string laid_events = ReadBytes(EventFilePath(laid));
  Frm_Run_Review form(saved.platform, dialogs);
  form.show();
  ASSERT_TRUE(form.OpenFile(shown));
  ASSERT_TRUE(form.OpenOverlay(laid));
  // With a valid range in place, the table and range exports have something to write, and what
  // stops them is the chosen name.
  form.CurrentPlot()->view.selection = SampleSpan{10, 19};
  form.CurrentPlot()->Redraw();
  const struct Case {
    const char* what;
    std::filesystem::path path;
    std::function<bool(const std::filesystem::path&)> write;
  } cases[] = {
      {"picture", laid, [&](const auto& p) { return form.ExportPicture(p); }},
      {"table", laid, [&](const auto& p) { return form.ExportTableCsv(p); }},
      {"table over its event file", EventFilePath(laid),
       [&](const auto& p) { return form.ExportTableCsv(p); }},
      {"range", laid, [&](const auto& p) { return form.ExportRangeCsv(p); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Emptied for each case, so that the count of one message below belongs to that attempt.
    saved.platform.messages.clear();
    EXPECT_FALSE(c.write(c.path));
    ASSERT_EQ(saved.platform.messages.size(), 1u);
    EXPECT_EQ(saved.platform.messages[0],
              c.path.string() +
                  " is the run laid over the one shown, or its event file; choose another name.");
    EXPECT_EQ(ReadBytes(laid), laid_rows);
    EXPECT_EQ(ReadBytes(EventFilePath(laid)), laid_events);
  }
}

// Export range CSV: no range asks for no name; an existing CSV or event file of the chosen name
// is replaced only when the operator says so; the run itself is never written over.
TEST(ReviewRange, ExportingARangeChecksTheSelectionFirstAndAsksBeforeReplacing) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  saved.Take(
      100, [](int32_t, int) { return 10.0; }, [](int32_t n, int) { return n * 1.0; });
  const std::filesystem::path csv = saved.Save("CH2");
  Frm_Run_Review form(saved.platform, dialogs);
  form.show();
  ASSERT_TRUE(form.OpenFile(csv));
  const std::filesystem::path out = saved.folder.path / "part.CSV";
  dialogs.save = QString::fromStdString(out.string());

  form.BT_Export_Range_Click();
  EXPECT_TRUE(dialogs.suggested.empty()) << "no name is asked for without a range";
  ASSERT_EQ(saved.platform.messages.size(), 1u);
  EXPECT_EQ(saved.platform.messages[0], "Select a range first: Shift and drag across the picture.");

  // The button reads the selection from the view when it is clicked, so no redraw is needed in
  // between.
  form.CurrentPlot()->view.selection = SampleSpan{10, 19};
  struct Case {
    const char* what;
    bool csv_there;
    bool log_there;
    bool answer;
    const char* question;  // empty: none asked
    bool written;
  };
  // The event file alone is enough to raise the question, because an export writes both files. The
  // question names just the files that are there, and No must leave them both as they were.
  const Case cases[] = {
      {"nothing there", false, false, false, "", true},
      {"only the event file there, kept", false, true, false,
       "part.LOG is there already. Replace it?", false},
      {"only the event file there, replaced", false, true, true,
       "part.LOG is there already. Replace it?", true},
      {"both there, kept", true, true, false,
       "part.CSV and part.LOG are there already. Replace them?", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A case that wrote leaves its two files behind, so both are removed before the flags decide
    // what the next case finds.
    std::filesystem::remove(out);
    std::filesystem::remove(EventFilePath(out));
    if (c.csv_there) WriteBytes(out, "mine");
    if (c.log_there) WriteBytes(EventFilePath(out), "mine too");
    dialogs.questions.clear();
    dialogs.answer = c.answer;
    form.BT_Export_Range_Click();
    if (*c.question == 0) {
      EXPECT_TRUE(dialogs.questions.empty());
    } else {
      ASSERT_EQ(dialogs.questions.size(), 1u);
      EXPECT_EQ(dialogs.questions[0], c.question);
    }
    if (c.written) {
      // Samples 10 to 19 with both ends make 10 rows. The event file must now start with its
      // proper heading in place of the old bytes.
      EXPECT_EQ(ReadRunFile(out)->Samples(), 10u);
      EXPECT_EQ(ReadBytes(EventFilePath(out)).substr(0, EventFileHeader().size()),
                EventFileHeader());
    } else {
      if (c.csv_there) {
        EXPECT_EQ(ReadBytes(out), "mine");
      }
      EXPECT_EQ(ReadBytes(EventFilePath(out)), "mine too");
    }
  }
  // The range starts at sample 10, ten seconds after 09:30:00, hence 09_30_10 in the suggested
  // name.
  EXPECT_EQ(
      dialogs.suggested.back(),
      QString::fromStdString((csv.parent_path() / "[CH2]2026-12-15 09_30_10 range.CSV").string()))
      << "in the run's folder, named from the range's start";

  const std::string before = ReadBytes(csv);
  saved.platform.messages.clear();
  // Even a Yes does not allow the range to be written over the run it is cut from.
  dialogs.answer = true;
  EXPECT_FALSE(form.ExportRangeCsv(csv));
  EXPECT_EQ(ReadBytes(csv), before);
  ASSERT_EQ(saved.platform.messages.size(), 1u);
  EXPECT_NE(saved.platform.messages[0].find("which the range is cut from"), std::string::npos);

  // A name ending in .LOG is its own event file: the events would land over the rows.
  saved.platform.messages.clear();
  // EventFilePath gives the .LOG name beside a CSV, so for part.LOG it gives the same path again.
  // The export must refuse before it creates anything.
  const std::filesystem::path own = csv.parent_path() / "part.LOG";
  EXPECT_FALSE(form.ExportRangeCsv(own));
  EXPECT_FALSE(std::filesystem::exists(own));
  ASSERT_EQ(saved.platform.messages.size(), 1u);
  EXPECT_NE(saved.platform.messages[0].find("part.LOG would be its own event file"),
            std::string::npos)
      << saved.platform.messages[0];
}

TEST(ReviewEvents, ACommandMarkShowsItsTextUnderThePointer) {
  SavedRun saved;
  ReviewSettings settings;
  OpenLoggingRun(saved.station, "CH1");
  saved.Take(
      100, [](int32_t, int) { return 10.0; }, [](int32_t, int) { return 9.0; });
  // All three commands are noted after the 100 samples were taken, so they fall on the last one,
  // number 99. They share one place in the picture, and the tip there has to list them all.
  NoteLogEvent(saved.station, "CTRL_SV_SET CH1 10");
  NoteLogEvent(saved.station, "CTRL_FLOW_ON CH1");
  NoteLogEvent(saved.station, "CTRL_FS_SET CH1 200");
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);
  Frm_Run_Review form(saved.platform);
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.OpenFile(*csv));
  RunPlotWidget* plot = form.CurrentPlot();
  const int x = static_cast<int>(std::lround(XOfSample(plot->view, 99)));
  // The marks are met near the bottom of the plot area, so the pointer is set 14 pixels above its
  // lower edge.
  const int y = PlotAreaOf(plot->view).bottom - 14;
  QTest::mouseMove(plot, QPoint(x, y));
  for (const char* text : {"CTRL_SV_SET CH1 10", "CTRL_FLOW_ON CH1", "CTRL_FS_SET CH1 200"}) {
    EXPECT_TRUE(QToolTip::text().contains(text))
        << text << " in " << QToolTip::text().toStdString();
  }
  QTest::mouseMove(plot, QPoint(x - 40, y));
  // The tip fades out rather than vanishing at once.
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000))
      << QToolTip::text().toStdString();
}

// A run long enough to show its reading: the progress dialog comes up, and a real click on its
// Cancel stops the reading and leaves the window as it was, opened as a tab or laid over one.
TEST(ReviewProgress, CancelStopsTheReadingAndOpensNothing) {
  SavedRun saved;
  saved.Take(
      300'000, [](int32_t, int c) { return 10.0 * c; },
      [](int32_t n, int c) { return 10.0 * c + (n % 7) * 0.125; });
  const std::filesystem::path big = saved.Save("ALL");
  // The big file is already saved, so the same run is cut to its first 100 samples for the small
  // one. Both sample lists and the count are cut together to keep them in step.
  saved.station.Logging.PvSamples.resize(100);
  saved.station.Logging.SvSamples.resize(100);
  saved.station.Logging.SampleCount = 100;
  const std::filesystem::path small = saved.Save("CH1");
  ReviewSettings settings;
  Frm_Run_Review form(saved.platform);
  form.resize(1280, 800);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  // Gives the window a tab to compare with afterwards, and a run for the overlay case to be laid
  // over.
  ASSERT_TRUE(form.OpenFile(small));
  RunPlotWidget* plot = form.CurrentPlot();

  for (bool overlay : {false, true}) {
    SCOPED_TRACE(overlay ? "laid over" : "as a tab");
    // The reading hands events over between parts of the file, where this timer runs. A fast
    // machine may read the whole file within a quarter second: until the dialog is up, each part
    // waits as on a slow disk.
    bool clicked = false;
    QTimer watch;
    watch.setInterval(0);
    // OpenFile and OpenOverlay do not return until the reading ends, so the click has to come from
    // inside that call. With an interval of 0 the timer fires whenever the reading lets events
    // through.
    QObject::connect(&watch, &QTimer::timeout, [&] {
      auto* dialog = form.findChild<QProgressDialog*>();
      // The timer may fire before the dialog exists and again after the click, and neither time is
      // there anything to press.
      if (dialog == nullptr || clicked) return;
      if (!dialog->isVisible()) {
        QThread::msleep(30);
        return;
      }
      EXPECT_TRUE(dialog->labelText().contains("[ALL]2026-12-15 09_30_00.CSV"));
      QTest::mouseClick(dialog->findChild<QPushButton*>(), Qt::LeftButton);
      clicked = true;
    });
    watch.start();
    EXPECT_FALSE(overlay ? form.OpenOverlay(big) : form.OpenFile(big));
    watch.stop();
    EXPECT_TRUE(clicked);
    // The dialog must be gone, not just hidden, and no modal window may remain, since that would
    // keep the operator's input from the main window.
    EXPECT_EQ(form.findChild<QProgressDialog*>(), nullptr);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
    EXPECT_EQ(form.Tabs->count(), 1);
    EXPECT_EQ(form.CurrentPlot(), plot);
    EXPECT_EQ(plot->overlay, nullptr);
    EXPECT_EQ(form.Lab_Note->text(),
              "Reading [ALL]2026-12-15 09_30_00.CSV cancelled: nothing opened");
    EXPECT_TRUE(saved.platform.messages.empty());
  }
  // The window still takes the operator's clicks.
  QTest::mouseClick(form.Check_Channel[0], Qt::LeftButton);
  EXPECT_FALSE(plot->view.channel_shown[0]);
}

}  // namespace
