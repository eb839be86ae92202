// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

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

  void TearDown() override {
    station.kill();
    station.waitForFinished(5000);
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
  station.kill();
  station.waitForFinished(5000);

  const std::vector<std::string> boxes = Events(second, "box");
  ASSERT_EQ(boxes.size(), 1u) << ReadBytes(second);
  EXPECT_EQ(boxes[0].rfind("Logging data of an earlier run that was never saved has been "
                           "recovered to | ",
                           0),
            0u)
      << boxes[0];
  const fs::path recovered = boxes[0].substr(boxes[0].find(" | ") + 3);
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
