// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDate>
#include <QDeadlineTimer>
#include <QProcess>
#include <QTest>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/port_locks.h"
#include "support/qt_driver_report.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"
#include "support/temp_folder.h"

// The real station logging one channel against kvx-sim, killed with SIGKILL as a power cut or a
// crash would end it, then started again: every second it had logged comes back in a recovered
// file, and the operator is told so once.
namespace {

namespace fs = std::filesystem;

// The seconds of the last "Logging Time hh:mm:ss" the driver saw, or -1.
int LastLoggedSecond(const fs::path& report) {
  const std::vector<std::string> progress = Events(report, "progress");
  if (progress.empty()) return -1;
  const std::string& text = progress.back();
  const std::size_t at = text.find_last_of("0123456789");
  if (at == std::string::npos || at < 7) return -1;
  const std::string hms = text.substr(at - 7, 8);
  return std::stoi(hms.substr(0, 2)) * 3600 + std::stoi(hms.substr(3, 2)) * 60 +
         std::stoi(hms.substr(6, 2));
}

class KilledStationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
    // A copy of the station keeps its program folder beside it, where the simulator made COM1.
    fs::copy_file(fs::path(KVX_BUILD_DIR) / "src/kvx-station", station_exe);
    WriteBytes(folder / "MainSetting.Set",
               "[SETTING VALUE]\r\nMODEL_NO=1\r\nCOM_PORT=1\r\nCOM_BAUD_RATE=9600\r\n");
  }

  void TearDown() override { KillForGood(); }

  // The last kill of a test: the lock it leaves is cleared as a restart of the PC would clear it.
  void KillForGood() {
    const qint64 pid = station.processId();
    station.kill();
    station.waitForFinished(5000);
    RemovePortLocksOf(pid);
  }

  void StartStation(const fs::path& report) {
    station.setProcessEnvironment(DriverEnvironment(report));
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(Text(station_exe));
    ASSERT_TRUE(station.waitForStarted(5000));
  }

  SimProcess sim;
  const fs::path folder = sim.Folder();
  const fs::path station_exe = folder / "kvx-station";
  QProcess station;
};

TEST_F(KilledStationTest, EveryLoggedSecondComesBackAtTheNextStartAndIsSaidOnce) {
  const fs::path first = folder / "first.log";
  StartStation(first);
  ASSERT_TRUE(WaitFor([&] { return LastLoggedSecond(first) >= 6; }, 60000))
      << ReadBytes(first) << station.readAll().toStdString();
  const int logged = LastLoggedSecond(first);
  station.kill();
  ASSERT_TRUE(station.waitForFinished(5000));
  ASSERT_TRUE(fs::exists(folder / "Logging.journal"));
  ASSERT_TRUE(fs::exists(folder / "kvx-station.lock")) << "the killed station's lock is left";

  const fs::path second = folder / "second.log";
  StartStation(second);
  // Recovery happens at load, before the port is opened again.
  ASSERT_TRUE(WaitFor([&] { return !Events(second, "port-open").empty(); }, 30000))
      << ReadBytes(second) << station.readAll().toStdString();
  KillForGood();

  const std::vector<std::string> boxes = Events(second, "box");
  ASSERT_EQ(boxes.size(), 1u) << ReadBytes(second);
  EXPECT_EQ(boxes[0].rfind("Logging data of an earlier run that was never saved has been "
                           "recovered to | ",
                           0),
            0u)
      << boxes[0];
  const std::size_t from = boxes[0].find(" | ") + 3;
  const fs::path recovered = boxes[0].substr(from, boxes[0].find(" | ", from) - from);
  EXPECT_EQ(recovered.parent_path(), folder / "DATA" / std::to_string(QDate::currentDate().year()));
  EXPECT_TRUE(recovered.filename().string().ends_with(" recovered.CSV")) << recovered;
  EXPECT_FALSE(fs::exists(folder / "Logging.journal"));

  // One row per second from 0, each at its own second, and at least every second the window showed.
  std::istringstream rows(ReadBytes(recovered));
  std::string row;
  ASSERT_TRUE(std::getline(rows, row));
  int n = 0;
  for (; std::getline(rows, row); ++n) {
    char start[32] = {};
    std::snprintf(start, sizeof start, "%d,%d:%02d:%02d,", n, n / 3600, n / 60 % 60, n % 60);
    EXPECT_EQ(row.rfind(start, 0), 0u) << row;
  }
  EXPECT_GE(n, logged + 1);
  EXPECT_LE(n, logged + 3);
}

