// SPDX-License-Identifier: MIT
// What the review window hands on: the range table copied and exported, the values at the
// measuring cursors, pictures that carry what the screen shows; and what it says of units that
// changed and pauses.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QTabWidget>
#include <QTableWidget>
#include <QTest>

#include "review/frm_run_review.h"
#include "review/qt_review_fakes.h"
#include "review/qt_review_window.h"
#include "review/saved_run.h"

namespace {

// A window of 1280 x 800 on the CH6 run whose unit changes from slpm to sccm at 0:01:17.
struct ResultsTest : ReviewWindowTest {
  void SetUp() override { ShowWith(LogUnitChangeRun(saved)); }
};

const char* const kHeading =
    "Channel\tPV mean\tPV min\tPV max\tPV std dev\tmean |PV-SV|\tmax |PV-SV|\tflow on (s)\t"
    "delivered\tsamples\trepeated (s)\n";

TEST_F(ResultsTest, TheRangeTableLeavesWithItsHeadingByKeysMenuAndFile) {
  EXPECT_FALSE(form.Act_Export_Range->isEnabled()) << "nothing to export without a range";
  EXPECT_FALSE(form.BT_Export_Range->isEnabled());
  EXPECT_FALSE(form.Act_Copy_Table->isEnabled());
  Plot()->view.selection = SampleSpan{0, 121};
  Plot()->Redraw();
  EXPECT_TRUE(form.Act_Export_Range->isEnabled());
  EXPECT_TRUE(form.Act_Export_Table->isEnabled());
  ASSERT_EQ(form.Table_Stats->rowCount(), 2);
  EXPECT_TRUE(form.Lab_Range->text().contains("CH6 split at its unit change"))
      << form.Lab_Range->text().toStdString();

  const std::string rows =
      "CH6 [slpm]\t4.080 slpm\t4.080 slpm\t4.080 slpm\t0.000 slpm\t0.080 slpm\t0.080 slpm\t76\t"
      "5.168 L\t77\t0\n"
      "CH6 [sccm]\t4080 sccm\t4080 sccm\t4080 sccm\t0 sccm\t80 sccm\t80 sccm\t44\t2992 cm³\t45\t"
      "0\n";
  // Ctrl+A, Ctrl+C in the table: all of it, with the heading.
  QApplication::clipboard()->clear();
  form.Table_Stats->setFocus();
  QTest::keyClick(form.Table_Stats, Qt::Key_A, Qt::ControlModifier);
  QTest::keyClick(form.Table_Stats, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), kHeading + rows);
  // One cell: it with its column's heading.
  form.Table_Stats->clearSelection();
  form.Table_Stats->item(1, 1)->setSelected(true);
  QTest::keyClick(form.Table_Stats, Qt::Key_C, Qt::ControlModifier);
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), "PV mean\n4080 sccm\n");
  // The menu's "Copy table", wherever the focus is.
  QApplication::clipboard()->clear();
  form.Act_Copy_Table->trigger();
  EXPECT_EQ(QApplication::clipboard()->text().toStdString(), kHeading + rows);

  const std::filesystem::path table = saved.folder.path / "table.csv";
  ASSERT_TRUE(form.ExportTableCsv(table));
  const std::string written = ReadBytes(table);
  EXPECT_TRUE(written.starts_with("Channel,PV mean,PV min,")) << written;
  EXPECT_NE(written.find("\nCH6 [sccm],4080 sccm,4080 sccm,"), std::string::npos) << written;
  EXPECT_FALSE(form.ExportTableCsv(csv)) << "never over the run";
}

// The values of each shown channel at A and at B beside Δ and the slope; across the unit change
// there is no difference to take.
TEST_F(ResultsTest, TheMeasureGivesTheValuesAtBothCursorsAndNoDifferenceAcrossAUnitChange) {
  Plot()->view.measure = {10, 20};
  Plot()->Redraw();
  const std::string within = form.Lab_Measure->text().toStdString();
  EXPECT_NE(within.find("CH6 A 4.080 slpm B 4.080 slpm ΔPV 0.000 slpm slope 0 slpm/s"),
            std::string::npos)
      << within;
  Plot()->view.measure = {70, 100};
  Plot()->Redraw();
  const std::string across = form.Lab_Measure->text().toStdString();
  EXPECT_NE(across.find("CH6 A 4.080 slpm B 4080 sccm ΔPV - (the unit changed)"), std::string::npos)
      << across;
}

