// SPDX-License-Identifier: MIT
#include "channel_view/receive_tick.h"

#include <gtest/gtest.h>

#include "protocol/frames.h"
#include "station/log_events.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// The value and flow repeat what RecordingWindow::Entries returns, and the scale repeats the
// divisor 10 of the first test's report. Change one of them and the expected SV frame no longer
// matches the one sent.
CommandArgs SvArgs() {
  CommandArgs args;
  args.value = "12.5";
  args.flow = "OFF";
  args.scale = 10;
  return args;
}

// Records the window's steps as they come, with what the station held at each.
struct RecordingWindow : ReceiveTickWindow {
  explicit RecordingWindow(Station& station) : station(station) {}

  // Each step is stored with the sample count and the number of frames sent at that moment.
  // Comparing these strings therefore checks not only the order of the steps but also whether the
  // sample was taken and the command sent before or after each one.
  void Note(const std::string& step) {
    steps.push_back(step + " samples=" + std::to_string(station.Logging.SampleCount) +
                    " sent=" + std::to_string(port_sent()));
  }
  void ShowLoggingTime(const std::string& text) override { Note("time " + text); }
  SettingEntries Entries() override {
    Note("entries");
    // The last entry, 1, is the unit that the test of the unit request expects in its UNIT_SET
    // frame.
    return {"12.5", "OFF", "200", 1};
  }
  void SettingSent(SettingRequest request) override {
    Note("sent " + std::to_string(static_cast<int>(request)));
  }
  void RunnerStep() override { Note("runner"); }
  bool SequenceWaiting() override { return sequence_waiting; }
  bool Closing() override { return closing; }
  void Data_Refresh() override { Note("refresh"); }
  void Draw_Graph(int32_t last) override { Note("graph " + std::to_string(last)); }
  void Draw_Table(int32_t n) override { Note("table " + std::to_string(n)); }

  Station& station;
  // SetUp has to fill this before the first step is noted, because calling an empty std::function
  // throws.
  std::function<size_t()> port_sent;
  std::vector<std::string> steps;
  bool sequence_waiting = false;
  bool closing = false;
};

struct ReceiveTickTest : ::testing::Test {
  void SetUp() override {
    // A journal written here must not meet one an earlier run left in the working folder.
    platform.folder = folder.path;
    port.SetCommPort(1);
    port.Open();
    station.MODEL_NO = 1;
    station.ViewChannel = 2;
    window.port_sent = [this] { return port.sent.size(); };
    // The monitor refresh belongs to the station and not to the window interface, so it is routed
    // into the same list to show its place among the window's steps.
    station.ArmMonitorRefresh = [this] { window.Note("monitor"); };
  }

  // The order of these members matters: the port takes the platform's address, the station is
  // built from port and platform, and the window keeps a reference to the station. The folder
  // comes first so that it is destroyed last, after everything that may write into it.
  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
  RecordingWindow window{station};
};

TEST_F(ReceiveTickTest, ParseSampleThenRequestOrRunnerThenRefreshDrawAndMirror) {
  // The empty first entry puts the report on channel index 1, the one ViewChannel 2 shows. With
  // divisor 10 the reported 300 becomes a set value of 30.
  port.Receive(AllChannelReportOf({std::nullopt, ReportedChannel{.sv = 300, .divisor = 10}}));
  ReceiveTick(station, state, window);
  // The time is shown before the sample is taken, so it belongs to the index the new sample will
  // get: 0 samples, 0:00:00. Afterwards the graph receives the last index, 0, while the table
  // receives the count, 1.
  EXPECT_EQ(window.steps, (std::vector<std::string>{
                              "time Logging Time [ 0:00:00 ] samples=0 sent=0",
                              "runner samples=1 sent=0",
                              "refresh samples=1 sent=0",
                              "graph 0 samples=1 sent=0",
                              "table 1 samples=1 sent=0",
                              "monitor samples=1 sent=0",
                          }));
  // The sample holds the report just parsed.
  EXPECT_EQ(station.Logging.SvSamples[0][1], 30);

  window.steps.clear();
  // With both requests pending, the set value goes first and only one command leaves in the tick.
  // The command takes the place of the runner step, which is why no "runner" line appears below.
  state.SvSetPending = true;
  state.UnitSetPending = true;
  ReceiveTick(station, state, window);
  EXPECT_EQ(window.steps, (std::vector<std::string>{
                              "time Logging Time [ 0:00:01 ] samples=1 sent=0",
                              "entries samples=2 sent=0",
                              "sent 1 samples=2 sent=1",
                              "refresh samples=2 sent=1",
                              "graph 1 samples=2 sent=1",
                              "table 2 samples=2 sent=1",
                              "monitor samples=2 sent=1",
                          }));
  EXPECT_EQ(port.sent[0].frame, *BuildFrame(1, Command::SV_FLOW_SET, 1, SvArgs()));
  EXPECT_FALSE(state.SvSetPending);
  EXPECT_TRUE(state.UnitSetPending);

  // The unit waits its turn: the next tick sends it, still without a runner step.
  window.steps.clear();
  ReceiveTick(station, state, window);
  // Index 2 follows the time and the entries, so a runner step before the command would shift it
  // and fail here.
  EXPECT_EQ(window.steps[2], "sent 3 samples=3 sent=2");
  CommandArgs unit;
  unit.unit = 1;
  EXPECT_EQ(port.sent[1].frame, *BuildFrame(1, Command::UNIT_SET, 1, unit));
  EXPECT_EQ(station.Logging.SampleCount, 3);
  EXPECT_EQ(station.Logging.PvSamples.size(), 3u);
}

