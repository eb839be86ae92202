// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QThread>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_sim_process.h"
#include "support/test_platform.h"
#include "widgets/qt_control_colours.h"

namespace {

std::string Text(const QLineEdit* box) {
  return box->text().toStdString();
}

// The monitor with the real serial adapter, against kvx-sim's demo plant on a pseudo-terminal.
// Channel 3 (index 2): 500 sccm full scale, SV 200, flow off; channel 6 (index 5): 5.000 slpm,
// SV 1.250, flow off; channels 4 and 7 absent.
class MonitorLinkTest : public ::testing::TestWithParam<int> {
 protected:
  void StartSimulator(const QStringList& faults = {}) {
    sim = std::make_unique<SimProcess>();
    ASSERT_TRUE(sim->Start(GetParam(), 1, faults)) << sim->failure;
    platform.folder = sim->Folder();
    port = std::make_unique<QtSerialPort>(platform.folder);
    station = std::make_unique<Station>(*port, platform);
    station->MODEL_NO = static_cast<int16_t>(GetParam());
    port->SetCommPort(1);
    port->SetSettings(" 9600,n,8,1");
    port->SetPortOpen(true);
    form =
        std::make_unique<Frm_Channel_Monitor>(*station, GetParam() == 1 ? "KVX-1000" : "KVX-200");
  }

  void TearDown() override {
    form.reset();
    if (port && port->PortOpen()) port->SetPortOpen(false);
    sim.reset();
  }

  // One poll as the timers make it, waiting in real time for the reply the read delay allows.
  void Poll() {
    form->Timer1_Timer();
    const int delay = form->Timer2.Interval();
    ASSERT_GT(delay, 0);
    QThread::msleep(delay);
    form->Timer2_Timer();
  }

  std::unique_ptr<SimProcess> sim;
  TestPlatform platform;
  std::unique_ptr<QtSerialPort> port;
  std::unique_ptr<Station> station;
  std::unique_ptr<Frm_Channel_Monitor> form;
};

TEST_P(MonitorLinkTest, PanelsShowTheControllerAndAnSvEditReachesIt) {
  StartSimulator();
  if (HasFatalFailure()) return;
  Poll();
  ASSERT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_EQ(Text(form->Text_FV[2]), "500.");
  EXPECT_EQ(Text(form->Text_SV[2]), "200.");
  EXPECT_EQ(Text(form->Text_PV[2]), "0.");
  EXPECT_EQ(form->Lab_Unit[2]->text(), "[sccm]");
  EXPECT_EQ(Text(form->Text_FV[5]), "5.000");
  EXPECT_EQ(Text(form->Text_SV[5]), "1.250");
  EXPECT_EQ(form->Lab_Unit[5]->text(), "[slpm]");
  EXPECT_EQ(Text(form->Text_PV[3]), "");
  EXPECT_FALSE(form->Text_PV[3]->isEnabled());

  form->Text_SV_Click(2);
  form->Text_SV[2]->setText("123");
  form->Text_SV_KeyUp(2);
  form->BT_Click(2);
  EXPECT_EQ(form->Timer1.Interval(), 2000);
  Poll();
  EXPECT_EQ(Text(form->Text_SV[2]), "123.");
  const std::vector<std::string> set = sim->LogLinesWith("CTRL_SV_SET");
  ASSERT_EQ(set.size(), 1u);
  EXPECT_NE(set[0].find("accepted"), std::string::npos) << set[0];
  EXPECT_TRUE(platform.messages.empty());
}

// Whatever the line does, the monitor goes on polling without a stream of messages, and the
// panels show the controller again once its replies come through.
TEST_P(MonitorLinkTest, FaultyRepliesNeverStopThePolling) {
  const QStringList faults[] = {
      {"--drop-every", "2"},    {"--late", "800"},     {"--cut-short", "20"},
      {"--corrupt-every", "2"}, {"--noise-ms", "100"},
  };
  for (const QStringList& fault : faults) {
    SCOPED_TRACE(fault.join(' ').toStdString());
    TearDown();
    platform.messages.clear();
    StartSimulator(fault);
    if (HasFatalFailure()) return;
    for (int k = 0; k < 4; ++k) Poll();
    EXPECT_LE(platform.messages.size(), 4u);
    EXPECT_TRUE(form->Timer1.Running());
    EXPECT_EQ(form->Timer2.Interval(), 0);
  }
}

// The adapter closes a port whose device went away; the monitor then stops sending, shows no
// message and keeps its timers running, and polls again once the controller is back.
TEST_P(MonitorLinkTest, AVanishedControllerStopsTheSendingQuietlyUntilItIsBack) {
  StartSimulator();
  if (HasFatalFailure()) return;
  Poll();
  ASSERT_EQ(Text(form->Text_FV[2]), "500.");

  ::kill(static_cast<pid_t>(sim->Pid()), SIGUSR1);
  QThread::msleep(300);
  for (int k = 0; k < 3; ++k) form->Timer1_Timer();
  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_FALSE(port->PortOpen());
  EXPECT_EQ(form->Timer2.Interval(), 0);
  EXPECT_TRUE(form->Timer1.Running());
  EXPECT_EQ(Text(form->Text_FV[2]), "500.");

  ::kill(static_cast<pid_t>(sim->Pid()), SIGUSR2);
  const QDeadlineTimer deadline(5000);
  while (!port->PortOpen() && !deadline.hasExpired()) QThread::msleep(50);
  ASSERT_TRUE(port->PortOpen());
  form->Text_SV_Click(2);
  form->Text_SV[2]->setText("321");
  form->BT_Click(2);
  Poll();
  EXPECT_EQ(Text(form->Text_SV[2]), "321.");
  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
}

INSTANTIATE_TEST_SUITE_P(BothFamilies, MonitorLinkTest, ::testing::Values(0, 1));

}  // namespace
