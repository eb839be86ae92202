// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "protocol/qt_serial_port.h"
#include "publish/mqtt_publishing.h"
#include "publish/publish_messages.h"
#include "station/followers.h"
#include "station/station.h"
#include "storage/station_folder.h"
#include "support/qt_broker_process.h"
#include "support/qt_historian_process.h"
#include "support/qt_recording_platform.h"
#include "support/qt_wait_for.h"
#include "support/temp_folder.h"

namespace {

namespace fs = std::filesystem;

// A station on its folder as `kvx-station --folder DIR` runs it, publishing as `settings` say;
// its controller plays no part here.
struct FolderStation {
  FolderStation(const fs::path& dir, PublishSettings settings)
      : folder(*CheckStationFolder(dir.string(), refusal)),
        platform(folder.path),
        port(folder.path),
        station(port, platform) {
    station.StationName = folder.name;
    station.Channels[0].Present = true;
    publishing = StartPublishing(station, settings, OnlineJson(1, "COM1"), refusal,
                                 [this](const std::string& problem) {
                                   std::lock_guard lock(mutex);
                                   problems.push_back(problem);
                                 });
  }
  std::string Status() const { return publishing ? publishing->client->Status() : refusal; }
  // What the client told, from its own thread.
  std::vector<std::string> Problems() {
    std::lock_guard lock(mutex);
    return problems;
  }

  std::string refusal;
  StationFolder folder;
  RecordingPlatform platform;
  QtSerialPort port;
  Station station;
  std::mutex mutex;
  std::vector<std::string> problems;
  std::unique_ptr<Publishing> publishing;
};

std::size_t Count(const std::vector<std::string>& lines, const std::string& text) {
  return std::count_if(lines.begin(), lines.end(), [&](const std::string& line) {
    return line.find(text) != std::string::npos;
  });
}

std::vector<std::string> BrokerLog(const BrokerProcess& broker) {
  std::ifstream in(broker.Folder() + "/broker.log");
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

constexpr const char* kTakenOver = "already connected, closing old connection";

// A broker with a subscriber on every kvx topic, and stations on folders of a temporary folder.
class StationIds : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(broker.Start()) << broker.failure;
    ASSERT_TRUE(subscriber.Start(broker));
    settings.BROKER_URL = broker.Url();
    publishing = "Publishing to 127.0.0.1:" + std::to_string(broker.Port());
  }
  void AddStation(const char* dir) {
    fs::create_directories(temp.path / dir);
    stations.push_back(std::make_unique<FolderStation>(temp.path / dir, settings));
    ASSERT_NE(stations.back()->publishing, nullptr) << stations.back()->refusal;
  }

  BrokerProcess broker;
  SubscriberProcess subscriber;
  TempFolder temp;
  PublishSettings settings;
  std::string publishing;
  std::vector<std::unique_ptr<FolderStation>> stations;
};

// Folders of one name in two places, and names alike but for what topics cannot hold, each with a
// Publish.Set naming only the broker: each station publishes under an ID of its own, and the
// broker never closes one's connection for another's.
TEST_F(StationIds, StationsOnFoldersOfOneNamePublishApart) {
  for (const char* dir : {"x/bay2", "y/bay2", "bay#2", "bay+2", "bay\n2"}) {
    ASSERT_NO_FATAL_FAILURE(AddStation(dir));
  }
  ASSERT_TRUE(WaitFor(
      [&] {
        return std::all_of(stations.begin(), stations.end(),
                           [&](const auto& s) { return s->Status() == publishing; });
      },
      10000));

  std::set<std::string> ids;
  for (const auto& s : stations) {
    ids.insert(s->publishing->station_id);
    TellReport(s->station, true);
  }
  EXPECT_EQ(ids.size(), stations.size()) << ::testing::PrintToString(ids);
  for (const auto& s : stations) {
    const std::string topic = StateTopic(s->publishing->station_id, 0) + " ";
    EXPECT_TRUE(WaitFor([&] { return Count(subscriber.Lines(), topic) == 1; }, 5000)) << topic;
  }
  EXPECT_EQ(Count(BrokerLog(broker), kTakenOver), 0u);
  for (const auto& s : stations) EXPECT_EQ(s->Status(), publishing);

  // The same folder gives the same ID at the next start.
  const std::string first = stations[0]->publishing->station_id;
  stations[0].reset();
  FolderStation again(temp.path / "x/bay2", settings);
  ASSERT_NE(again.publishing, nullptr);
  EXPECT_EQ(again.publishing->station_id, first);
}

