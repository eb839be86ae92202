// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <thread>

#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "protocol/report_parser.h"
#include "simulator.h"
#include "station/station.h"
#include "support/qt_wait_for.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Goes both to the simulator's options and to SetCommPort, so the two ends meet on the same COM
// link name.
constexpr int kPort = 4;
// The station's read windows after its requests: KVX-1000 and KVX-200.
constexpr auto kReportWindow = 500ms;
// Counted from the last of eight requests sent 50 ms apart, so the first record has about 700 ms
// to arrive.
constexpr auto kRecordsWindow = 300ms;

// The station's port, parsers and tables against the simulator on a real pseudo-terminal.
class SimLink : public ::testing::Test {
 protected:
  // A known Scale of 1 in each channel lets a test tell a value the parser stored from one it
  // never reached.
  void SetUp() override {
    ASSERT_TRUE(folder_.isValid());
    for (auto& channel : station.Channels) channel.Scale = 1;
  }
  // A test that never called Start has no simulator to end. Otherwise the flag must be set before
  // the join, which waits for RunSimulator to return.
  void TearDown() override {
    if (sim) {
      sim->stop = true;
      thread_.join();
    }
  }

  fs::path Folder() const { return folder_.path().toStdString(); }

  // Starts the simulator in a thread and opens the station's port on its link.
  void Start(
      int model, const std::function<void(SimOptions&)>& adjust = [](SimOptions&) {}) {
    // The test's adjustment runs after the defaults are filled in, so it can override any of them,
    // and before the simulator is built from them.
    SimOptions options;
    options.folder = Folder();
    options.port = kPort;
    options.model = model;
    adjust(options);
    sim = std::make_unique<Simulator>(options);
    // Opened on the test's own thread before the loop starts, so the link is set up by the time
    // OpenStationPort runs below.
    OpenSimulator(*sim);
    thread_ = std::thread([this] { RunSimulator(*sim); });
    station.MODEL_NO = int16_t(model);
    OpenStationPort();
  }
  // Kept apart from Start because a port that has closed under the station must be opened again by
  // the test once the device is back.
  void OpenStationPort() {
    port.SetCommPort(kPort);
    port.SetSettings(" 9600,n,8,1");
    port.SetPortOpen(true);
  }

  // One request, the whole window slept through, then one parse of whatever has arrived. A reply
  // that takes longer than the window is not seen by this call.
  void PollAllChannels() {
    REQUEST_ALL_DATA(station);
    std::this_thread::sleep_for(kReportWindow);
    ParseAllChannelReport(station);
  }

  // The order of these members matters: Folder() reads folder_ while port is being built, and
  // station is built from port and platform.
  QTemporaryDir folder_;
  TestPlatform platform;
  QtSerialPort port{Folder()};
  Station station{port, platform};
  std::unique_ptr<Simulator> sim;
  std::thread thread_;
};

// The noise allowance grows with the range: 0.3 for a full scale of 100, 6 for 2000. With the flow
// off PV is expected near 0 whatever SV says, so channel 2 with SV 200 must read within 1.5 of 0.
void ExpectDemoChannel(const ChannelState& ch, int16_t unit, int16_t scale, double full_scale,
                       double sv, bool flow_on) {
  EXPECT_TRUE(ch.Present);
  EXPECT_EQ(ch.UnitCode, unit);
  EXPECT_EQ(ch.Scale, scale);
  EXPECT_DOUBLE_EQ(ch.FullScale, full_scale);
  EXPECT_DOUBLE_EQ(ch.SV, sv);
  EXPECT_EQ(ch.FlowOn, flow_on);
  // PV sits at SV (or 0) give or take the noise.
  EXPECT_NEAR(ch.PV, flow_on ? sv : 0.0, 0.003 * full_scale);
}

TEST_F(SimLink, Kvx1000PollFillsTheChannelTable) {
  Start(1);
  PollAllChannels();
  const ChannelTable& t = station.Channels;
  ExpectDemoChannel(t[0], 0, 10, 100.0, 50.0, true);
  ExpectDemoChannel(t[1], 1, 100, 10.0, 2.5, true);
  ExpectDemoChannel(t[2], 0, 1, 500, 200, false);
  ExpectDemoChannel(t[4], 2, 10, 100.0, 75.5, true);
  ExpectDemoChannel(t[5], 1, 1000, 5.0, 1.25, false);
  ExpectDemoChannel(t[7], 0, 1, 2000, 1500, true);
  EXPECT_FALSE(t[3].Present);
  EXPECT_FALSE(t[6].Present);
  // This reads "1" in the tests with dropped or missing replies too, so it does not show that a
  // report was parsed; the channel checks above do.
  EXPECT_EQ(station.Lab_Debug, "1");
  EXPECT_EQ(station.Label1, "");
}