// A picture exported from the window carries the cursors and the range as they are on screen,
// and its heading names the part shown.
TEST_F(ResultsTest, AnExportedPictureCarriesTheCursorsAndTheRange) {
  RunPlotWidget* plot = Plot();
  plot->view.measure = {30, 90};
  plot->view.selection = SampleSpan{40, 60};
  plot->Redraw();
  const std::filesystem::path png = saved.folder.path / "view.png";
  ASSERT_TRUE(form.ExportPicture(png));
  const QImage image(QString::fromStdString(png.string()));
  ASSERT_FALSE(image.isNull());
  auto count_in_column = [&](int x, QRgb colour) {
    int found = 0;
    for (int y = 0; y < image.height(); ++y) found += image.pixel(x, y) == colour ? 1 : 0;
    return found;
  };
  // The dark theme: A yellow, B cyan, the range a dark blue.
  const int xa = static_cast<int>(std::lround(XOfSample(plot->view, 30)));
  const int xb = static_cast<int>(std::lround(XOfSample(plot->view, 90)));
  const int xr = static_cast<int>(std::lround(XOfSample(plot->view, 50)));
  EXPECT_GT(count_in_column(xa, qRgb(255, 220, 0)), 50);
  EXPECT_GT(count_in_column(xb, qRgb(0, 220, 255)), 50);
  EXPECT_GT(count_in_column(xr, qRgb(25, 25, 60)), 50);

  // Zoomed to a part, the heading names it: from, to and its length.
  ZoomTo(plot->view, 20, 80, plot->view.low, plot->view.high);
  plot->Redraw();
  const std::string heading = HeadingText(plot->run, plot->events, plot->view);
  EXPECT_NE(heading.find("From 0:00:20 (09:30:20) to 0:01:20 (09:31:20), length 0:01:00 (60 s) "
                         "of 0:02:02"),
            std::string::npos)
      << heading;
}

// The window names the open file, offers check boxes only for its channels, and gives the keys to
// the picture after a click on its tab.
TEST_F(ResultsTest, TitleChannelsAndKeysFollowTheOpenTab) {
  EXPECT_EQ(form.windowTitle().toStdString(), csv.filename().string() + " - KVX Run Review");
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(form.Check_Channel[c]->isVisible(), c == 5) << "CH" << c + 1;
  }
  SavedRun other;
  other.Take(
      50, [](int32_t, int) { return 1.0; }, [](int32_t n, int) { return n; });
  ASSERT_TRUE(form.OpenFile(other.Save("ALL")));
  for (int c = 0; c < 8; ++c) EXPECT_TRUE(form.Check_Channel[c]->isVisible()) << c;

  QTabBar* bar = form.Tabs->tabBar();
  QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(0).center());
  ASSERT_EQ(form.Tabs->currentIndex(), 0);
  EXPECT_TRUE(Plot()->hasFocus());
  EXPECT_EQ(form.Check_Channel[0]->isVisible(), false);
  ZoomTo(Plot()->view, 10, 20, Plot()->view.low, Plot()->view.high);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Home);
  EXPECT_EQ(Plot()->view.left, 0) << "Home fits the whole run";
}

