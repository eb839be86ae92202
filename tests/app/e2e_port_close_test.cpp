// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QTest>
#include <memory>
#include <string>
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

enum class Way { PortButton, MainWindowClose, MonitorClose };

bool Has(const std::string& line, const std::string& word) {
  return line.find(word) != std::string::npos;
}

// The main window and the monitor as main() wires them, on kvx-sim with channels 1 to 3 present,
// after some monitoring: whichever way the port is closed, once the first SAFE OFF has gone out
// the controller gets nothing but the close's SAFE OFF frames, so every present channel ends out
// of SAFE. The monitor's poll and SAFE keeping used to run between the close's frames and put
// channel 1 back into SAFE.
class PortCloseTest : public ::testing::TestWithParam<std::tuple<int16_t, Way>> {};

TEST_P(PortCloseTest, EveryPresentChannelEndsWithItsSafeOff) {
  const auto [model, way] = GetParam();
  SimProcess sim;
  ASSERT_TRUE(sim.Start(model, 1, {"--channels", "1,2,3"})) << sim.failure;
  ClosingPlatform platform(sim.Folder());
  QtSerialPort port(sim.Folder());
  Station station(port, platform);
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  Frm_Main form(station);
  form.ShowMonitor = [&] {
    if (!monitor)
      monitor = std::make_unique<Frm_Channel_Monitor>(station, form.Combo2->currentText());
    monitor->show();
  };
  form.Form_Load();
  form.show();
  form.Combo1->setEditText("1");
  form.Combo2->setCurrentIndex(model);
  form.BT_Click(0);
  ASSERT_EQ(form.BT[0]->text(), "Port Close");
  ASSERT_TRUE(monitor);

  // Two polls answered, the panels showing the three channels in SAFE.
  const std::string request = model == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA CH8";
  ASSERT_TRUE(WaitFor(
      [&] { return sim.LogLinesWith(request).size() >= 2 && station.Channels[2].Present; }, 10000));

  switch (way) {
    case Way::PortButton:
      form.BT_Click(0);
      EXPECT_EQ(form.BT[0]->text(), "Port Open");
      EXPECT_FALSE(station.SafeSequence) << "the monitor polls again at the next open";
      break;
    case Way::MainWindowClose:
      EXPECT_THROW(form.QueryUnload(), ProgramEnded);
      break;
    case Way::MonitorClose:
      EXPECT_THROW(monitor->QueryUnload(), ProgramEnded);
      break;
  }
  EXPECT_FALSE(port.PortOpen());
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
  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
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

}  // namespace