TEST_F(SimLink, Kvx200PollOfEightRequestsGivesThePresentChannels) {
  // All eight channels are still asked below; only these three may end up Present.
  Start(0, [](SimOptions& o) { o.channels = std::vector<int>{0, 2, 7}; });
  for (int16_t channel = 0; channel < 8; ++channel) {
    REQUEST_CH_DATA(station, channel);
    std::this_thread::sleep_for(50ms);
  }
  std::this_thread::sleep_for(kRecordsWindow);
  // One call takes all the records that have gathered in the port since the first request.
  ParseChannelRecords(station);
  const ChannelTable& t = station.Channels;
  for (int i : {1, 3, 4, 5, 6}) EXPECT_FALSE(t[i].Present) << i;
  ExpectDemoChannel(t[0], 0, 10, 100.0, 50.0, true);
  ExpectDemoChannel(t[2], 0, 1, 500, 200, false);
  ExpectDemoChannel(t[7], 0, 1, 2000, 1500, true);
  EXPECT_EQ(station.Lab_Debug, "0");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SimLink, SetValueChangesTheNextReportAndPvMovesTowardIt) {
  Start(1);
  // No report has been parsed yet, so Scale still holds the 1 from SetUp and has to be set by hand
  // before the set value is sent.
  station.Channels[0].Scale = 10;  // as the last report left it: "80.0" goes out as 800
  CTRL_SV_SET(station, 0, "80.0");
  PollAllChannels();
  // The report answers at once: the new SV is there, PV has only begun to move from 50.0.
  EXPECT_DOUBLE_EQ(station.Channels[0].SV, 80.0);
  EXPECT_NEAR(station.Channels[0].PV, 50.0, 2.0);
  PollAllChannels();
  // Half a second later, about 40 % of the way with a 1 s lag.
  EXPECT_GT(station.Channels[0].PV, 55.0);
  // A 1 s lag covers 1 - e^-0.5, about 39 %, of the 30 units in half a second, which gives about
  // 61.8. PV would need about 1.8 s to reach 75, so a slow machine has room.
  EXPECT_LT(station.Channels[0].PV, 75.0);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(SimLink, ShortReportGivesAnErrorLineAndKeepsTheChannelsBefore) {
  // The whole report is 179 bytes, as LateReplyStaysInThePortForTheNextPoll counts it; 120 of them
  // end inside the block of channel index 5.
  Start(1, [](SimOptions& o) { o.faults.cut_short = 120; });
  PollAllChannels();
  EXPECT_TRUE(station.Channels[4].Present);
  EXPECT_DOUBLE_EQ(station.Channels[4].SV, 75.5);
  EXPECT_TRUE(station.Channels[5].Present);  // flags stored before the cut
  // The demo channel's own scale is 1000, so the 1 from SetUp shows that nothing was stored here.
  EXPECT_EQ(station.Channels[5].Scale, 1);   // the rest of block 5 never came
  // The error line counts channels from 1, so index 5 is CH:6.
  EXPECT_NE(station.Label1.find(" / CH:6 / PG:FullScale\r\n"), std::string::npos) << station.Label1;
}

TEST_F(SimLink, ReportBehindLineNoiseHasAWrongHeaderAndIsDropped) {
  Start(1, [](SimOptions& o) { o.faults.noise_ms = 20; });
  // Gives the noise time to reach the port first, so that the report lands behind it and not at
  // the start of the buffer.
  std::this_thread::sleep_for(100ms);
  PollAllChannels();
  for (const auto& ch : station.Channels) EXPECT_FALSE(ch.Present);
  EXPECT_EQ(station.Lab_Debug, "1");
  EXPECT_EQ(station.Label1, "");
  // More noise may have come in since the parse, so the count need not be 0, but fewer than 101
  // bytes cannot include an unread report of 179.
  EXPECT_LT(port.InBufferCount(), 101);  // the report went with the noise
}

TEST_F(SimLink, LateReplyStaysInThePortForTheNextPoll) {
  // 600 ms is past the 500 ms window, so the poll parses before the reply has come.
  Start(1, [](SimOptions& o) { o.faults.late_ms = 600; });
  PollAllChannels();
  for (const auto& ch : station.Channels) EXPECT_FALSE(ch.Present);
  EXPECT_EQ(station.Lab_Debug, "1");
  std::this_thread::sleep_for(200ms);
  // The 500 ms poll and the 200 ms sleep add up to 700 ms, by when the whole report is in and
  // still unread.
  EXPECT_EQ(port.InBufferCount(), 179);
}

TEST_F(SimLink, DroppedReplyLeavesTheTableAsItWas) {
  Start(1, [](SimOptions& o) { o.faults.drop_every = 1; });
  // Values put in by hand, so that a parse which cleared or rewrote the channel without a reply
  // would show.
  station.Channels[0].Present = true;
  station.Channels[0].SV = 12.5;
  PollAllChannels();
  EXPECT_TRUE(station.Channels[0].Present);
  EXPECT_DOUBLE_EQ(station.Channels[0].SV, 12.5);
  EXPECT_EQ(station.Lab_Debug, "1");
  // An empty port tells a dropped reply from a late one.
  EXPECT_EQ(port.InBufferCount(), 0);
}

TEST_F(SimLink, VanishedDeviceReadsAsAClosedPort) {
  Start(1);
  // The simulator's own thread acts on this flag, hence the pause before the port is looked at.
  sim->vanish = true;
  std::this_thread::sleep_for(100ms);
  EXPECT_FALSE(port.PortOpen());
  REQUEST_ALL_DATA(station);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"[REQUEST_ALL_DATA] Port Closed"});

  sim->come_back = true;
  std::this_thread::sleep_for(100ms);
  OpenStationPort();
  PollAllChannels();
  EXPECT_TRUE(station.Channels[0].Present);
}