// The readout of eight channels with a run laid over them no longer sets the window's width, and a
// window kept from a larger screen opens within this one.
TEST(ReviewScreen, TheWindowFitsTheScreenItIsOn) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  saved.Take(
      600, [](int32_t, int c) { return 1000.0 * c + 0.125; },
      [](int32_t n, int c) { return 1000.0 * c + n / 8.0; });
  const std::filesystem::path csv = saved.Save("ALL");
  const QRect room = QApplication::primaryScreen()->availableGeometry();
  {
    Frm_Run_Review form(saved.platform, dialogs);
    EXPECT_LE(form.width(), room.width()) << "the default size fits";
    EXPECT_LE(form.height(), room.height());
    form.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
    ASSERT_TRUE(form.OpenFile(csv));
    ASSERT_TRUE(form.OpenOverlay(csv));
    form.SetOverlayOffset(25);
    RunPlotWidget* plot = form.CurrentPlot();
    plot->view.measure = {100, 400};
    plot->view.selection = SampleSpan{100, 400};
    QTest::mouseMove(plot, QPoint(plot->width() / 2, plot->height() / 2));
    plot->Redraw();
    ASSERT_GT(form.Lab_Cursor->text().size(), 300) << "a readout longer than any screen";
    EXPECT_LE(form.minimumSizeHint().width(), 1024);
    for (const QWidget* child : form.findChildren<QWidget*>()) {
      if (!child->isVisible()) continue;
      EXPECT_LE(child->minimumSizeHint().width(), 1024) << child->metaObject()->className();
    }
    form.resize(room.width() + 900, room.height() + 500);
    form.close();
  }
  Frm_Run_Review again(saved.platform, dialogs);
  EXPECT_LE(again.width(), room.width());
  EXPECT_LE(again.height(), room.height());
  EXPECT_TRUE(room.contains(again.frameGeometry().topLeft()));
}

// The readout of a sample after a pause gives its own local time and the pause; the range over it
// says so.
TEST(ReviewPause, TheReadoutAndTheRangeTellThePause) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  const std::filesystem::path csv = LogPausedRun(saved);
  Frm_Run_Review form(saved.platform, dialogs);
  form.resize(1280, 800);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.OpenFile(csv));
  RunPlotWidget* plot = form.CurrentPlot();
  plot->view.cursor = 178;
  plot->view.selection = SampleSpan{170, 189};
  plot->Redraw();
  const std::string readout = form.Lab_Cursor->text().toStdString();
  EXPECT_NE(readout.find("Sample 178   0:02:58   2026-12-15 09:45:58 (after a pause of 0:13:00)"),
            std::string::npos)
      << readout;
  EXPECT_TRUE(form.Lab_Range->text().contains("logging paused 0:13:00 before 0:02:58"))
      << form.Lab_Range->text().toStdString();
}

// A range over rows that were all cut short is no file to write: it says so, and writes nothing.
TEST_F(ReviewWindowTest, ARangeWithoutARowReadIsNotExported) {
  const std::filesystem::path run = saved.folder.path / "[CH8]2026-12-15 11_00_00.CSV";
  WriteBytes(run,
             "NUM, Time, SV, PV\r\n0,0:00:00,1,1\r\n1,0:00:01,1,x\r\n2,0:00:02,1,y\r\n"
             "3,0:00:03,1,3\r\n");
  ShowWith(run);
  Plot()->view.selection = SampleSpan{1, 2};
  const std::filesystem::path out = saved.folder.path / "part.CSV";
  EXPECT_FALSE(form.ExportRangeCsv(out));
  EXPECT_FALSE(std::filesystem::exists(out));
  EXPECT_FALSE(std::filesystem::exists(EventFilePath(out)));
  ASSERT_EQ(saved.platform.messages.size(), 1u);
  EXPECT_NE(saved.platform.messages[0].find("holds no row that was read"), std::string::npos)
      << saved.platform.messages[0];
  Plot()->view.selection = SampleSpan{2, 3};
  EXPECT_TRUE(form.ExportRangeCsv(out));
}

// An event file from another run beside this one describes none of its channels: nothing is
// drawn, and the status says why instead of naming a scale.
TEST_F(ReviewWindowTest, AnEventFileOfNoneOfTheChannelsIsSaid) {
  const std::filesystem::path run = LogUnitChangeRun(saved);
  const std::filesystem::path foreign = saved.folder.path / "[CH2]2026-12-15 09_30_00.CSV";
  std::filesystem::copy_file(run, foreign);
  std::filesystem::copy_file(EventFilePath(run), EventFilePath(foreign));
  ShowWith(foreign);
  form.Combo_Scale->setCurrentIndex(1);  // % of full scale
  const std::string note = form.Lab_Note->text().toStdString();
  EXPECT_NE(note.find("describes none of its channels (only CH6)"), std::string::npos) << note;
  EXPECT_EQ(note.find("needs every shown channel"), std::string::npos) << note;
}

}  // namespace
