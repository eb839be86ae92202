// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDate>
#include <QProcess>
#include <QSysInfo>
#include <algorithm>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/port_locks.h"
#include "support/qt_broker_process.h"
#include "support/qt_driver_report.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"
#include "support/temp_folder.h"

// Two controllers on one PC: two real stations, each started with --folder on a folder of its own
// with its own simulator, operated by the preloaded driver side by side.
namespace {

namespace fs = std::filesystem;

std::set<std::string> Names(const fs::path& folder) {
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) {
    names.insert(entry.path().filename().string());
  }
  return names;
}

class StationFoldersTest : public ::testing::Test {
 protected:
  void SetUp() override {
#ifndef KVX_SOAK_DRIVER
    GTEST_SKIP() << "the driver is not built";
#endif
  }

  void TearDown() override {
    for (QProcess& station : stations) {
      const qint64 pid = station.processId();
      station.kill();
      station.waitForFinished(5000);
      RemovePortLocksOf(pid);
    }
  }

  // A station started in `root` with `arguments`, its driver's report at `report`.
  void Start(QProcess& station, const QStringList& arguments, const fs::path& report) {
#ifdef KVX_SOAK_DRIVER
    station.setProcessEnvironment(DriverEnvironment(report));
    station.setWorkingDirectory(Text(root.path));
    station.setProcessChannelMode(QProcess::MergedChannels);
    station.start(Text(fs::path(KVX_BUILD_DIR) / "src/kvx-station"), arguments);
    ASSERT_TRUE(station.waitForStarted(5000));
#endif
  }

  // A station's folder with its controller on port 1 and its settings for that model.
  fs::path Bay(const std::string& name, const SimProcess& sim, int model) {
    const fs::path folder = root.path / name;
    fs::create_directory(folder);
    fs::create_symlink(fs::canonical(sim.Folder() / "COM1"), folder / "COM1");
    WriteBytes(folder / "MainSetting.Set", "[SETTING VALUE]\r\nMODEL_NO=" + std::to_string(model) +
                                               "\r\nCOM_PORT=1\r\nCOM_BAUD_RATE=9600\r\n");
    return folder;
  }

  TempFolder root;
  TempFolder reports;
  QProcess stations[2];
};