// A child started by posix_spawn, killed and reaped whatever the test meets: a simulator left
// running keeps the test's output open and ctest waiting out its timeout.
struct SpawnedChild {
  pid_t pid = 0;
  SpawnedChild() = default;
  // Two copies would both kill and reap the same pid, and the second could hit an unrelated
  // process that had been given the number since.
  SpawnedChild(const SpawnedChild&) = delete;
  SpawnedChild& operator=(const SpawnedChild&) = delete;
  ~SpawnedChild() {
    // A pid of 0 would make kill signal the test's own process group, and -1 every process it may
    // signal.
    if (pid <= 0) return;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
  }
};

// The program itself: device path first, signals, and the link gone on exit.
TEST(SimProgram, RunsAsAChildProcessAndCleansUp) {
  QTemporaryDir temporary;
  const fs::path folder = temporary.path().toStdString();
  int out[2];
  ASSERT_EQ(::pipe(out), 0);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  // argv holds only pointers into these two strings, so they must be named and outlive the spawn
  // call.
  const std::string folder_text = folder.string();
  const std::string log = (folder / "frames.log").string();
  const char* argv[] = {KVX_SIM_EXE, "--folder", folder_text.c_str(), "--port", "6", "--model",
                        "1",         "--log",    log.c_str(),         nullptr};
  SpawnedChild child;
  const int spawned =
      ::posix_spawn(&child.pid, KVX_SIM_EXE, &actions, nullptr, const_cast<char**>(argv), environ);
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  // Takes over the pipe's read end and closes it. With the parent's write end already closed, a
  // child that dies early gives fgets an end of file instead of a wait without end.
  std::unique_ptr<FILE, int (*)(FILE*)> child_out(::fdopen(out[0], "r"), &std::fclose);
  ASSERT_EQ(spawned, 0);
  char line[256] = {};
  ASSERT_NE(std::fgets(line, sizeof line, child_out.get()), nullptr);
  EXPECT_EQ(std::string(line).rfind("/dev/", 0), 0u) << line;
  // fgets keeps the line's newline, so the link's target gets one too before they are compared.
  EXPECT_EQ(fs::read_symlink(folder / "COM6").string() + "\n", line);

  TestPlatform platform;
  QtSerialPort port(folder);
  Station station(port, platform);
  station.MODEL_NO = 1;
  port.SetCommPort(6);
  port.SetSettings(" 9600,n,8,1");
  port.SetPortOpen(true);
  REQUEST_ALL_DATA(station);
  std::this_thread::sleep_for(kReportWindow);
  ParseAllChannelReport(station);
  EXPECT_TRUE(station.Channels[0].Present);

  // Looks at the link itself, so it stays true even when the target is gone.
  const auto link_there = [&] { return fs::is_symlink(folder / "COM6"); };
  ::kill(child.pid, SIGUSR1);
  EXPECT_TRUE(WaitFor([&] { return !port.PortOpen() && !link_there(); }, 5000));
  ::kill(child.pid, SIGUSR2);
  EXPECT_TRUE(WaitFor(link_there, 5000));

  ::kill(child.pid, SIGTERM);
  int status = 0;
  ASSERT_EQ(::waitpid(child.pid, &status, 0), child.pid);
  // Already reaped, so the destructor must not signal this number again.
  child.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // symlink_status does not follow the link; a plain exists would also call a dangling link
  // absent.
  EXPECT_FALSE(fs::exists(fs::symlink_status(folder / "COM6")));
  std::ifstream frames(log);
  const std::string text((std::istreambuf_iterator<char>(frames)), {});
  EXPECT_NE(text.find("02 00 4D 4D 03  REQUEST_ALL_DATA  accepted"), std::string::npos) << text;
  EXPECT_NE(text.find("vanished"), std::string::npos);
}

