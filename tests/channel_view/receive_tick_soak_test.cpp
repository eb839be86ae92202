// SPDX-License-Identifier: MIT
// A day of logging in the single channel view, one receive tick per second on the fake clock: what
// must not grow with the log does not.
#include <gtest/gtest.h>

#include <unistd.h>
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <system_error>

#include "channel_view/channel_graph.h"
#include "channel_view/control_panel.h"
#include "channel_view/logging_table.h"
#include "channel_view/receive_tick.h"
#include "channel_view/sequence_runner.h"
#include "polling/poll_cycle.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "trend/trend_drawing.h"
#include "ui_layout/canvas.h"
#include "ui_layout/channel_view_layout.h"

namespace {

namespace fs = std::filesystem;

constexpr int32_t kDay = 86'400;
constexpr int32_t kHour = 3'600;
// SV and PV of eight channels.
constexpr std::size_t kBytesPerSample = 2 * sizeof(LogSample);
// The room a buffer may hold beyond a fifth more than its samples: its first growth.
constexpr std::size_t kSmallBufferBytes = 64 * kBytesPerSample;

// The journal is written and synced at every tick. On a disk a day of syncs takes minutes, so the
// program folder lies in a memory file system where there is one; the files are as real.
struct ProgramFolder {
  ProgramFolder() {
    const fs::path memory = "/dev/shm";
    std::error_code ec;
    if (!fs::is_directory(memory, ec)) return;
    std::random_device random;
    fs::path candidate;
    do {
      candidate =
          memory / ("kvx-soak-" + std::to_string(getpid()) + "-" + std::to_string(random()));
    } while (!fs::create_directory(candidate, ec) && !ec);
    if (!ec) path = candidate;
  }
  ~ProgramFolder() {
    std::error_code ignored;
    if (path != disk.path) fs::remove_all(path, ignored);
  }

  TempFolder disk;
  fs::path path = disk.path;
};

// Counts the primitives of one drawing; keeping a day of them would measure the test.
struct CountingCanvas : Canvas {
  void Clear(Rgb) override { ++primitives; }
  void Line(int, int, int, int, Rgb) override { ++primitives; }
  void FilledBox(int, int, int, int, Rgb) override { ++primitives; }
  void FilledCircle(int, int, int, Rgb, Rgb) override { ++primitives; }
  void Pixel(int, int, Rgb) override { ++primitives; }
  void Text(int, int, const std::string&, Rgb) override { ++primitives; }

  int primitives = 0;
};

// The window's side of the tick with the core's own steps and drawing, on the graph surface of the
// view at the largest size a 1920 x 1080 screen gives it.
struct SoakWindow : ReceiveTickWindow {
  SoakWindow(Station& station, ChannelViewState& state) : station(station), state(state) {}

  void ShowLoggingTime(const std::string& text) override { logging_time = text; }
  SettingEntries Entries() override { return {}; }
  void SettingSent(SettingRequest) override {}
  void RunnerStep() override { RunSequenceSecond(station, state, sequence); }
  bool SequenceWaiting() override { return ::SequenceWaiting(sequence); }
  bool Closing() override { return false; }
  void Data_Refresh() override { status = ChannelStatus(station); }
  void Draw_Graph(int32_t last) override {
    canvas.primitives = 0;
    DrawChannelGraph(canvas, station, graph.width, graph.height, last, true);
  }
  void Draw_Table(int32_t n) override {
    const int16_t c = ViewedChannel(station);
    rows = TableRows(station.Logging, c, station.Channels[c].Scale, n);
  }

