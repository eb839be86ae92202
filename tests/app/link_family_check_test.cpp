// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QMessageBox>
#include <QTest>
#include <csignal>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "frame_decoder.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "support/qt_box_watch.h"
#include "support/qt_sim_process.h"
#include "support/qt_wait_for.h"

namespace {

// The station as main() wires it, set for one family, opening port 3 on kvx-sim of a family of the
// test's choice; message boxes are real and answered by a BoxWatch.
struct FamilyStation {
  explicit FamilyStation(int16_t station_model) {
    std::ofstream(sim.Folder() / "MainSetting.Set")
        << "[SETTING VALUE]\r\nMODEL_NO=" << station_model << "\r\n";
  }

  ~FamilyStation() {
    monitor.reset();
    form.reset();
    if (port && port->PortOpen()) port->SetPortOpen(false);
  }

  bool Start(int sim_model, const QStringList& sim_options = {}) {
    if (!sim.Start(sim_model, 3, sim_options)) return false;
    platform = std::make_unique<FolderQtPlatform>(sim.Folder());
    port = std::make_unique<QtSerialPort>(sim.Folder());
    station = std::make_unique<Station>(*port, *platform);
    form = std::make_unique<Frm_Main>(*station);
    form->ShowMonitor = [this] {
      if (!monitor)
        monitor = std::make_unique<Frm_Channel_Monitor>(*station, form->Combo2->currentText());
      monitor->show();
    };
    form->ShowModelElsewhere = [this] {
      if (monitor) monitor->ShowModel(form->Combo2->currentText());
    };
    form->Form_Load();
    form->show();
    return true;
  }

  void OpenPort() {
    form->Combo1->setEditText("3");
    form->BT_Click(0);
  }

  std::vector<std::string> SimLog() const { return sim.LogLinesWith(""); }

