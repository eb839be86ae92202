// SPDX-License-Identifier: MIT
// Following a run file as it is written: a real file appended to, cut short and replaced while the
// window's own timer looks at it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QTabWidget>
#include <QTest>
#include <QTimer>
#include <fstream>

#include "review/frm_run_review.h"
#include "review/qt_review_fakes.h"
#include "review/saved_run.h"
#include "storage/qt_station_lock.h"

namespace {

namespace fs = std::filesystem;

// Rows from..to-1 of a single-channel file: PV n, SV 10.
std::string Rows(int from, int to) {
  std::string text;
  for (int n = from; n < to; ++n) {
    text += std::to_string(n) + ",0:00:" + (n < 10 ? "0" : "") + std::to_string(n % 60) + ",10," +
            std::to_string(n) + "\r\n";
  }
  return text;
}

void Append(const fs::path& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary | std::ios::app);
  out << text;
}

std::vector<fs::path> Listing(const fs::path& folder) {
  std::vector<fs::path> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

constexpr int kWaitMs = 3000;

TEST(ReviewFollow, NewRowsShowTheViewKeepsToTheEndAndACutOrReplacedFileIsReadAgain) {
  TempFolder folder;
  ReviewSettings settings;
  TestPlatform platform;
  platform.folder = folder.path;
  FakeReviewDialogs dialogs;
  const fs::path csv = folder.path / "[CH2]2026-12-15 09_30_00.CSV";
  WriteBytes(csv, "NUM, Time, SV, PV\r\n" + Rows(0, 20));
  const std::vector<fs::path> before = Listing(folder.path);

  Frm_Run_Review form(platform, dialogs);
  form.resize(1280, 800);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  ASSERT_TRUE(form.OpenFile(csv));
  RunPlotWidget* plot = form.CurrentPlot();
  form.Act_Follow->trigger();
  ASSERT_TRUE(form.Act_Follow->isChecked());

  // The whole run in view: it stays whole as it grows.
  Append(csv, Rows(20, 30));
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot->run.Samples() == 30; }, kWaitMs));
  EXPECT_EQ(plot->run.pv[0][29], 29);
  EXPECT_EQ(plot->view.left, 0);
  EXPECT_NEAR(SampleAtX(plot->view, PlotAreaOf(plot->view).right), 30, 1e-9);

  // Zoomed in at the newest end: the view moves with it, at the same zoom.
  ZoomTo(plot->view, 20, 30, 0, 40);
  const double per_pixel = plot->view.per_pixel;
  Append(csv, Rows(30, 40));
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot->run.Samples() == 40; }, kWaitMs));
  EXPECT_NEAR(SampleAtX(plot->view, PlotAreaOf(plot->view).right), 40, 1e-9);
  EXPECT_EQ(plot->view.per_pixel, per_pixel);

  // Panned away to the start: the view stays there.
  ZoomTo(plot->view, 0, 20, 0, 40);
  const double right = SampleAtX(plot->view, PlotAreaOf(plot->view).right);
  Append(csv, Rows(40, 45));
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot->run.Samples() == 45; }, kWaitMs));
  EXPECT_NEAR(plot->view.left, 0, 1e-9);
  EXPECT_NEAR(SampleAtX(plot->view, PlotAreaOf(plot->view).right), right, 1e-9);

  // Cut short (a new run under the same name), then replaced through a rename.
  plot->view.measure = {42, 5};
  WriteBytes(csv, "NUM, Time, SV, PV\r\n" + Rows(0, 8));
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot->run.Samples() == 8; }, kWaitMs))
      << plot->run.Samples() << " " << form.Lab_Note->text().toStdString();
  EXPECT_FALSE(plot->view.measure[0]) << "a cursor past the end goes";
  EXPECT_EQ(plot->view.measure[1], 5);
  // Another run under the same name is said, in the tab and the status.
  EXPECT_EQ(form.Tabs->tabText(0).toStdString(), csv.filename().string() + " (replaced)");
  EXPECT_TRUE(form.Lab_Note->text().contains("was replaced by another run at"))
      << form.Lab_Note->text().toStdString();
  const fs::path fresh = folder.path / "fresh.tmp";
  WriteBytes(fresh, "NUM, Time, SV, PV\r\n0,0:00:00,10,77\r\n1,0:00:01,10,78\r\n");
  fs::rename(fresh, csv);
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot->run.Samples() == 2; }, kWaitMs));
  EXPECT_EQ(plot->run.pv[0][1], 78);
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_EQ(Listing(folder.path), before) << "following writes nothing beside the file";

  form.Act_Follow->trigger();
  EXPECT_FALSE(form.Timer_Follow->isActive());
}