TEST_F(StationFoldersTest, TwoStationsPollTheirOwnControllersWithTheirOwnFiles) {
  SimProcess sims[2];
  ASSERT_TRUE(sims[0].Start(1, 1)) << sims[0].failure;
  ASSERT_TRUE(sims[1].Start(0, 1)) << sims[1].failure;
  const fs::path bays[] = {Bay("bay1", sims[0], 1), Bay("bay2", sims[1], 0)};
  // Both publish to one broker with no STATION_ID of their own.
  BrokerProcess broker;
  SubscriberProcess subscriber;
  ASSERT_TRUE(broker.Start()) << broker.failure;
  ASSERT_TRUE(subscriber.Start(broker, "kvx/+/status"));
  for (const fs::path& bay : bays)
    WriteBytes(bay / "Publish.Set", "BROKER_URL=" + broker.Url() + "\r\n");
  const fs::path logs[] = {reports.path / "bay1.log", reports.path / "bay2.log"};
  const std::set<std::string> root_before = Names(root.path);

  // One by its whole path, one relative to the folder it is started in.
  Start(stations[0], {"--folder", Text(bays[0])}, logs[0]);
  Start(stations[1], {"--folder=bay2"}, logs[1]);
  for (int i = 0; i < 2; ++i) {
    ASSERT_TRUE(WaitFor([&] { return !Events(logs[i], "logging-start").empty(); }, 60000))
        << ReadBytes(logs[i]) << stations[i].readAll().toStdString();
  }

  // Both poll, each its own family on its own line, and go on polling.
  const char* polls[] = {"REQUEST_ALL_DATA", "REQUEST_CH_DATA"};
  for (int i = 0; i < 2; ++i) {
    const std::size_t before = sims[i].LogLinesWith(polls[i]).size();
    EXPECT_GE(sims[i].WaitForLogLines(polls[i], before + 2).size(), before + 2) << polls[i];
    EXPECT_EQ(sims[i].LogLinesWith(polls[1 - i]).size(), 0u) << "a frame of the other station";
  }

  // Every window carries its station's folder.
  EXPECT_EQ(
      Events(logs[0], "titles"),
      std::vector<std::string>{
          "Channel Monitor \u2014 bay1 | KVX-1000 \u2014 bay1 | Single Channel View \u2014 bay1"});
  EXPECT_EQ(
      Events(logs[1], "titles"),
      std::vector<std::string>{
          "Channel Monitor \u2014 bay2 | KVX-200 \u2014 bay2 | Single Channel View \u2014 bay2"});
  for (int i = 0; i < 2; ++i) EXPECT_EQ(Events(logs[i], "box").size(), 0u) << ReadBytes(logs[i]);

  // Each keeps its files in its own folder, and nothing lands where they were started.
  const std::string year = std::to_string(QDate::currentDate().year());
  for (int i = 0; i < 2; ++i) {
    EXPECT_TRUE(fs::exists(bays[i] / "kvx-station.lock")) << bays[i];
    // The journal takes the logged seconds a few at a time.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(bays[i] / "Logging.journal"); }, 15000)) << bays[i];
    EXPECT_TRUE(fs::is_directory(bays[i] / "DATA" / year)) << bays[i];
    const std::string settings = ReadBytes(bays[i] / "MainSetting.Set");
    EXPECT_EQ(settings.rfind(
                  "[SETTING VALUE]\r\nMODEL_NO=" + std::to_string(1 - i) + "\r\nCOM_PORT=1\r\n", 0),
              0u)
        << settings;
  }
  EXPECT_EQ(Names(root.path), root_before);

  // Each under its own id: the host name, its folder's name and eight hex digits of its path.
  const std::string host = QSysInfo::machineHostName().toStdString();
  const auto online = [](const std::string& line, const std::string& prefix) {
    constexpr std::string_view kStatus = "/status {\"state\":\"online\"";
    const std::size_t hash = prefix.size();
    return line.starts_with(prefix) && line.size() > hash + 8 &&
           line.find_first_not_of("0123456789abcdef", hash) == hash + 8 &&
           std::string_view(line).substr(hash + 8).starts_with(kStatus);
  };
  for (const char* bay : {"bay1", "bay2"}) {
    const std::string prefix = "kvx/" + host + "-" + bay + "-";
    EXPECT_TRUE(WaitFor(
        [&] {
          const std::vector<std::string> lines = subscriber.Lines();
          return std::any_of(lines.begin(), lines.end(),
                             [&](const std::string& line) { return online(line, prefix); });
        },
        10000))
        << prefix;
  }

  // A third station on bay1, reached through a link, is the first one's folder and is refused.
  fs::create_directory_symlink(bays[0], root.path / "bay1-link");
  QProcess third;
  Start(third, {"--folder", "bay1-link"}, reports.path / "third.log");
  ASSERT_TRUE(third.waitForFinished(30000)) << ReadBytes(reports.path / "third.log");
  EXPECT_EQ(third.exitCode(), 1);
  const std::vector<std::string> refused = Events(reports.path / "third.log", "box");
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].rfind("Another KVX station is using " + bays[0].string(), 0), 0u)
      << refused[0];
}

// A --folder that names no folder ends the station with its reason before it touches anything.
TEST_F(StationFoldersTest, AFolderThatIsNotThereOrNoFolderIsRefused) {
  WriteBytes(root.path / "notes.txt", "bay 3 arrives in May\n");
  const struct {
    QStringList arguments;
    std::string says;
  } cases[] = {
      {{"--folder", "bay3"},
       "kvx-station --folder: the folder bay3 does not exist; make it first (mkdir -p bay3) if a "
       "new station belongs there"},
      {{"--folder", "notes.txt"}, "kvx-station --folder: notes.txt is not a folder"},
      {{"--folder"}, "kvx-station --folder: --folder needs the folder of the station"},
      {{"--folder", ".", "--folder=bay3"},
       "kvx-station --folder: --folder is given twice; one station runs one folder"},
  };
  const std::set<std::string> before = Names(root.path);
  for (const auto& c : cases) {
    QProcess station;
    const fs::path report = reports.path / "refused.log";
    fs::remove(report);
    Start(station, c.arguments, report);
    ASSERT_TRUE(station.waitForFinished(30000)) << c.says;
    EXPECT_EQ(station.exitCode(), 2) << c.says;
    EXPECT_EQ(Events(report, "box"), std::vector<std::string>{c.says});
    EXPECT_EQ(Names(root.path), before) << c.says;
  }
}

}  // namespace
