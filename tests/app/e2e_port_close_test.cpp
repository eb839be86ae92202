// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <csignal>
#include <memory>
#include <set>
#include <string>
#include <thread>
#include <tuple>
#include <vector>

#include "app/frm_main.h"
#include "frame_decoder.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_recording_platform.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"
#include "support/test_platform.h"

namespace {

// The real platform, whose end of the program the test sees instead of ending.
class ClosingPlatform : public RecordingPlatform {
 public:
  using RecordingPlatform::RecordingPlatform;
  [[noreturn]] void EndProgram() override { throw ProgramEnded{}; }
};

// The main window and the monitor as main() wires them, on kvx-sim with `channels` present, after
// "Port Open".
struct ClosingStation {
  void Open(int16_t model, const char* channels) {
    ASSERT_TRUE(sim.Start(model, 1, {"--channels", channels})) << sim.failure;
    platform = std::make_unique<ClosingPlatform>(sim.Folder());
    port = std::make_unique<QtSerialPort>(sim.Folder());
    station = std::make_unique<Station>(*port, *platform);
    form = std::make_unique<Frm_Main>(*station);
    form->ShowMonitor = [this] {
      if (!monitor)
        monitor = std::make_unique<Frm_Channel_Monitor>(*station, form->Combo2->currentText());
      monitor->show();
    };
    form->Form_Load();
    form->show();
    form->Combo1->setEditText("1");
    form->Combo2->setCurrentIndex(model);
    form->BT_Click(0);
  }

  SimProcess sim;
  std::unique_ptr<ClosingPlatform> platform;
  std::unique_ptr<QtSerialPort> port;
  std::unique_ptr<Station> station;
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  std::unique_ptr<Frm_Main> form;
};

enum class Way { PortButton, MainWindowClose, MonitorClose };

bool Has(const std::string& line, const std::string& word) {
  return line.find(word) != std::string::npos;
}

// The main window and the monitor as main() wires them, on kvx-sim with channels 1 to 3 present,
// after some monitoring: whichever way the port is closed, once the first SAFE OFF has gone out
// the controller gets nothing but the close's SAFE OFF frames, so every present channel ends out
// of SAFE. The monitor's poll and SAFE keeping used to run between the close's frames and put
// channel 1 back into SAFE.
class PortCloseTest : public ::testing::TestWithParam<std::tuple<int16_t, Way>>,
                      protected ClosingStation {};

TEST_P(PortCloseTest, EveryPresentChannelEndsWithItsSafeOff) {
  const auto [model, way] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(model, "1,2,3"));
  ASSERT_EQ(form->BT[0]->text(), "Port Close");
  ASSERT_TRUE(monitor);

  // Two polls answered, the panels showing the three channels in SAFE.
  const std::string request = model == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA CH8";
  ASSERT_TRUE(
      WaitFor([&] { return sim.LogLinesWith(request).size() >= 2 && station->Channels[2].Present; },
              10000));

  switch (way) {
    case Way::PortButton:
      form->BT_Click(0);
      EXPECT_EQ(form->BT[0]->text(), "Port Open");
      EXPECT_FALSE(station->SafeSequence) << "the monitor polls again at the next open";
      break;
    case Way::MainWindowClose:
      EXPECT_THROW(form->QueryUnload(), ProgramEnded);
      break;
    case Way::MonitorClose:
      EXPECT_THROW(monitor->QueryUnload(), ProgramEnded);
      break;
  }
  EXPECT_FALSE(port->PortOpen());
  const size_t offs = way == Way::MonitorClose ? 3 : 8;
  const std::vector<std::string> off_lines = sim.WaitForLogLines("CTRL_SAFE_OFF", offs);
  ASSERT_EQ(off_lines.size(), offs);
  // A poll left after the close would show in the log too.
  QTest::qWait(300);