// The running station's journal, opened from its program folder while the station holds the
// folder's lock: samples and events show as the station journals them, and the window neither
// takes the lock nor writes anything there.
TEST(ReviewFollow, TheStationsJournalIsFollowedWithoutItsLockAndNothingWrittenBesideIt) {
  SavedRun saved;
  ReviewSettings settings;
  FakeReviewDialogs dialogs;
  StationLock lock = LockProgramFolder(saved.folder.path);
  ASSERT_TRUE(lock.lock) << lock.refusal;
  OpenLoggingRun(saved.station, "CH3");
  saved.Take(
      5, [](int32_t, int c) { return c * 10.0; }, [](int32_t n, int c) { return n + c * 100.0; });
  JournalLoggingRun(saved.station);
  const fs::path journal = JournalPath(saved.station);
  const std::vector<fs::path> before = Listing(saved.folder.path);

  Frm_Run_Review form(saved.platform, dialogs);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));
  dialogs.open = {QString::fromStdString(journal.string())};
  form.BT_Open_Click();
  EXPECT_EQ(dialogs.folders.back(),
            QString::fromStdString((saved.folder.path / "DATA" / "2026").string()));
  RunPlotWidget* plot = form.CurrentPlot();
  ASSERT_NE(plot, nullptr);
  ASSERT_EQ(plot->run.channels, std::vector<int>{2});
  EXPECT_EQ(plot->run.pv[0], (std::vector<double>{200, 201, 202, 203, 204}));
  ASSERT_TRUE(plot->run.start);
  EXPECT_EQ(plot->run.start->second, 0);
  form.SetFollow(true);

  NoteLogEvent(saved.station, "CTRL_SV_SET CH3 20");
  NoteLogEvent(saved.station, "CTRL_FLOW_ON CH3");
  saved.Take(
      3, [](int32_t, int c) { return c * 10.0; }, [](int32_t, int c) { return 7.0 + c; });
  JournalLoggingRun(saved.station);
  ASSERT_TRUE(QTest::qWaitFor([&] { return plot->run.Samples() == 8; }, kWaitMs));
  EXPECT_EQ(plot->run.pv[0][7], 9);
  ASSERT_EQ(plot->events.commands.size(), 2u);
  EXPECT_EQ(plot->events.commands[0].sample, 4) << "noted after the fifth sample";
  EXPECT_NE(plot->events.commands[1].text.find("CTRL_FLOW_ON CH3"), std::string::npos);

  EXPECT_TRUE(saved.platform.messages.empty());
  EXPECT_EQ(Listing(saved.folder.path), before);
  EXPECT_EQ(StationHolding(saved.folder.path), QCoreApplication::applicationPid());
  EXPECT_EQ(form.Tabs->tabText(0).toStdString(), journal.filename().string()) << "it only grew";

  // The run saved and the next one started: the journal is the next run's, and the window says
  // it shows that one now.
  ResetLoggingBuffer(saved.station);
  saved.station.Logging.StartStamp = "2026-12-15 10_00_00";
  OpenLoggingRun(saved.station, "CH3");
  saved.Take(
      2, [](int32_t, int c) { return c * 10.0; }, [](int32_t, int) { return 55.0; });
  JournalLoggingRun(saved.station);
  ASSERT_TRUE(
      QTest::qWaitFor([&] { return plot->run.start && plot->run.start->hour == 10; }, kWaitMs));
  EXPECT_EQ(form.Tabs->tabText(0).toStdString(), journal.filename().string() + " (next run)");
  EXPECT_TRUE(form.Lab_Note->text().contains("holds the next run since"))
      << form.Lab_Note->text().toStdString();
  EXPECT_TRUE(form.Lab_Note->text().contains("(started 2026-12-15 10:00:00)"));
}

}  // namespace
