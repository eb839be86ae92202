// SPDX-License-Identifier: MIT
// The review window as a desktop tool: menus and their shortcuts by real key events, what it keeps
// between runs, files dropped on it, printing.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QImage>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScreen>
#include <QTabWidget>
#include <QTest>
#include <QUrl>

#include "review/frm_run_review.h"
#include "review/qt_review_fakes.h"
#include "review/saved_run.h"

namespace {

// Drives the review window as a user would, with key presses, menu actions and drop events, and
// checks the tabs, the plot and the files that result. The fixture saves a real run to a temporary
// folder, and fake dialogs stand in for the file and print dialogs: a test sets their answer
// first, sends the key, then reads which folder or name the window proposed. Settings outlive a
// single window within a test, which is how one window can hand its state to the next.
QString Q(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

struct ReviewHabitsTest : ::testing::Test {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  std::filesystem::path csv;

  // Gives 120 samples with SV fixed at 50 and PV climbing from 0 to 59 twice, saved as the file
  // the tests open.
  void SetUp() override {
    saved.Take(
        120, [](int32_t, int) { return 50.0; }, [](int32_t n, int) { return n % 60 * 1.0; });
    csv = saved.Save("CH3");
  }

  static void Show(Frm_Run_Review& form) {
    form.show();
    form.activateWindow();
    // Shortcuts reach a window only while it is active, so key presses must wait for this.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&form));
  }
};

TEST_F(ReviewHabitsTest, TheMenusHoldTheCommandsWithTheirStandardShortcuts) {
  Frm_Run_Review form(saved.platform, dialogs);
  QStringList titles;
  for (QAction* menu : form.Menu_Bar->actions()) titles << menu->text();
  EXPECT_EQ(titles, (QStringList{"&File", "&View", "&Help"}));
  const std::pair<QAction*, QKeySequence> shortcuts[] = {
      {form.Act_Open, QKeySequence("Ctrl+O")},   {form.Act_Close, QKeySequence("Ctrl+W")},
      {form.Act_Export, QKeySequence("Ctrl+S")}, {form.Act_Print, QKeySequence("Ctrl+P")},
      {form.Act_Quit, QKeySequence("Ctrl+Q")},   {form.Act_Reload, QKeySequence("F5")},
      {form.Act_Escape, QKeySequence("Esc")},
  };
  for (const auto& [action, keys] : shortcuts) {
    EXPECT_EQ(action->shortcut(), keys) << action->text().toStdString();
  }
}

// Each key pressed on the window does its menu's command; the dialogs start in the run's folder
// and suggest a name from it.
TEST_F(ReviewHabitsTest, ShortcutKeysOpenSavePrintReloadCloseAndQuit) {
  Frm_Run_Review form(saved.platform, dialogs);
  Show(form);
  dialogs.open = {Q(csv)};
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  ASSERT_EQ(form.Tabs->count(), 1);
  EXPECT_EQ(dialogs.folders.back(), Q(saved.folder.path / "DATA" / "2026"))
      << "nothing open: the station's folder of the year";

  const std::filesystem::path png = saved.folder.path / "view.png";
  dialogs.save = Q(png);
  QTest::keyClick(&form, Qt::Key_S, Qt::ControlModifier);
  EXPECT_EQ(dialogs.suggested.back(), Q(csv.parent_path()) + "/[CH3]2026-12-15 09_30_00.png");
  // QImage stays null when a file is missing or can't be decoded, so this shows that a readable
  // picture was written.
  EXPECT_FALSE(QImage(Q(png)).isNull());

  const std::filesystem::path pdf = saved.folder.path / "print.pdf";
  // Takes the place of the print dialog: it points the printer at a PDF file and returns true, as
  // if the user had accepted.
  dialogs.print = [&](QPrinter& printer) {
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(Q(pdf));
    return true;
  };
  QTest::keyClick(&form, Qt::Key_P, Qt::ControlModifier);
  EXPECT_EQ(ReadBytes(pdf).substr(0, 5), "%PDF-");

  // The file has grown since it was opened: F5 reads it again, the view stays where it was.
  saved.Take(
      30, [](int32_t, int) { return 50.0; }, [](int32_t, int) { return 7.0; });
  saved.Save("CH3");
  RunPlotWidget* plot = form.CurrentPlot();
  // The zoom is set before the reload so that a view fitted anew to all 150 samples would show up
  // as a left edge other than 10.
  ZoomTo(plot->view, 10, 20, 0, 60);
  plot->view.selection = SampleSpan{12, 14};
  QTest::keyClick(&form, Qt::Key_F5);
  EXPECT_EQ(plot->run.Samples(), 150u);
  // The old pattern would give 149 % 60 = 29 here, so 7 can only come from the rows added since.
  EXPECT_EQ(plot->run.pv[0][149], 7);
  EXPECT_NEAR(plot->view.left, 10, 1e-9);

  QTest::keyClick(&form, Qt::Key_Escape);
  EXPECT_FALSE(plot->view.selection);

  dialogs.open = {Q(csv)};
  QTest::keyClick(&form, Qt::Key_O, Qt::ControlModifier);
  EXPECT_EQ(dialogs.folders.back(), Q(csv.parent_path())) << "a run open: its folder";
  // Opening a file that is already open adds another tab, so closing one below still leaves one.
  ASSERT_EQ(form.Tabs->count(), 2);
  QTest::keyClick(&form, Qt::Key_W, Qt::ControlModifier);
  EXPECT_EQ(form.Tabs->count(), 1);
  QTest::keyClick(&form, Qt::Key_Q, Qt::ControlModifier);
  EXPECT_FALSE(form.isVisible());
}

// A second window starts where the first was closed: its size, its time axis and SV choice, the
// recent files and the folder of the last one opened.
TEST_F(ReviewHabitsTest, TheWindowTheViewAndTheRecentFilesAreKeptBetweenRuns) {
  // The copy has the same file name in another folder, so the recent list must tell the two apart
  // by their full paths.
  TempFolder elsewhere;
  const std::filesystem::path other = elsewhere.path / csv.filename();
  std::filesystem::copy_file(csv, other);
  // A size the screen holds: a larger one opens within the screen.
  const QSize kept = QApplication::primaryScreen()->availableGeometry().size() - QSize(0, 60);
  {
    // The inner scope closes and destroys this window before the second is built, so whatever the
    // second shows was read back from the stored settings.
    Frm_Run_Review form(saved.platform, dialogs);
    Show(form);
    form.resize(kept);
    form.Combo_Axis->setCurrentIndex(2);
    form.Check_SV->setChecked(false);
    form.Combo_Scale->setCurrentIndex(1);
    form.Combo_Theme->setCurrentIndex(1);
    ASSERT_TRUE(form.OpenFile(csv));
    ASSERT_TRUE(form.OpenFile(other));
    form.close();
  }
  Frm_Run_Review form(saved.platform, dialogs);
  EXPECT_EQ(form.size(), kept);
  EXPECT_EQ(form.Combo_Axis->currentIndex(), 2);
  EXPECT_FALSE(form.Check_SV->isChecked());
  EXPECT_EQ(form.Combo_Scale->currentIndex(), 1);
  EXPECT_EQ(form.Combo_Theme->currentIndex(), 1);
  QStringList recent;
  for (QAction* a : form.Menu_Recent->actions()) recent << a->text();
  EXPECT_EQ(recent, (QStringList{Q(other), Q(csv)})) << "the newest first";
  // An empty answer is a cancelled dialog: nothing opens, yet the folder it was to start in is
  // still recorded.
  dialogs.open = {};
  form.BT_Open_Click();
  EXPECT_EQ(dialogs.folders.back(), Q(elsewhere.path));
  // Entry 1 is the older file, the one in the run's own folder.
  form.Menu_Recent->actions()[1]->trigger();
  // A single tab also shows that the first window's two tabs are not opened again.
  ASSERT_EQ(form.Tabs->count(), 1);
  EXPECT_EQ(form.CurrentPlot()->run.path, csv);
  // The restored choices must reach the plot of a newly opened file, not just the boxes: scale
  // index 1 is Percent, theme index 1 is Light and axis index 2 is LocalTime.
  EXPECT_EQ(form.CurrentPlot()->view.scale, ValueScale::Percent);
  EXPECT_EQ(form.CurrentPlot()->view.theme, Theme::Light);
  EXPECT_EQ(form.CurrentPlot()->view.axis, TimeAxis::LocalTime);
}

TEST_F(ReviewHabitsTest, FilesDroppedOnTheWindowOpenAsTabs) {
  Frm_Run_Review form(saved.platform, dialogs);
  Show(form);
  // A new start stamp gives the second run a file name of its own.
  saved.station.Logging.StartStamp = "2026-12-16 08_00_00";
  const std::filesystem::path second = saved.Save("ALL");
  QMimeData data;
  data.setUrls({QUrl::fromLocalFile(Q(csv)), QUrl::fromLocalFile(Q(second))});
  const QPoint at(400, 300);
  QDragEnterEvent enter(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &enter);
  // Qt delivers a real drop only after the drag was accepted on entering, so the window has to
  // accept this event as well as handle the drop.
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
  QApplication::sendEvent(&form, &drop);
  ASSERT_EQ(form.Tabs->count(), 2);
  // Tabs follow the order of the dropped URLs.
  EXPECT_EQ(form.Tabs->tabText(0), "[CH3]2026-12-15 09_30_00.CSV");
  EXPECT_EQ(form.Tabs->tabText(1), "[ALL]2026-12-16 08_00_00.CSV");
}

}  // namespace
