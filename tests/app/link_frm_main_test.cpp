// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/frm_main.h"
#include "frame_decoder.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "support/qt_sim_process.h"
#include "support/test_platform.h"

namespace {

// The main window with the real serial adapter, against kvx-sim on a pseudo-terminal.
class MainWindowLinkTest : public ::testing::TestWithParam<int> {
 protected:
  // The parameter is the model number, 0 or 1, that the simulator plays. A failed assertion here
  // keeps the test body from running, so no window is opened without a simulator behind it.
  void SetUp() override {
    ASSERT_TRUE(sim.Start(GetParam(), 1, {"--channels", "1,2,3,4,5,6,7,8"})) << sim.failure;
    platform.folder = sim.Folder();
  }

  // Waits until the simulator has logged `count` frames of `command`.
  std::vector<std::string> Logged(Command command, size_t count) const {
    return sim.WaitForLogLines(std::string(CommandName(command)), count);
  }

  SimProcess sim;
  TestPlatform platform;
};

TEST_P(MainWindowLinkTest, OpeningAndTheCloseBoxReachTheControllerChannelByChannel) {
  // The same number selects the entry in Combo2 and builds the expected frames, so simulator,
  // window and test agree on the model.
  const auto model = static_cast<int16_t>(GetParam());
  QtSerialPort port(platform.folder);
  Station station(port, platform);
  Frm_Main form(station);
  int shown = 0;
  form.ShowMonitor = [&] { ++shown; };
  form.Form_Load();
  form.Combo1->setEditText("1");
  form.Combo2->setCurrentIndex(model);
  form.BT_Click(0);

  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_TRUE(port.PortOpen());
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(form.BT[0]->text(), "Port Close");
  const std::vector<std::string> on = Logged(Command::SAFE_ON, 8);
  // Both loops index eight log lines, so a shorter log has to end the test here.
  ASSERT_EQ(on.size(), 8u);
  for (int16_t ch = 0; ch < 8; ++ch) {
    // Line ch must hold the frame for channel ch, which checks the order as well as the content.
    // BuildFrame counts channels from 0, so ch = 0 is the simulator's channel 1.
    EXPECT_NE(on[ch].find(HexLine(*BuildFrame(model, Command::SAFE_ON, ch))), std::string::npos)
        << on[ch];
    EXPECT_NE(on[ch].find("accepted"), std::string::npos) << on[ch];
  }

  // QueryUnload leaves by throwing ProgramEnded, so its effects are checked afterwards: the port
  // is closed, and the simulator has logged a SAFE_OFF for each of the eight channels.
  EXPECT_THROW(form.QueryUnload(), ProgramEnded);
  EXPECT_FALSE(port.PortOpen());
  const std::vector<std::string> off = Logged(Command::SAFE_OFF, 8);
  ASSERT_EQ(off.size(), 8u);
  for (int16_t ch = 0; ch < 8; ++ch) {
    EXPECT_NE(off[ch].find(HexLine(*BuildFrame(model, Command::SAFE_OFF, ch))), std::string::npos)
        << off[ch];
  }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, MainWindowLinkTest, ::testing::Values(0, 1));

}  // namespace