  Station& station;
  ChannelViewState& state;
  const ControlRect graph = LayoutChannelView(1920, 1080, 250).BB;
  SequenceRows sequence;
  std::string logging_time;
  StatusLook status;
  CountingCanvas canvas;
  std::vector<TableRow> rows;
};

std::size_t BufferBytes(const LoggingBuffer& log) {
  return (log.SvSamples.capacity() + log.PvSamples.capacity()) * sizeof(LogSample);
}

// The viewed channel's PV at second n, in device units (tenths).
uint32_t PvAt(int32_t n) {
  return static_cast<uint32_t>(500 + std::lround(300 * std::sin(n / 20.0)));
}

// What the controller reports at second n: every channel present, the viewed one's PV moving.
Bytes ReportAt(int32_t n) {
  std::vector<std::optional<ReportedChannel>> channels(8, ReportedChannel{});
  for (auto& c : channels) {
    c->flow = true;
    c->full_scale = 1000;
    c->sv = 500;
  }
  channels[0]->pv = PvAt(n);
  return AllChannelReportOf(channels);
}

int32_t JournalSamples(const fs::path& journal) {
  std::ifstream in(journal, std::ios::binary);
  int32_t samples = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("S,")) ++samples;
  }
  return samples;
}

TEST(ReceiveTickSoak, ADayOfLoggingHoldsItsMemoryAndDrawsOnlyWhatFits) {
  ProgramFolder folder;
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.MODEL_NO = 1;
  station.ViewChannel = 1;
  port.SetCommPort(1);
  port.Open();
  station.PortWanted = true;
  FillChannelColorTable(station);
  ChannelViewState state;
  SoakWindow window{station, state};
  ASSERT_GT(window.graph.width, 0);
  // "Data Logging Start" on an empty buffer.
  OpenLoggingRun(station, "CH1");

  int most_first_hour = 0;
  int most_last_hour = 0;
  std::size_t most_rows = 0;
  platform.now_ms = 500;
  for (int32_t n = 0; n < kDay; ++n) {
    // The poll at the change of the second, the reply, the receive tick 500 ms later.
    platform.now_ms += 500;
    ASSERT_TRUE(LoggingPoll(station, state.LastPollSecond, LoggingRequests::OfFamily)) << n;
    port.sent.clear();
    port.Receive(ReportAt(n));
    platform.now_ms += 500;
    ReceiveTick(station, state, window);

    const std::size_t samples = static_cast<std::size_t>(n) + 1;
    ASSERT_LE(BufferBytes(station.Logging), samples * kBytesPerSample * 6 / 5 + kSmallBufferBytes)
        << n;
    if (n < kHour) most_first_hour = std::max(most_first_hour, window.canvas.primitives);
    if (n >= kDay - kHour) most_last_hour = std::max(most_last_hour, window.canvas.primitives);
    most_rows = std::max(most_rows, window.rows.size());
  }

  EXPECT_EQ(station.Logging.SampleCount, kDay);
  EXPECT_EQ(window.logging_time, LoggingTimeText(kDay - 1));
  EXPECT_DOUBLE_EQ(station.Logging.PvSamples[kDay - 1][0], PvAt(kDay - 1) / 10.0);
  // The graph fills within the first hour; from then on it draws the same columns wherever the log
  // ends, and the table its 30 rows.
  EXPECT_GT(most_first_hour, 0);
  EXPECT_LE(most_last_hour, most_first_hour);
  EXPECT_EQ(window.rows.size(), static_cast<std::size_t>(kTableRows));
  EXPECT_EQ(most_rows, static_cast<std::size_t>(kTableRows));
  // Every second answered, every sample in the journal: no event but the start and the run's
  // description, told once.
  std::vector<std::string> events;
  for (const LogEvent& event : station.Record.events) events.push_back(event.text);
  ASSERT_EQ(events.size(), 10u);
  EXPECT_EQ(events[0], "logging start");
  EXPECT_TRUE(events[1].starts_with("run model=")) << events[1];
  for (int c = 0; c < 8; ++c) {
    EXPECT_TRUE(events[2 + c].starts_with("channel CH" + std::to_string(c + 1) + " "))
        << events[2 + c];
  }
  EXPECT_EQ(JournalSamples(JournalPath(station)), kDay);
}

}  // namespace