// An operator's COM3 -> /dev/ttyS0 used to be replaced silently and deleted at exit. Only a link to
// a pseudo-terminal, as kvx-sim leaves behind when it is killed, is taken without being asked.
TEST(SimProgram, TakesOverOnlyItsOwnKindOfLinkUnlessAskedTo) {
  enum class Stands { DeviceLink, File, Folder, StalePtyLink };
  const struct Case {
    const char* what;
    Stands stands;
    bool replace;
    bool starts;
  } cases[] = {
      {"an operator's device link", Stands::DeviceLink, false, false},
      {"a file", Stands::File, false, false},
      {"a folder", Stands::Folder, false, false},
      {"a folder, with --replace", Stands::Folder, true, false},
      {"a stale simulator link", Stands::StalePtyLink, false, true},
      {"an operator's device link, with --replace", Stands::DeviceLink, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    QTemporaryDir temporary;
    const fs::path folder = temporary.path().toStdString();
    const fs::path link = folder / "COM7";
    switch (c.stands) {
      case Stands::DeviceLink:
        fs::create_symlink("/dev/ttyS0", link);
        break;
      case Stands::File:
        std::ofstream(link) << "kept";
        break;
      case Stands::Folder:
        fs::create_directory(link);
        break;
      case Stands::StalePtyLink:
        // A leftover link whose target number the wait loop below can tell from the one the new
        // simulator makes.
        fs::create_symlink("/dev/pts/987654", link);
        break;
    }
    QStringList args{"--folder", temporary.path(), "--port", "7", "--model", "1"};
    if (c.replace) args << "--replace";
    QProcess sim;
    sim.start(KVX_SIM_EXE, args);
    ASSERT_TRUE(sim.waitForStarted(5000));
    if (!c.starts) {
      ASSERT_TRUE(sim.waitForFinished(5000));
      EXPECT_EQ(sim.exitCode(), 2);
      const std::string err = sim.readAllStandardError().toStdString();
      EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
      EXPECT_NE(err.find("COM7"), std::string::npos) << err;
      // For both folder cases it is enough that the path is still a directory.
      const bool untouched = c.stands == Stands::DeviceLink ? fs::read_symlink(link) == "/dev/ttyS0"
                             : c.stands == Stands::File     ? ReadBytes(link) == "kept"
                                                            : fs::is_directory(link);
      EXPECT_TRUE(untouched);
      continue;
    }
    // The stale link already starts with /dev/pts/, so the loop also waits for its old target to
    // be replaced. The operator's link fails the prefix test until it is taken over.
    const QDeadlineTimer deadline(5000);
    while (!fs::read_symlink(link).string().starts_with("/dev/pts/") ||
           fs::read_symlink(link) == "/dev/pts/987654") {
      ASSERT_FALSE(deadline.hasExpired()) << fs::read_symlink(link);
      QThread::msleep(20);
    }
    // Sends SIGTERM, which the simulator must answer with exit code 0 and by removing its link.
    sim.terminate();
    ASSERT_TRUE(sim.waitForFinished(5000));
    EXPECT_EQ(sim.exitCode(), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(link)));
  }
}

}  // namespace
