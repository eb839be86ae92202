/*
 * Drives the review window with made-up mouse, wheel and key events and compares the plot's view,
 * the labels, the statistics table and the written files with values worked out through the plot's
 * own coordinate functions. The fixture saves a computed run as a logging file, opens it in a
 * shown form and zooms in, and its tests go on from that state. The last test builds its own run
 * instead, since it needs a recorded command to point at.
 */
#include "review/frm_run_review.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>
#include <QWheelEvent>

#include "common/number_text.h"
#include "review/saved_run.h"

namespace {

// A run of 1000 samples: PV of channel 4 is n / 2, its SV 100.
struct ReviewTest : ::testing::Test {
  // Must stay above form: members are built in the order they are declared, and form takes
  // saved.platform when it is built. They are destroyed in reverse, so saved also outlives the
  // form.
  SavedRun saved;
  Frm_Run_Review form{saved.platform};
  std::filesystem::path csv;

  // A failed ASSERT in here keeps the test body from running, so the bodies can use Plot() without
  // checking it for null.
  void SetUp() override {
    saved.Take(
        1000, [](int32_t, int) { return 100.0; }, [](int32_t n, int) { return n / 2.0; });
    csv = saved.Save("CH4");
    form.resize(1280, 800);
    form.show();
    // Waits until the window is really on screen, because the tests aim at pixel positions in the
    // laid out plot.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.OpenFile(csv));
    ASSERT_NE(Plot(), nullptr);
    // Zoomed in so a pixel is less than a sample: placement matters to the pixel.
    ZoomTo(Plot()->view, 100, 400, 0, 120);
    Plot()->Redraw();
  }

  // Looks up the plot of the current tab at each call, so after a second file is opened, or the
  // tab is changed, it returns a different widget.
  RunPlotWidget* Plot() { return form.CurrentPlot(); }