// Whether a file in `dir` has a name that ends with `end`.
bool AnyEndsWith(const fs::path& dir, std::string_view end) {
  std::error_code ec;
  for (fs::directory_iterator it(dir, ec), last; !ec && it != last; it.increment(ec)) {
    if (it->path().filename().string().ends_with(end)) return true;
  }
  return false;
}

// Killed at chosen moments while it recovers a week's journal: 3 kills in 40 used to leave a
// temporary file of up to 11 MB for good, and 3 left a recovered file no box ever named. Now,
// whenever the kill comes, the next start loses no sample, leaves no temporary file, and names
// every recovered file in a box with the samples it holds.
TEST_F(KilledStationTest, AKillAtAnyMomentOfARecoveryLosesNothingAndLeavesNothingUntold) {
  constexpr int kWeek = 7 * 86'400;
  const fs::path week = folder / "week";
  {
    std::string journal = "KVX-JOURNAL,ALL,2026-12-15 09_30_00\r\n";
    journal.reserve(kWeek * 90);
    for (int n = 0; n < kWeek; ++n) {
      journal += "S," + std::to_string(n) +
                 ",10,9.5,20,19.75,30,29.5,40,39.25,50,49.5,60,59.75,70," +
                 std::to_string(n % 1000) + ",80,79.5\r\n";
    }
    WriteBytes(week, journal + "E,0,2026-12-15 09:30:00,logging start\r\n");
  }
  const fs::path year = folder / "DATA" / std::to_string(QDate::currentDate().year());
  const fs::path journal = folder / "Logging.journal";
  const struct Moment {
    const char* name;
    std::function<bool()> reached;
  } moments[] = {
      {"writing the recovered file", [&] { return AnyEndsWith(year, ".tmp"); }},
      {"the recovered file written", [&] { return AnyEndsWith(year, " recovered.CSV"); }},
      {"its event file written", [&] { return AnyEndsWith(year, " recovered.LOG"); }},
      {"the notice written", [&] { return fs::exists(folder / "Logging.recovered"); }},
      {"the journal gone", [&] { return !fs::exists(journal); }},
  };
  TempFolder reports;
  int round = 0;
  for (const Moment& moment : moments) {
    SCOPED_TRACE(moment.name);
    fs::remove_all(year);
    fs::create_directories(year);
    for (const auto& entry : fs::directory_iterator(folder)) {
      if (entry.path().filename().string().starts_with("Logging")) fs::remove(entry.path());
    }
    fs::copy_file(week, journal);

    std::vector<std::string> boxes;
    const fs::path killed = reports.path / (std::to_string(++round) + "-killed.log");
    StartStation(killed);
    // Looked at without a pause: the moments are milliseconds apart.
    QDeadlineTimer deadline(30000);
    while (!moment.reached() && !deadline.hasExpired()) {
    }
    station.kill();
    ASSERT_TRUE(station.waitForFinished(5000));
    ASSERT_FALSE(deadline.hasExpired()) << "the moment never came";
    boxes = Events(killed, "box");

    const fs::path next = reports.path / (std::to_string(round) + "-next.log");
    StartStation(next);
    ASSERT_TRUE(WaitFor([&] { return !Events(next, "port-open").empty(); }, 60000))
        << ReadBytes(next) << station.readAll().toStdString();
    KillForGood();
    ASSERT_EQ(station.state(), QProcess::NotRunning);
    for (const std::string& box : Events(next, "box")) boxes.push_back(box);

    bool whole = false;
    for (const fs::path& dir : {folder, year}) {
      for (const auto& entry : fs::directory_iterator(dir)) {
        const std::string name = entry.path().filename().string();
        // The settings file's, of the port open this start was killed after, is the next one's.
        EXPECT_FALSE(name.ends_with(".tmp") && !name.starts_with("MainSetting.Set.")) << name;
        if (!name.ends_with(".CSV") || name.find(" recovered") == std::string::npos) continue;
        const std::string rows = ReadBytes(entry.path());
        const auto samples = std::count(rows.begin(), rows.end(), '\n') - 1;
        const std::string said = entry.path().string() + " | It holds " + std::to_string(samples) +
                                 (samples == 1 ? " sample." : " samples.");
        EXPECT_TRUE(std::any_of(
            boxes.begin(), boxes.end(),
            [&](const std::string& box) { return box.find(said) != std::string::npos; }))
            << said << " is in no box";
        whole = whole || samples == kWeek;
      }
    }
    EXPECT_TRUE(whole) << "the week's samples are in a recovered file";
    EXPECT_FALSE(fs::exists(folder / "Logging.recovered")) << "every notice was shown";
  }
}