TEST_F(ReceiveTickTest, EachFamilysReportIsParsed) {
  const ReportedChannel reported{.full_scale = 1000, .sv = 250, .divisor = 10, .pv = 123};
  for (int16_t model : {0, 1}) {
    SCOPED_TRACE(model);
    // Clearing the channels makes the second pass prove its own parsing; otherwise channel 1 would
    // still be present from the first model's report.
    station.Channels = {};
    station.MODEL_NO = model;
    port.Receive(model == 1 ? AllChannelReportOf({std::nullopt, reported})
                            : ChannelRecordOf(1, reported));
    ReceiveTick(station, state, window);
    EXPECT_TRUE(station.Channels[1].Present);
    // The log keeps growing across both passes, so the value is read from the newest sample: 123
    // with divisor 10 is 12.3.
    EXPECT_DOUBLE_EQ(station.Logging.PvSamples.back()[1], 12.3);
  }
}

// While the port is lost a tick takes its sample and sends nothing: the request waits, the
// sequence keeps its second, and the event file says so once. The tick that finds the port back
// had no poll behind it and sends nothing either; the next one sends the request.
TEST_F(ReceiveTickTest, ALostPortTakesTheSampleAndHoldsRequestAndSequence) {
  // The port is wanted but closed, and that pair is what the tick treats as a lost port;
  // SetPortOpen(false) below supplies the second half.
  station.PortWanted = true;
  station.Record.name = "CH2";
  state.SvSetPending = true;
  window.sequence_waiting = true;
  port.SetPortOpen(false);
  // Two ticks are needed to show that the loss is recorded once: the second one adds another
  // missing report, but no second "port lost" or "program held".
  for (int k = 0; k < 2; ++k) ReceiveTick(station, state, window);
  EXPECT_EQ(window.steps, (std::vector<std::string>{
                              "time Logging Time [ 0:00:00 ] samples=0 sent=0",
                              "refresh samples=1 sent=0",
                              "graph 0 samples=1 sent=0",
                              "table 1 samples=1 sent=0",
                              "monitor samples=1 sent=0",
                              "time Logging Time [ 0:00:01 ] samples=1 sent=0",
                              "refresh samples=2 sent=0",
                              "graph 1 samples=2 sent=0",
                              "table 2 samples=2 sent=0",
                              "monitor samples=2 sent=0",
                          }));
  EXPECT_TRUE(state.SvSetPending);
  // The loss is reported through the event list alone; no message may be put before the user while
  // logging goes on.
  EXPECT_TRUE(platform.messages.empty());

  port.Open();
  window.steps.clear();
  ReceiveTick(station, state, window);
  // A refresh directly after the time line means that neither the entries were read nor the runner
  // stepped, although the port is open again.
  EXPECT_EQ(window.steps[1], "refresh samples=3 sent=0");
  window.steps.clear();
  ReceiveTick(station, state, window);
  EXPECT_EQ(window.steps[1], "entries samples=4 sent=0");
  EXPECT_EQ(window.steps[2], "sent 1 samples=4 sent=1");
  std::vector<std::string> events;
  for (const LogEvent& event : station.Record.events) events.push_back(event.text);
  // No report is received in any of the four ticks, hence four kNoReportEvent entries. "port back"
  // comes a tick earlier than "program resumed", in line with the one tick that still holds
  // everything after the port returns.
  EXPECT_EQ(events,
            (std::vector<std::string>{"port lost", kNoReportEvent, "program held", kNoReportEvent,
                                      "port back", kNoReportEvent, kNoReportEvent,
                                      "program resumed", "CTRL_SV_FLOW_SET CH2 12.5 OFF"}));
}

// A close run by the events a command processes ends the tick: nothing more is drawn or kept.
TEST_F(ReceiveTickTest, AWindowClosedWhileItsCommandWentOutEndsTheTick) {
  state.SvSetPending = true;
  // The hook sets the closing flag while the command is being sent, so the tick finds it set once
  // the send returns. The sent request is still passed to the window, but the refresh, both
  // drawings and the monitor step must not follow.
  platform.on_do_events = [this] { window.closing = true; };
  ReceiveTick(station, state, window);
  EXPECT_EQ(window.steps.back(), "sent 1 samples=1 sent=1");
}

}  // namespace