  // sendEvent delivers the event before it returns, so the view can be checked straight after. A
  // delta of 120 is one notch of a usual wheel.
  void Wheel(QPoint at, int delta) {
    QWheelEvent event(at, Plot()->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(Plot(), &event);
  }
};

TEST_F(ReviewTest, WheelZoomKeepsTheSampleUnderThePointerInPlace) {
  for (int x : {120, 500, 900}) {
    for (int delta : {120, -240, 360}) {
      // Both values are read before the turn, because the wheel changes the view that SampleAtX
      // works from.
      const double under = SampleAtX(Plot()->view, x);
      const double per_pixel = Plot()->view.per_pixel;
      Wheel(QPoint(x, 200), delta);
      // The view is not reset between turns, so errors would add up over the nine of them. Each
      // notch multiplies per_pixel by 0.8: a delta of 360 gives 0.8^3 = 0.512, and -240 gives
      // 0.8^-2 = 1.5625.
      EXPECT_NEAR(SampleAtX(Plot()->view, x), under, 1e-9) << x << " " << delta;
      EXPECT_NEAR(Plot()->view.per_pixel, per_pixel * std::pow(0.8, delta / 120.0), 1e-12);
    }
  }
}

TEST_F(ReviewTest, DragPansAndArrowsPanAndZoom) {
  const double left = Plot()->view.left;
  const double per_pixel = Plot()->view.per_pixel;
  QTest::mousePress(Plot(), Qt::LeftButton, {}, QPoint(300, 200));
  QTest::mouseMove(Plot(), QPoint(360, 210));
  QTest::mouseMove(Plot(), QPoint(400, 220));
  QTest::mouseRelease(Plot(), Qt::LeftButton, {}, QPoint(400, 220));
  // The pointer went 100 pixels to the right, from 300 to 400, so the left edge goes back by what
  // 100 pixels hold in samples.
  EXPECT_NEAR(Plot()->view.left, left - 100 * per_pixel, 1e-9) << "the picture follows the drag";
  EXPECT_EQ(Plot()->view.per_pixel, per_pixel);

  const double width = PlotAreaOf(Plot()->view).Width();
  const double before = Plot()->view.left;
  QTest::keyClick(Plot(), Qt::Key_Right);
  // Width is in pixels, so a tenth of it times per_pixel is the step in samples. The step starts
  // from the left edge as the drag left it, hence the fresh reading in before.
  EXPECT_NEAR(Plot()->view.left, before + width / 10 * per_pixel, 1e-9);
  QTest::keyClick(Plot(), Qt::Key_Up);
  // The Up key zooms in by the same factor as one wheel notch.
  EXPECT_NEAR(Plot()->view.per_pixel, per_pixel * 0.8, 1e-12);
  QTest::keyClick(Plot(), Qt::Key_Home);
  EXPECT_EQ(Plot()->view.left, 0);
}

TEST_F(ReviewTest, TheCursorReadsTheSampleUnderIt) {
  for (int x : {80, 333, 700, 1100}) {
    QTest::mouseMove(Plot(), QPoint(x, 150));
    // The cursor takes the nearest sample, whereas the ends of a selection are rounded down, as
    // the range test below expects.
    const long n = std::lround(SampleAtX(Plot()->view, x));
    ASSERT_TRUE(Plot()->view.cursor);
    EXPECT_EQ(*Plot()->view.cursor, n);
    const QString text = form.Lab_Cursor->text();
    EXPECT_TRUE(text.startsWith("Sample " + QString::number(n) + " ")) << text.toStdString();
    EXPECT_TRUE(text.contains("CH4 PV " + QString::fromStdString(NumberText(n / 2.0)) + " SV 100"))
        << text.toStdString();
    // One sample is one second and the run starts at 09:30, so even sample 400, 6 min 40 s later,
    // still has a time that begins with 09:3.
    EXPECT_TRUE(text.contains("09:3")) << "the local time from the stamp";
  }
  form.Check_SV->setChecked(false);
  // The pointer moves again so that the label checked is one written with SV switched off.
  QTest::mouseMove(Plot(), QPoint(500, 150));
  EXPECT_FALSE(form.Lab_Cursor->text().contains("SV"));
}

TEST_F(ReviewTest, AShiftDragSelectsARangeAndShowsItsStatistics) {
  // The ends are worked out before the drag and rounded down to the sample whose span holds the
  // pixel.
  const double a = std::floor(SampleAtX(Plot()->view, 200));
  const double b = std::floor(SampleAtX(Plot()->view, 600));
  QTest::mousePress(Plot(), Qt::LeftButton, Qt::ShiftModifier, QPoint(200, 200));
  QTest::mouseMove(Plot(), QPoint(600, 200));
  QTest::mouseRelease(Plot(), Qt::LeftButton, Qt::ShiftModifier, QPoint(600, 200));
  ASSERT_TRUE(Plot()->view.selection);
  EXPECT_EQ(Plot()->view.selection->first, a);
  EXPECT_EQ(Plot()->view.selection->last, b);
  ASSERT_EQ(form.Table_Stats->rowCount(), 1);
  EXPECT_EQ(form.Table_Stats->item(0, 0)->text(), "CH4");
  // PV = n / 2 over a..b: mean (a + b) / 4, min a / 2, max b / 2.
  EXPECT_EQ(form.Table_Stats->item(0, 1)->text().toDouble(), (a + b) / 4);
  // These are halves, and the mean above is a multiple of a quarter. Decimal text holds such
  // values exactly, so no tolerance is needed.
  EXPECT_EQ(form.Table_Stats->item(0, 2)->text().toDouble(), a / 2);
  EXPECT_EQ(form.Table_Stats->item(0, 3)->text().toDouble(), b / 2);

  const std::filesystem::path part = saved.folder.path / "part.CSV";
  ASSERT_TRUE(form.ExportRangeCsv(part));
  std::optional<RunData> back = ReadRunFile(part);
  ASSERT_TRUE(back);
  // Both ends belong to the range, hence the + 1: samples 100 to 102 would be three rows.
  EXPECT_EQ(back->Samples(), static_cast<std::size_t>(b - a + 1));
  EXPECT_EQ(back->pv[0][0], a / 2);
}

TEST_F(ReviewTest, RightDragZoomsToTheRubberBand) {
  // The corners are turned into samples and values before the drag, since the zoom changes the
  // view they are read from.
  const double a = SampleAtX(Plot()->view, 300);
  const double b = SampleAtX(Plot()->view, 700);
  // Pixel rows count downwards, so the upper corner at y 100 gives the high value and y 300 the
  // low one.
  const double high = ValueAtY(Plot()->view, 100);
  const double low = ValueAtY(Plot()->view, 300);
  QTest::mousePress(Plot(), Qt::RightButton, {}, QPoint(300, 100));
  QTest::mouseMove(Plot(), QPoint(700, 300));
  QTest::mouseRelease(Plot(), Qt::RightButton, {}, QPoint(700, 300));
  EXPECT_NEAR(Plot()->view.left, a, 1e-9);
  // The band's right end must land on the right edge of the plot area, not on that of the widget,
  // which is wider.
  EXPECT_NEAR(SampleAtX(Plot()->view, PlotAreaOf(Plot()->view).right), b, 1e-9);
  EXPECT_NEAR(Plot()->view.low, low, 1e-9);
  EXPECT_NEAR(Plot()->view.high, high, 1e-9);
}

TEST_F(ReviewTest, FilesOpenAsTabsAndBadOnesAreToldNotShown) {
  TempFolder other;
  const std::filesystem::path bad = other.path / "noise.CSV";
  WriteBytes(bad, "\x01\x02 not a run\r\n1,2,3\r\n");
  EXPECT_FALSE(form.OpenFile(bad));
  // OpenFile shows nothing itself on failure: the reason goes to the platform as a message, which
  // the test platform collects.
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

  // The overlay belongs to the tab that is current, here the one just opened. Going back to tab 0
  // must show neither the overlay nor the note of the other tab.
  ASSERT_TRUE(form.OpenOverlay(csv));
  EXPECT_NE(Plot()->overlay, nullptr);
  EXPECT_TRUE(form.Lab_Note->text().contains("Laid over: [CH4]"));
  form.Tabs->setCurrentIndex(0);
  EXPECT_EQ(Plot()->overlay, nullptr);
  EXPECT_TRUE(form.Lab_Note->text().isEmpty());

  const std::filesystem::path png = other.path / "view.png";
  ASSERT_TRUE(form.ExportPicture(png));
  // The picture has the size of the plot widget, not that of the whole form.
  EXPECT_EQ(QImage(QString::fromStdString(png.string())).size(), Plot()->size());
}

TEST(ReviewEvents, ACommandMarkShowsItsTextUnderThePointer) {
  SavedRun saved;
  // The run has to be open before the samples are taken and the event is noted, so that both end
  // up in the files KeepUnsavedRun returns.
  OpenLoggingRun(saved.station, "CH1");
  saved.Take(
      100, [](int32_t, int) { return 10.0; }, [](int32_t, int) { return 9.0; });
  // Noted after 100 samples, so it belongs to the last one, sample 99, which is where the pointer
  // is placed below.
  NoteLogEvent(saved.station, "CTRL_SV_SET CH1 10");
  std::optional<std::filesystem::path> csv = KeepUnsavedRun(saved.station).file;
  ASSERT_TRUE(csv);
  Frm_Run_Review form(saved.platform);
  form.resize(1000, 700);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.OpenFile(*csv));
  RunPlotWidget* plot = form.CurrentPlot();
  const int x = static_cast<int>(std::lround(XOfSample(plot->view, 99)));
  const int y = PlotAreaOf(plot->view).bottom - 14;
  QTest::mouseMove(plot, QPoint(x, y));
  EXPECT_TRUE(QToolTip::text().contains("CTRL_SV_SET CH1 10")) << QToolTip::text().toStdString();
  // 40 pixels to the side is out of the mark's reach, so the tip has to go.
  QTest::mouseMove(plot, QPoint(x - 40, y));
  // The tip fades out rather than vanishing at once.
  EXPECT_TRUE(QTest::qWaitFor([] { return QToolTip::text().isEmpty(); }, 3000))
      << QToolTip::text().toStdString();
}

}  // namespace