// A second station on the same folder used to take over the first one's live journal. Now it ends
// with its message and touches no file; the first is stopped meanwhile so that a byte it wrote
// itself cannot pass for one the second wrote.
TEST_F(KilledStationTest, ASecondStationOnTheFolderEndsWithItsMessageAndTouchesNothing) {
  TempFolder reports;
  StartStation(reports.path / "first.log");
  ASSERT_TRUE(WaitFor([&] { return LastLoggedSecond(reports.path / "first.log") >= 2; }, 60000))
      << ReadBytes(reports.path / "first.log") << station.readAll().toStdString();
  const qint64 first = station.processId();
  ASSERT_EQ(::kill(static_cast<pid_t>(first), SIGSTOP), 0);
  // The signal is only queued: wait until the kernel has it stopped.
  const fs::path stat = "/proc/" + std::to_string(first) + "/stat";
  ASSERT_TRUE(WaitFor(
      [&] {
        const std::string line = ReadBytes(stat);
        const std::size_t paren = line.rfind(')');
        return paren != std::string::npos && line.compare(paren + 2, 1, "T") == 0;
      },
      5000));
  std::vector<std::pair<fs::path, std::string>> files;
  for (const auto& entry : fs::directory_iterator(folder)) {
    if (entry.is_regular_file()) files.emplace_back(entry.path(), ReadBytes(entry.path()));
  }
  ASSERT_TRUE(std::any_of(files.begin(), files.end(),
                          [&](const auto& f) { return f.first == folder / "Logging.journal"; }));

  QProcess second;
  QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
  environment.insert("QT_QPA_PLATFORM", "offscreen");
  environment.insert("LD_PRELOAD", KVX_SOAK_DRIVER);
  environment.insert("KVX_SOAK_REPORT", Text(reports.path / "second.log"));
  second.setProcessEnvironment(environment);
  second.start(Text(station_exe));
  ASSERT_TRUE(second.waitForFinished(30000)) << ReadBytes(reports.path / "second.log");
  EXPECT_EQ(second.exitCode(), 1);
  const std::string message = "Another KVX station is using " + folder.string() + " (process " +
                              std::to_string(first) + ")";
  EXPECT_EQ(Events(reports.path / "second.log", "box"), std::vector<std::string>{message});
  EXPECT_NE(second.readAllStandardError().toStdString().find(message), std::string::npos);
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(folder)) count += entry.is_regular_file();
  EXPECT_EQ(count, files.size());
  for (const auto& [path, bytes] : files) EXPECT_EQ(ReadBytes(path), bytes) << path;
  ::kill(static_cast<pid_t>(first), SIGCONT);

  // The first logs on.
  const int logged = LastLoggedSecond(reports.path / "first.log");
  EXPECT_TRUE(
      WaitFor([&] { return LastLoggedSecond(reports.path / "first.log") > logged; }, 10000));
}

}  // namespace
