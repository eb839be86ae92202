// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QDeadlineTimer>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <algorithm>
#include <csignal>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/frm_main.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/frm_channel_view.h"
#include "channel_view/sequence_runner.h"
#include "history_view/frm_history_view.h"
#include "history_view/history_view_state.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_box_watch.h"
#include "support/qt_sim_process.h"
#include "widgets/qt_port_status.h"

namespace {

// The station's windows as main() wires them, against kvx-sim (KVX-1000) on port 1, with real
// message boxes: the main window opens the port with its safe sequence and shows the monitor,
// whose panels open the Single Channel View.
class StationWindowsOnSim : public ::testing::Test {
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

enum class Shown { MonitorAlone, ChannelView, HistoryView };

class StatusUnderTheLossBox : public StationWindowsOnSim,
                              public ::testing::WithParamInterface<Shown> {};

// The loss's box stays up while the controller comes back: the port button and the status of
// every open window clear at the first watch after the return, with the box still up, and polls
// are answered again under it.
TEST_P(StatusUnderTheLossBox, TheStatusClearsWhileTheLossBoxIsStillUp) {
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

INSTANTIATE_TEST_SUITE_P(Windows, StatusUnderTheLossBox,
                         ::testing::Values(Shown::MonitorAlone, Shown::ChannelView,
                                           Shown::HistoryView));

// The controller is pulled between a logging poll and the monitor's mirrored refresh, while
// channel 1 is out of SAFE: the refresh sends no SAFE_ON to the port the adapter has just closed.
// The loss's box stays up while the controller comes back; the sequence of channel 3 goes on under
// it, every step once and in order, and SAFE keeping brings channel 1 back once the port is back.
TEST_F(StationWindowsOnSim, APullBeforeTheMirroredRefreshSendsNothingToTheClosedPort) {
  if (HasFatalFailure()) return;
  station->Programs[2][0] = SequenceStep{.SS = 2, .SV = 10, .FL = "ON"};
  station->Programs[2][1] = SequenceStep{.SS = 3, .SV = 20, .FL = "ON"};
  station->Programs[2][2] = SequenceStep{.SS = 2, .SV = 0, .FL = "OFF"};
  station->Programs[2][3] = SequenceStep{.SS = 2, .SV = 30, .FL = "ON"};
  ASSERT_TRUE(QTest::qWaitFor([&] { return monitor->Text_PV[2]->text() == "0."; }, 5000));
  QTest::mouseClick(monitor->Text_PV[2], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_FALSE(view.isNull());

  // After the third sample channel 1 leaves SAFE (its refresh is skipped, so the monitor cannot
  // put it back); after the fourth, whose report shows it out of SAFE, the cable is pulled before
  // the monitor's refresh is armed.
  const std::function<void()> arm = station->ArmMonitorRefresh;
  bool left_safe = false;
  bool pulled = false;
  station->ArmMonitorRefresh = [&, arm] {
    if (!left_safe && station->Logging.SampleCount >= 3) {
      left_safe = true;
      CTRL_SAFE_OFF(*station, 0);
      return;
    }
    if (left_safe && !pulled) {
      pulled = true;
      Signal(SIGUSR1);
      const QDeadlineTimer deadline(3000);
      while (sim.LogLinesWith("vanished").empty() && !deadline.hasExpired()) QThread::msleep(10);
    }
    arm();
  };
  size_t sets_at_return = 0;
  bool stepped_under_box = false;
  auto loss_watch = std::make_unique<BoxWatch>(12000, [&] {
    QTimer::singleShot(5000, [&] {
      Signal(SIGUSR2);
      sets_at_return = sim.LogLinesWith("SV_FLOW_SET").size();
    });
  });
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    if (BoxUp() && sets_at_return > 0) {
      stepped_under_box =
          stepped_under_box || sim.LogLinesWith("SV_FLOW_SET").size() > sets_at_return;
    }
  });
  look.start(50);
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return loss_watch->boxes >= 1; }, 25000));
  ASSERT_TRUE(QTest::qWaitFor([&] { return !SequenceWaiting(view->Sequence); }, 15000));
  look.stop();
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return view->Timer_Receive.Interval() == 0; }, 3000));
  const std::vector<std::string> boxes = loss_watch->texts;
  loss_watch.reset();

  ASSERT_EQ(boxes.size(), 1u) << boxes.front();
  EXPECT_EQ(boxes[0].rfind("Controller lost since ", 0), 0u) << boxes[0];
  EXPECT_TRUE(stepped_under_box);
  std::vector<std::string> sets;
  for (const std::string& line : sim.LogLinesWith("SV_FLOW_SET")) {
    sets.push_back(line.substr(line.find("value")));
  }
  EXPECT_EQ(sets,
            (std::vector<std::string>{"value 10 flow ON  accepted", "value 20 flow ON  accepted",
                                      "value 0 flow OFF  accepted", "value 30 flow ON  accepted"}));
  size_t safe_on_after_return = 0;
  bool back = false;
  for (const std::string& line : sim.LogLinesWith("")) {
    back = back || line.find("back on") != std::string::npos;
    if (back && line.find("SAFE_ON CH1 ") != std::string::npos) ++safe_on_after_return;
  }
  EXPECT_EQ(safe_on_after_return, 1u);

  BoxWatch save_watch(100, nullptr);
  QTest::mouseClick(view->BT[1], Qt::LeftButton);
  ASSERT_EQ(save_watch.texts.size(), 1u);
  EXPECT_NE(save_watch.texts[0].find("Save Complete"), std::string::npos) << save_watch.texts[0];
}

}  // namespace
