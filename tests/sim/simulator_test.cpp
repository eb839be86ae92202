// SPDX-License-Identifier: MIT
#include "simulator.h"

#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <thread>

#include "hex_bytes.h"

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// The station's end of the line: the linked device opened raw, as a serial adapter would.
struct LineEnd {
  int fd = -1;

  explicit LineEnd(const fs::path& device) {
    fd = ::open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
    if (fd < 0) return;
    // In a terminal's default mode the closing 03 of a frame would be taken as Ctrl-C, and input
    // could be held until a newline or echoed back. Raw mode passes each byte through unchanged.
    termios raw{};
    ::tcgetattr(fd, &raw);
    ::cfmakeraw(&raw);
    ::tcsetattr(fd, TCSANOW, &raw);
  }
  ~LineEnd() {
    if (fd >= 0) ::close(fd);
  }

  void Write(const char* hex) const {
    const Bytes frame = HexBytes(hex);
    // A failed ASSERT returns from this function only; the calling test carries on. The device is
    // non-blocking, so a short write is possible and counts as a failure.
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), ssize_t(frame.size()));
  }
  // Whatever arrives within `wait`; stops early once `want` bytes are in.
  Bytes Read(std::chrono::milliseconds wait, size_t want = SIZE_MAX) const {
    Bytes bytes;
    const auto until = std::chrono::steady_clock::now() + wait;
    // `want` is checked between reads, not within one, so the result can be longer than `want`. A
    // size check after the call therefore also catches surplus bytes that came in the same chunk.
    while (bytes.size() < want && std::chrono::steady_clock::now() < until) {
      pollfd p{fd, POLLIN, 0};
      // Short 5 ms polls bring the loop back to its deadline even when the line stays silent.
      if (::poll(&p, 1, 5) <= 0) continue;
      uint8_t buffer[512];
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      // A hung-up line keeps poll returning at once, so leaving here avoids spinning until the
      // deadline.
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }
};

class SimulatorLine : public ::testing::Test {
 protected:
  void Start(
      int model, const std::function<void(SimOptions&)>& adjust = [](SimOptions&) {}) {
    SimOptions options;
    options.model = model;
    // Runs before the folder and port are set below, so a test can change other options but not
    // these two.
    adjust(options);
    char pattern[] = "/tmp/kvx-sim-test-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    folder = pattern;
    options.folder = folder;
    options.port = 4;
    sim = std::make_unique<Simulator>(options);
    // Set before the thread starts, because the simulator's thread calls it while a test may be
    // reading through Log(); the mutex covers both sides.
    sim->log = [this](const std::string& line) {
      std::lock_guard<std::mutex> lock(log_mutex);
      log += line + "\n";
    };
    // Opened on the test's thread, before the loop starts, because tests look for the link as soon
    // as Start returns.
    OpenSimulator(*sim);
    thread = std::thread([this] { RunSimulator(*sim); });
  }
  void TearDown() override {
    if (sim) {
      // The order matters: the thread uses `sim` and `log`, so it has to end before they are
      // destroyed, and the link is checked only once the loop has returned.
      sim->stop = true;
      thread.join();
      // symlink_status looks at the link itself. Plain exists() follows it and would also be false
      // for a leftover link whose device is gone.
      EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
    }
    fs::remove_all(folder);
  }
  fs::path Link() const { return folder / "COM4"; }
  std::string Log() {
    std::lock_guard<std::mutex> lock(log_mutex);
    return log;
  }

  fs::path folder;
  std::unique_ptr<Simulator> sim;
  std::thread thread;
  std::mutex log_mutex;
  std::string log;
};

TEST_F(SimulatorLine, Kvx1000AnswersTheDataRequestWithTheFullReport) {
  Start(1);
  ASSERT_TRUE(fs::is_symlink(Link()));
  EXPECT_EQ(fs::read_symlink(Link()), sim->pty.slave_path);
  LineEnd line(Link());
  line.Write("02 00 4D 4D 03");
  const Bytes report = line.Read(1000ms, 179);
  ASSERT_EQ(report.size(), 179u);
  EXPECT_EQ(Bytes(report.begin(), report.begin() + 3), HexBytes("02 00 55"));
  EXPECT_EQ(report[3 + 22 * 3], 0x0B);
  EXPECT_NE(Log().find("02 00 4D 4D 03  REQUEST_ALL_DATA  accepted"), std::string::npos) << Log();
}