  std::string Settings() const {
    std::ifstream in(sim.Folder() / "MainSetting.Set");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  SimProcess sim;
  std::unique_ptr<FolderQtPlatform> platform;
  std::unique_ptr<QtSerialPort> port;
  std::unique_ptr<Station> station;
  std::unique_ptr<Frm_Main> form;
  std::unique_ptr<Frm_Channel_Monitor> monitor;
};

bool Has(const std::string& line, const std::string& word) {
  return line.find(word) != std::string::npos;
}

// A station set for one family, cabled to the other: before the operator's yes the controller gets
// read requests of its family only (everything else it rejects), the box stays up over several poll
// ticks with nothing sent under it; after the yes it gets the SAFE ON of all eight channels in its
// family and never again a frame of the other.
class FamilySwitchLinkTest : public ::testing::TestWithParam<int16_t> {};

TEST_P(FamilySwitchLinkTest, TheStationFindsTheFamilyAndSwitchesOnYes) {
  const int16_t station_model = GetParam();
  const int16_t controller = 1 - station_model;
  const std::string station_name = station_model == 0 ? "KVX-200" : "KVX-1000";
  const std::string controller_name = controller == 0 ? "KVX-200" : "KVX-1000";
  FamilyStation s(station_model);
  ASSERT_TRUE(s.Start(controller, {"--channels", "1,2,3,4,5,6,7,8"})) << s.sim.failure;

  size_t lines_at_box = 0;
  bool yes_default = false;
  BoxWatch watch(2500, [&] {
    lines_at_box = s.SimLog().size();
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    yes_default = box->defaultButton() == box->button(QMessageBox::Yes);
  });
  watch.press = QMessageBox::Yes;
  s.OpenPort();
  ASSERT_EQ(s.form->windowTitle().toStdString(), station_name);
  ASSERT_TRUE(WaitFor([&] { return watch.boxes == 1 && s.station->Channels[7].Present; }, 30000))
      << "boxes " << watch.boxes;
  // A few more polls in the new family.
  QTest::qWait(4500);

  ASSERT_EQ(watch.texts.size(), 1u) << "one box, no second one under it";
  EXPECT_EQ(watch.texts[0], "The controller on COM3 answers as a " + controller_name +
                                "; the station is set for the " + station_name +
                                ". Switch to the " + controller_name + "?");
  EXPECT_TRUE(yes_default);
  EXPECT_EQ(s.station->MODEL_NO, controller);
  EXPECT_NE(s.Settings().find("MODEL_NO=" + std::to_string(controller) + "\r\n"),
            std::string::npos);
  EXPECT_EQ(s.form->windowTitle().toStdString(), controller_name);
  EXPECT_EQ(s.monitor->Label1[0]->text().toStdString(), controller_name);
  EXPECT_EQ(s.monitor->BTBOX[1]->isVisible(), controller == 1);
  EXPECT_EQ(s.monitor->Label_LED3[0]->isVisible(), controller == 1);
  EXPECT_TRUE(s.monitor->Lab_PortStatus->text().isEmpty())
      << s.monitor->Lab_PortStatus->text().toStdString();

  const std::vector<std::string> log = s.SimLog();
  ASSERT_GE(log.size(), lines_at_box + 9);
  // Before the yes: the other family's frames, rejected, and read requests of its own, accepted.
  const std::string probe = controller == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA";
  int probes = 0;
  for (size_t k = 0; k < lines_at_box; ++k) {
    SCOPED_TRACE(log[k]);
    EXPECT_FALSE(Has(log[k], "ignored"));
    if (Has(log[k], "accepted")) {
      EXPECT_TRUE(Has(log[k], probe));
      ++probes;
    } else if (Has(log[k], "rejected")) {
      EXPECT_TRUE(Has(log[k], "rejected: frame of the " + station_name + " family"));
    }
  }
  EXPECT_EQ(probes, controller == 1 ? 1 : 8) << "asked once";
  // After it: SAFE ON to channels 1 to 8 in its family, then its polls, nothing rejected.
  for (int16_t ch = 0; ch < 8; ++ch) {
    const std::string& line = log[lines_at_box + ch];
    EXPECT_TRUE(Has(line, HexLine(*BuildFrame(controller, Command::SAFE_ON, ch))) &&
                Has(line, "CTRL_SAFE_ON CH" + std::to_string(ch + 1) + "  accepted"))
        << line;
  }
  int polls = 0;
  for (size_t k = lines_at_box + 8; k < log.size(); ++k) {
    SCOPED_TRACE(log[k]);
    EXPECT_FALSE(Has(log[k], "rejected"));
    if (Has(log[k], controller == 1 ? "REQUEST_ALL_DATA" : "REQUEST_CH_DATA")) ++polls;
  }
  EXPECT_GE(polls, 2 * (controller == 1 ? 1 : 8));
}

INSTANTIATE_TEST_SUITE_P(BothWays, FamilySwitchLinkTest, ::testing::Values(0, 1));

// No keeps the model and its polls, the status says why the panels stay empty, and no second box
// comes; a controller that answers after the poll's read window is heard all the same; one that
// answers neither family is told in the status, with no box at all.
TEST(FamilyCheckLink, NoKeepsTheModelAndSilenceIsToldInTheStatus) {
  struct Case {
    const char* name;
    QStringList sim_options;
    int boxes;
    std::string status;
  };
  const Case cases[] = {
      {"no", {}, 1, "COM3 answers as a KVX-1000; the station stays a KVX-200"},
      {"late, no", {"--late", "800"}, 1, "COM3 answers as a KVX-1000; the station stays a KVX-200"},
      {"silent", {"--drop-every", "1"}, 0, "No answer from the controller on COM3 since "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FamilyStation s(0);
    ASSERT_TRUE(s.Start(1, c.sim_options)) << s.sim.failure;
    BoxWatch watch(500, nullptr);
    watch.press = QMessageBox::No;
    s.OpenPort();
    ASSERT_TRUE(WaitFor([&] { return !s.monitor->Lab_PortStatus->text().isEmpty(); }, 20000));
    const size_t lines = s.SimLog().size();
    QTest::qWait(4500);

    EXPECT_EQ(watch.boxes, c.boxes);
    EXPECT_EQ(s.monitor->Lab_PortStatus->text().toStdString().substr(0, c.status.size()), c.status);
    EXPECT_EQ(s.station->MODEL_NO, 0);
    EXPECT_NE(s.Settings().find("MODEL_NO=0\r\n"), std::string::npos);
    EXPECT_EQ(s.form->windowTitle(), "KVX-200");
    const std::vector<std::string> log = s.SimLog();
    ASSERT_GT(log.size(), lines) << "polling goes on";
    for (size_t k = lines; k < log.size(); ++k) {
      EXPECT_TRUE(Has(log[k], "REQUEST_CH_DATA") || Has(log[k], "rejected")) << log[k];
    }
  }
}

// The cable pulled while the question is up, then Yes: the loss is the one box, and the family's
// SAFE ON waits for the controller as every command does, going out whole once it is back. It
// used to bring a "[CTRL_SAFE_ON] Port Closed" box for each of the eight channels.
TEST(FamilyCheckLink, YesAfterThePullWaitsForTheControllerWithOneBox) {
  FamilyStation s(0);
  ASSERT_TRUE(s.Start(1, {"--channels", "1,2,3,4,5,6,7,8"})) << s.sim.failure;
  auto signal = [&](int number) { ::kill(static_cast<pid_t>(s.sim.Pid()), number); };
  BoxWatch watch(2500, [&] {
    if (watch.boxes == 0) signal(SIGUSR1);
  });
  watch.press = QMessageBox::Yes;
  s.OpenPort();
  ASSERT_TRUE(WaitFor([&] { return watch.boxes == 2; }, 30000)) << "boxes " << watch.boxes;
  QTest::qWait(2000);
  EXPECT_EQ(watch.boxes, 2) << watch.texts.back();
  EXPECT_EQ(s.station->MODEL_NO, 1);
  EXPECT_TRUE(s.form->BT[0]->text().startsWith("Lost ")) << s.form->BT[0]->text().toStdString();

  signal(SIGUSR2);
  ASSERT_TRUE(WaitFor(
      [&] {
        return s.form->BT[0]->text() == "Port Close" &&
               s.sim.LogLinesWith("CTRL_SAFE_ON").size() >= 8;
      },
      20000));
  ASSERT_TRUE(WaitFor([&] { return s.station->Channels[7].Present; }, 10000)) << "polled again";

  ASSERT_EQ(watch.texts.size(), 2u);
  EXPECT_TRUE(watch.texts[0].starts_with("The controller on COM3 answers as a KVX-1000"))
      << watch.texts[0];
  EXPECT_TRUE(watch.texts[1].starts_with("Controller lost since ")) << watch.texts[1];
  const std::vector<std::string> log = s.SimLog();
  size_t back = 0;
  while (back < log.size() && !Has(log[back], "back on ")) ++back;
  ASSERT_LT(back, log.size());
  std::vector<std::string> sent(log.begin() + static_cast<std::ptrdiff_t>(back) + 1, log.end());
  std::erase_if(sent, [](const std::string& line) {
    return !Has(line, "CTRL_") && !Has(line, "REQUEST_") && !Has(line, "rejected");
  });
  ASSERT_GE(sent.size(), 9u);
  for (int16_t ch = 0; ch < 8; ++ch) {
    EXPECT_TRUE(Has(sent[ch], HexLine(*BuildFrame(1, Command::SAFE_ON, ch))) &&
                Has(sent[ch], "CTRL_SAFE_ON CH" + std::to_string(ch + 1) + "  accepted"))
        << sent[ch];
  }
  for (const std::string& line : sent) EXPECT_FALSE(Has(line, "rejected")) << line;
}

}  // namespace
