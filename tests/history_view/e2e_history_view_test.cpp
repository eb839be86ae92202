// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <memory>

#include "history_view/frm_history_view.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/frames.h"
#include "protocol/qt_serial_port.h"
#include "station/station.h"
#include "support/qt_sim_process.h"
#include "support/test_platform.h"
#include "widgets/qt_control_colours.h"

namespace {

// The monitor and the history view with the real serial adapter against kvx-sim (KVX-1000) on a
// pseudo-terminal, the view opened as the station opens it.
class HistoryViewLinkTest : public ::testing::Test {
 protected:
  // Each object is built on the ones before it: the port takes the simulator's folder, the station
  // the port, the monitor the station. When the simulator fails to start, the assertion returns
  // here with the pointers still null; gtest then skips the test body but still runs TearDown.
  void SetUp() override {
    ASSERT_TRUE(sim.Start(1, 1)) << sim.failure;
    platform.folder = sim.Folder();
    port = std::make_unique<QtSerialPort>(platform.folder);
    station = std::make_unique<Station>(*port, platform);
    station->MODEL_NO = 1;
    port->SetCommPort(1);
    port->SetSettings(" 9600,n,8,1");
    port->SetPortOpen(true);
    monitor = std::make_unique<Frm_Channel_Monitor>(*station, "KVX-1000");
    // The view lives on this handler's stack, so the handler returns when ShowModal does, after
    // the view has closed.
    monitor->OpenHistoryView = [this] {
      Frm_History_View view(*station, history, *monitor);
      view.ShowModal();
    };
  }

  // The monitor holds a reference to the station and goes first; the port is null here if SetUp
  // stopped at the simulator.
  void TearDown() override {
    monitor.reset();
    if (port && port->PortOpen()) port->SetPortOpen(false);
  }

  // One monitor poll, waiting in real time for the reply.
  void Poll() {
    // The sleep runs no Qt events, so Timer2 cannot fire during the wait; the reply is taken by
    // the direct call after it.
    monitor->Timer1_Timer();
    QThread::msleep(monitor->Timer2.Interval());
    monitor->Timer2_Timer();
  }

  SimProcess sim;
  TestPlatform platform;
  std::unique_ptr<QtSerialPort> port;
  std::unique_ptr<Station> station;
  HistoryViewState history;
  std::unique_ptr<Frm_Channel_Monitor> monitor;
};

TEST_F(HistoryViewLinkTest, TheMonitorOpensTheViewModalAndGetsThePollingBack) {
  // The demo plant flows on channels 1, 2, 5 and 8; the view's own first report shows 2 off and
  // 3 on.
  Poll();
  ASSERT_TRUE(station->Channels[1].FlowOn);
  // The commands go straight to the controller, and channel 2 was just seen flowing, so a later
  // "off" in the table must come from a fresh report.
  CTRL_FLOW_OFF(*station, 1);
  CTRL_FLOW_ON(*station, 2);
  monitor->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(monitor.get()));

  // An ASSERT inside the lambda leaves just the lambda, so this flag tells the test that the
  // checks ran to their end.
  bool checked = false;
  // Queued before the click below, because that click stays inside the view's modal loop until the
  // view closes; the checks run in that loop.
  QTimer::singleShot(0, [&] {
    auto* view = qobject_cast<Frm_History_View*>(QApplication::activeModalWidget());
    ASSERT_NE(view, nullptr);
    // Closing before the checks end would leave the test's loop waiting.
    struct CloseAtEnd {
      Frm_History_View* view;
      ~CloseAtEnd() { view->close(); }
    } close_at_end{view};
    EXPECT_EQ(view->windowModality(), Qt::ApplicationModal);
    EXPECT_FALSE(monitor->Timer1.Enabled() || monitor->Timer2.Enabled() ||
                 monitor->Timer_SUM.Enabled());
    ASSERT_TRUE(QTest::qWaitFor([&] { return view->Timer_Flow.Interval() == 0; }, 5000));
    for (int i = 0; i < 8; ++i) {
      // The simulator's channels 4 and 7 are absent, so they start out unselected.
      const bool present = i != 3 && i != 6;
      EXPECT_EQ(history.ChannelSelected[i], present) << i;
      const bool flow = i == 0 || i == 2 || i == 4 || i == 7;
      EXPECT_EQ(BackColor(view->BT_FLOW[i]),
                flow ? station->ChannelColorTable[i] : (Rgb{150, 150, 150}))
          << i;
    }
    ASSERT_TRUE(QTest::qWaitForWindowActive(view));
    QTest::mouseClick(view->BT[1], Qt::LeftButton);
    checked = true;
  });
  QTest::mouseClick(monitor->BT[1], Qt::LeftButton);
  ASSERT_TRUE(checked);
  EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
  // The message is read only when the expectation fails, and then the list is not empty.
  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();

  EXPECT_TRUE(station->MonitorActive);
  EXPECT_TRUE(monitor->Timer1.Running());
  EXPECT_TRUE(monitor->Timer2.Enabled());
  EXPECT_TRUE(monitor->Timer_SUM.Running());
  // Counted first, since the view has sent requests of its own; one more must follow from one
  // poll.
  const size_t requests = sim.LogLinesWith("REQUEST_ALL_DATA").size();
  Poll();
  EXPECT_EQ(sim.WaitForLogLines("REQUEST_ALL_DATA", requests + 1).size(), requests + 1);
  EXPECT_TRUE(station->Channels[2].FlowOn);
  EXPECT_FALSE(station->Channels[1].FlowOn);
}

}  // namespace