TEST_F(SimulatorLine, Kvx200AnswersOnlyThePresentChannels) {
  // Indexes count from 0, so these are channels 1, 3 and 8, asked for with the digits 31, 33 and
  // 38.
  Start(0, [](SimOptions& o) { o.channels = std::vector<int>{0, 2, 7}; });
  LineEnd line(Link());
  for (const char* request :
       {"02 31 52 30 14 C7 03", "02 32 52 30 14 C8 03", "02 33 52 30 14 C9 03",
        "02 34 52 30 14 CA 03", "02 35 52 30 14 CB 03", "02 36 52 30 14 CC 03",
        "02 37 52 30 14 CD 03", "02 38 52 30 14 CE 03"}) {
    line.Write(request);
    std::this_thread::sleep_for(50ms);
  }
  const Bytes records = line.Read(300ms);
  // An absent channel sends nothing at all, so the three 27-byte records follow each other without
  // gaps, in the order of the requests.
  ASSERT_EQ(records.size(), 3 * 27u);
  EXPECT_EQ(records[1], 0x31);
  EXPECT_EQ(records[27 + 1], 0x33);
  EXPECT_EQ(records[54 + 1], 0x38);
  EXPECT_NE(Log().find("REQUEST_CH_DATA CH2  ignored: channel 2 absent"), std::string::npos)
      << Log();
}

TEST_F(SimulatorLine, CommandsChangeTheNextReport) {
  Start(1);
  LineEnd line(Link());
  // The channel byte counts from 0, and 01 2C is 300. The check byte is the XOR of the bytes after
  // 02: 02 ^ A0 ^ 01 ^ 2C = 8F. The KVX200 requests above use a plain sum instead.
  line.Write("02 02 A0 01 2C 8F 03");  // channel 3: SV 300
  line.Write("02 02 F0 01 F3 03");     // flow on
  std::this_thread::sleep_for(100ms);
  line.Write("02 00 4D 4D 03");
  const Bytes report = line.Read(1000ms, 179);
  ASSERT_EQ(report.size(), 179u);
  const auto block = report.begin() + 3 + 22 * 2;
  EXPECT_EQ(block[0], 0x01);
  EXPECT_EQ(Bytes(block + 8, block + 12), HexBytes("00 00 01 2C"));
}

TEST_F(SimulatorLine, AnUnfinishedFrameDoesNotHoldBackTheNextRequest) {
  Start(1);
  LineEnd line(Link());
  // 02 00 E0 starts a frame that never ends, and a complete data request follows in the same
  // write. The request must still be answered, although the log reports all eight bytes as one
  // rejected run.
  line.Write("02 00 E0 02 00 4D 4D 03");
  EXPECT_EQ(line.Read(500ms, 179).size(), 179u);
  EXPECT_NE(Log().find("02 00 E0 02 00 4D 4D 03  rejected: unfinished frame, then silence"),
            std::string::npos)
      << Log();
}

TEST_F(SimulatorLine, LateRepliesComeAfterTheReadWindow) {
  Start(1, [](SimOptions& o) { o.faults.late_ms = 600; });
  LineEnd line(Link());
  line.Write("02 00 4D 4D 03");
  // The 400 ms window closes before the 600 ms delay is over; the next read then spans the moment
  // the reply is due.
  EXPECT_TRUE(line.Read(400ms).empty());
  EXPECT_EQ(line.Read(1000ms, 179).size(), 179u);
}

TEST_F(SimulatorLine, PacedRepliesTrickleAtTheBaudRate) {
  Start(1, [](SimOptions& o) { o.pace_baud = 9600; });
  LineEnd line(Link());
  line.Write("02 00 4D 4D 03");
  // 179 bytes take about 186 ms at 9600 baud; the first 60 ms cannot hold them all.
  EXPECT_LT(line.Read(60ms).size(), 179u);
  // By now some 360 ms have passed, well beyond the 186 ms the reply needs, so the rest of it is
  // waiting to be read.
  std::this_thread::sleep_for(300ms);
  EXPECT_GT(line.Read(50ms).size(), 0u);
}

TEST_F(SimulatorLine, NoiseArrivesBetweenPolls) {
  Start(1, [](SimOptions& o) { o.faults.noise_ms = 30; });
  LineEnd line(Link());
  // Nothing was requested, so whatever arrives is noise; 300 ms leaves room for about ten rounds
  // of it.
  EXPECT_FALSE(line.Read(300ms).empty());
}

TEST_F(SimulatorLine, VanishesLikeAPulledCableAndComesBack) {
  Start(1);
  {
    // Opened before the cable is pulled so that the test holds a live handle when the device goes.
    // The braces close it before the line comes back.
    LineEnd line(Link());
    sim->vanish = true;
    std::this_thread::sleep_for(100ms);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
    // The open device reads as hung up: end of file or an error, never data.
    uint8_t byte;
    EXPECT_LE(::read(line.fd, &byte, 1), 0);
  }
  sim->come_back = true;
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(fs::is_symlink(Link()));
  // The old handle belongs to the vanished device, so the link is opened afresh, as a station
  // would have to do.
  LineEnd line(Link());
  line.Write("02 00 4D 4D 03");
  EXPECT_EQ(line.Read(1000ms, 179).size(), 179u);
}

TEST_F(SimulatorLine, VanishesOnItsOwnAfterTheGivenTime) {
  Start(1, [](SimOptions& o) { o.faults.vanish_after_s = 0.2; });
  // Must run within the first 0.2 s, while the link is still there.
  EXPECT_TRUE(fs::is_symlink(Link()));
  std::this_thread::sleep_for(400ms);
  EXPECT_FALSE(fs::exists(fs::symlink_status(Link())));
}

}  // namespace
