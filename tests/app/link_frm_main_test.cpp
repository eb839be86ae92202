#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "support/test_platform.h"

namespace {

namespace fs = std::filesystem;

std::string Hex(const Bytes& frame) {
  std::string out;
  for (uint8_t b : frame) {
    char two[4];
    std::snprintf(two, sizeof two, "%02X ", b);
    out += two;
  }
  out.pop_back();
  return out;
}

std::vector<std::string> LinesWith(const fs::path& log, const std::string& word) {
  std::ifstream in(log);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) {
    if (line.find(word) != std::string::npos) lines.push_back(line);
  }
  return lines;
}

// The main window with the real serial adapter, against kvx-sim on a pseudo-terminal.
class MainWindowLinkTest : public ::testing::TestWithParam<int> {
 protected:
  void SetUp() override {
#ifndef KVX_SIM_EXE
    GTEST_SKIP() << "kvx-sim is not built";
#else
    ASSERT_TRUE(dir.isValid());
    platform.folder = dir.path().toStdString();
    sim.start(KVX_SIM_EXE,
              {"--folder", dir.path(), "--port", "1", "--model", QString::number(GetParam()),
               "--channels", "1,2,3,4,5,6,7,8", "--log", dir.path() + "/sim.log"});
    ASSERT_TRUE(sim.waitForStarted(5000));
    const QDeadlineTimer deadline(5000);
    while (!fs::exists(platform.folder / "COM1") && !deadline.hasExpired()) QThread::msleep(20);
    ASSERT_TRUE(fs::exists(platform.folder / "COM1"));
#endif
  }
  void TearDown() override {
    sim.terminate();
    sim.waitForFinished(5000);
  }

  // Waits until the simulator has logged `count` frames of `command`.
  std::vector<std::string> Logged(Command command, size_t count) const {
    const fs::path log = platform.folder / "sim.log";
    const std::string name(CommandName(command));
    const QDeadlineTimer deadline(5000);
    std::vector<std::string> lines = LinesWith(log, name);
    while (lines.size() < count && !deadline.hasExpired()) {
      QThread::msleep(20);
      lines = LinesWith(log, name);
    }
    return lines;
  }

  QTemporaryDir dir;
  TestPlatform platform;
  QProcess sim;
};

TEST_P(MainWindowLinkTest, OpeningAndTheCloseBoxReachTheControllerChannelByChannel) {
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
  ASSERT_EQ(on.size(), 8u);
  for (int16_t ch = 0; ch < 8; ++ch) {
    EXPECT_NE(on[ch].find(Hex(*BuildFrame(model, Command::SAFE_ON, ch))), std::string::npos)
        << on[ch];
    EXPECT_NE(on[ch].find("accepted"), std::string::npos) << on[ch];
  }

  EXPECT_THROW(form.QueryUnload(), ProgramEnded);
  EXPECT_FALSE(port.PortOpen());
  const std::vector<std::string> off = Logged(Command::SAFE_OFF, 8);
  ASSERT_EQ(off.size(), 8u);
  for (int16_t ch = 0; ch < 8; ++ch) {
    EXPECT_NE(off[ch].find(Hex(*BuildFrame(model, Command::SAFE_OFF, ch))), std::string::npos)
        << off[ch];
  }
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, MainWindowLinkTest, ::testing::Values(0, 1));

}  // namespace
