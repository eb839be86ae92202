// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "history_view/frm_history_view.h"
#include "history_view/history_view_state.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_box_watch.h"
#include "support/qt_sim_process.h"
#include "widgets/qt_port_status.h"

namespace {

// The station's windows as main() wires them, against kvx-sim (KVX-1000) on port 1, with real
// message boxes: the main window opens the port with its safe sequence and shows the monitor,
// whose panels open the Single Channel View.
enum class Shown { MonitorAlone, ChannelView, HistoryView };

class StationWindowsOnSim : public ::testing::TestWithParam<Shown> {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
    platform = std::make_unique<FolderQtPlatform>(sim.Folder());
    port = std::make_unique<QtSerialPort>(sim.Folder());
    station = std::make_unique<Station>(*port, *platform);
    form = std::make_unique<Frm_Main>(*station);
    form->ShowMonitor = [this] {
      if (!monitor) {
        monitor = std::make_unique<Frm_Channel_Monitor>(*station, form->Combo2->currentText());
        monitor->OpenChannelView = [this](int) {
          view = new Frm_Channel_View(*station, view_state, *monitor);
          view->show();
        };
      }
      monitor->show();
    };
    form->Form_Load();
    form->show();
    form->Combo1->setEditText("1");
    form->Combo2->setCurrentIndex(1);
    form->BT_Click(0);
    ASSERT_EQ(form->BT[0]->text(), "Port Close");
    ASSERT_TRUE(monitor);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(monitor.get()));
  }

  void TearDown() override {
    delete view.data();
    history.reset();
    monitor.reset();
    form.reset();
    if (port && port->PortOpen()) port->SetPortOpen(false);
  }

  void Signal(int signal) const { ::kill(static_cast<pid_t>(sim.Pid()), signal); }

  static bool BoxUp() {
    return qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) != nullptr;
  }

  SimProcess sim;
  std::unique_ptr<FolderQtPlatform> platform;
  std::unique_ptr<QtSerialPort> port;
  std::unique_ptr<Station> station;
  std::unique_ptr<Frm_Main> form;
  std::unique_ptr<Frm_Channel_Monitor> monitor;
  ChannelViewState view_state;
  QPointer<Frm_Channel_View> view;
  HistoryViewState history_state;
  std::unique_ptr<Frm_History_View> history;
};

// The loss's box stays up while the controller comes back: the port button and the status of
// every open window clear at the first watch after the return, with the box still up, and polls
// are answered again under it.
TEST_P(StationWindowsOnSim, TheStatusClearsWhileTheLossBoxIsStillUp) {
  if (HasFatalFailure()) return;
  const QtPortStatus* status = monitor->Lab_PortStatus;
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000))
      << "the monitor polled the controller";
  if (GetParam() == Shown::ChannelView) {
    QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
    ASSERT_FALSE(view.isNull());
    status = view->Lab_PortStatus;
  } else if (GetParam() == Shown::HistoryView) {
    history = std::make_unique<Frm_History_View>(*station, history_state, *monitor);
    history->show();
    status = history->Lab_PortStatus;
  }
  std::vector<const QtPortStatus*> statuses{monitor->Lab_PortStatus};
  if (status != monitor->Lab_PortStatus) statuses.push_back(status);

  // The box's own event loop runs the test from here on: USR2 1.5 s after the box is seen, and a
  // look at the windows every 50 ms while it is up.
  bool back_sent = false;
  BoxWatch watch(9000, [&] {
    if (back_sent) return;
    back_sent = true;
    QTimer::singleShot(1500, [this] { Signal(SIGUSR2); });
  });
  bool said_lost = false;
  bool returned = false;
  bool cleared = false;
  size_t polls_at_return = 0;
  size_t polls_cleared = 0;
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (!BoxUp()) return;
    const bool all_clear = std::all_of(statuses.begin(), statuses.end(),
                                       [](const QtPortStatus* s) { return s->text().isEmpty(); });
    if (!returned) {
      said_lost = said_lost || (!all_clear && form->BT[0]->text().startsWith("Lost "));
      returned = !sim.LogLinesWith("back on").empty();
      polls_at_return = sim.LogLinesWith("REQUEST_ALL_DATA").size();
      return;
    }
    cleared = cleared || (all_clear && form->BT[0]->text() == "Port Close");
    if (cleared) polls_cleared = sim.LogLinesWith("REQUEST_ALL_DATA").size();
  });
  look.start(50);
  Signal(SIGUSR1);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch.boxes == 1; }, 15000))
      << "the loss's box came and went";
  look.stop();
  EXPECT_TRUE(said_lost);
  EXPECT_TRUE(returned);
  EXPECT_TRUE(cleared) << "cleared with the box up";
  if (GetParam() == Shown::MonitorAlone) {
    EXPECT_GE(polls_cleared, polls_at_return + 2) << "the monitor polled under the box";
  }
  ASSERT_EQ(watch.texts.size(), 1u);
  EXPECT_EQ(watch.texts[0].rfind("Controller lost since ", 0), 0u) << watch.texts[0];
  EXPECT_TRUE(port->PortOpen());
  EXPECT_EQ(form->BT[0]->text(), "Port Close");
}

INSTANTIATE_TEST_SUITE_P(Windows, StationWindowsOnSim,
                         ::testing::Values(Shown::MonitorAlone, Shown::ChannelView,
                                           Shown::HistoryView));

}  // namespace