// Two stations whose Publish.Set names one STATION_ID: the broker closes each one's connection for
// the other's. The one taken over again and again says so and stops, rather than "Publishing"
// while their messages interleave on one topic; the other keeps the ID undisturbed.
TEST_F(StationIds, AConnectionTakenOverIsShownAsAFaultAndLeftToTheOther) {
  settings.STATION_ID = "shared-bay";
  for (const char* dir : {"x/bay", "y/bay"}) ASSERT_NO_FATAL_FAILURE(AddStation(dir));
  const auto stopped = [](const FolderStation& s) {
    return s.Status().starts_with("Publishing stopped at ");
  };
  ASSERT_TRUE(WaitFor(
      [&] {
        return (stopped(*stations[0]) && stations[1]->Status() == publishing) ||
               (stopped(*stations[1]) && stations[0]->Status() == publishing);
      },
      30000))
      << stations[0]->Status() << "\n"
      << stations[1]->Status();
  FolderStation& loser = stopped(*stations[0]) ? *stations[0] : *stations[1];
  FolderStation& keeper = stopped(*stations[0]) ? *stations[1] : *stations[0];
  EXPECT_NE(loser.Status().find("another client"), std::string::npos) << loser.Status();
  EXPECT_NE(loser.Status().find("STATION_ID"), std::string::npos) << loser.Status();

  // From now on only the keeper is heard, and nobody takes its connection.
  const std::size_t takeovers = Count(BrokerLog(broker), kTakenOver);
  EXPECT_GE(takeovers, 3u);
  keeper.station.Channels[0].SV = 11;
  loser.station.Channels[0].SV = 22;
  for (int n = 0; n < 5; ++n) {
    TellReport(keeper.station, true);
    TellReport(loser.station, true);
  }
  ASSERT_TRUE(WaitFor([&] { return Count(subscriber.Lines(), "\"sv\":11,") == 5; }, 5000));
  EXPECT_EQ(Count(subscriber.Lines(), "\"sv\":22,"), 0u);
  EXPECT_EQ(Count(BrokerLog(broker), kTakenOver), takeovers);
  EXPECT_EQ(keeper.Status(), publishing);
  EXPECT_TRUE(stopped(loser));
  // What the stopped one could not send is told as unsent.
  EXPECT_GE(loser.publishing->client->Finish(std::chrono::milliseconds(0)), 5u);
}

// A broker restarted by hand (SIGTERM: it saves what it retains) or crashing (SIGKILL: it saves
// nothing), four times, each moments after the station got its connection back; and the same with
// a retained online status of another session left on the station's topic before it starts, as an
// earlier process of the station that went while the broker was down leaves it, once in the
// broker's save as well, so that every crash brings it back. Closes soon after connecting, and a
// stale status, are no second station: publishing goes on through every restart, nothing tells of
// another client, and readings keep arriving.
TEST_F(StationIds, ABrokerRestartedAgainAndAgainNeverStopsPublishing) {
  const struct {
    const char* id;
    bool killed;
    bool stale;
    bool saved;  // the stale status in the broker's save
  } kCases[] = {
      {"restarted", false, false, false},         {"crashing", true, false, false},
      {"restarted-stale", false, true, false},    {"crashing-stale", true, true, false},
      {"crashing-saved-stale", true, true, true},
  };
  int sv = 30;
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.id);
    settings.STATION_ID = c.id;
    if (c.stale) {
      ASSERT_TRUE(PublishAll(broker,
                             {{StatusTopic(c.id), R"({"state":"online","model":"KVX-1000",)"
                                                  R"("port":"COM1","version":"3.1.1",)"
                                                  R"("session":"00c0ffee00c0ffee"})"}},
                             true));
    }
    if (c.saved) {
      ASSERT_TRUE(broker.Restart()) << broker.failure;
    }
    fs::create_directories(temp.path / c.id);
    FolderStation station(temp.path / c.id, settings);
    ASSERT_NE(station.publishing, nullptr) << station.refusal;
    const auto publishes_and_is_heard = [&] {
      if (!WaitFor([&] { return station.Status() == publishing; }, 20000)) return false;
      station.station.Channels[0].SV = ++sv;
      TellReport(station.station, true);
      const std::string heard = "\"sv\":" + std::to_string(sv) + ",";
      return WaitFor([&] { return Count(subscriber.Lines(), heard) == 1; }, 10000);
    };
    ASSERT_TRUE(publishes_and_is_heard()) << station.Status();
    for (int restart = 0; restart < 4; ++restart) {
      ASSERT_TRUE(WaitFor([&] { return station.Status() == publishing; }, 20000))
          << restart << ": " << station.Status();
      ASSERT_TRUE(c.killed ? broker.RestartKilled() : broker.Restart()) << broker.failure;
      EXPECT_FALSE(station.Status().starts_with("Publishing stopped")) << station.Status();
    }
    EXPECT_TRUE(publishes_and_is_heard()) << station.Status();
    EXPECT_EQ(station.Status(), publishing);
    for (const std::string& problem : station.Problems()) {
      EXPECT_EQ(problem.find("another client"), std::string::npos) << problem;
    }
  }
}

}  // namespace