  const std::vector<std::string> log = sim.LogLinesWith("");
  size_t first_off = 0;
  while (first_off < log.size() && !Has(log[first_off], "CTRL_SAFE_OFF")) ++first_off;
  ASSERT_LT(first_off, log.size());
  std::vector<std::string> after(log.begin() + static_cast<std::ptrdiff_t>(first_off), log.end());
  std::erase_if(
      after, [](const std::string& line) { return !Has(line, "CTRL_") && !Has(line, "REQUEST_"); });
  ASSERT_EQ(after.size(), offs) << "nothing but the close's frames";
  for (int16_t ch = 0; ch < static_cast<int16_t>(offs); ++ch) {
    SCOPED_TRACE(after[ch]);
    EXPECT_TRUE(Has(after[ch], HexLine(*BuildFrame(model, Command::SAFE_OFF, ch))));
    EXPECT_TRUE(Has(after[ch], "CTRL_SAFE_OFF CH" + std::to_string(ch + 1) +
                                   (ch < 3 ? "  accepted" : "  ignored: channel")));
  }
  EXPECT_TRUE(platform->messages.empty()) << platform->messages.front();
}

// The cable pulled during the port button's or the monitor's close, and back before its end: the
// rest of the SAFE OFF frames go out once the port takes them, and the channels the controller
// never got are told in one box. Each used to bring a "[CTRL_SAFE_OFF] Port Closed" box of its
// own, saying nothing of what stayed in SAFE.
class PullDuringCloseTest : public ::testing::TestWithParam<std::tuple<int16_t, Way>>,
                            protected ClosingStation {};

TEST_P(PullDuringCloseTest, WhatTheControllerNeverGotIsToldOnce) {
  const auto [model, way] = GetParam();
  ASSERT_NO_FATAL_FAILURE(Open(model, "1,2,3,4,5,6,7,8"));
  ASSERT_TRUE(WaitFor([&] { return station->Channels[7].Present; }, 10000));
  ASSERT_TRUE(platform->messages.empty()) << platform->messages.front();

  // The monitor's close keeps no window alive between its frames: the pull comes from outside.
  // It comes once the controller has read CH2's frame, half a second before CH3's goes out: a
  // frame the station has written but the controller not yet read when the cable goes is lost
  // without a trace on either side, so a pull at a fixed time told the station's misses apart
  // from the controller's only when the machine kept pace.
  std::thread cable([this, pid = static_cast<pid_t>(sim.Pid())] {
    for (int wait = 0; wait < 1000 && sim.LogLinesWith("CTRL_SAFE_OFF CH2").empty(); ++wait)
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::kill(pid, SIGUSR1);
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    ::kill(pid, SIGUSR2);
  });
  if (way == Way::MonitorClose) {
    EXPECT_THROW(monitor->QueryUnload(), ProgramEnded);
  } else {
    form->BT_Click(0);
    EXPECT_EQ(form->BT[0]->text(), "Port Open");
  }
  cable.join();
  EXPECT_FALSE(port->PortOpen());

  std::set<int> reached;
  for (const std::string& line : sim.LogLinesWith("CTRL_SAFE_OFF")) {
    reached.insert(line[line.find("CTRL_SAFE_OFF CH") + 16] - '0');
  }
  std::string missed;
  for (int ch = 1; ch <= 8; ++ch) {
    if (!reached.contains(ch)) missed += (missed.empty() ? "" : ", ") + std::to_string(ch);
  }
  ASSERT_FALSE(missed.empty()) << "the pull came after the close";
  std::vector<std::string> told;
  for (const std::string& message : platform->messages) {
    if (!message.starts_with("Controller lost since ")) told.push_back(message);
  }
  EXPECT_EQ(told, std::vector<std::string>{"The controller on COM1 was lost during the close: "
                                           "channels " +
                                           missed +
                                           " got no SAFE OFF and may stay in SAFE until the port "
                                           "is opened and closed again."});
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<int16_t, Way>>& info) {
  static const char* const kWays[] = {"PortButton", "MainWindowClose", "MonitorClose"};
  return std::string(std::get<0>(info.param) == 1 ? "Kvx1000" : "Kvx200") +
         kWays[static_cast<int>(std::get<1>(info.param))];
}

INSTANTIATE_TEST_SUITE_P(BothFamiliesEveryWay, PortCloseTest,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(Way::PortButton, Way::MainWindowClose,
                                                              Way::MonitorClose)),
                         CaseName);

INSTANTIATE_TEST_SUITE_P(BothFamiliesBothWays, PullDuringCloseTest,
                         ::testing::Combine(::testing::Values(0, 1),
                                            ::testing::Values(Way::PortButton, Way::MonitorClose)),
                         CaseName);

}  // namespace
