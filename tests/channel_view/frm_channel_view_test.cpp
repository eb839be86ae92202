// SPDX-License-Identifier: MIT
#include "channel_view/frm_channel_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoreApplication>
#include <QMessageBox>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cmath>
#include <filesystem>

#include "alarms/alarm_outline.h"
#include "channel_view/channel_graph.h"
#include "channel_view/channel_view_state.h"
#include "protocol/frames.h"
#include "protocol/report_parser.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/main_settings_file.h"
#include "support/channel_state_builder.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/qt_box_watch.h"
#include "support/qt_timers_under_box.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "widgets/qt_canvas.h"
#include "widgets/qt_control_colours.h"

namespace {

// Drives the channel view window over a fake serial port, a temporary folder and a clock that the
// tests move by hand. A test prepares the station, opens the window, starts logging and then calls
// Second(), which makes the poll tick, delivers a report and makes the receive tick, so that a
// minute of logging takes no real minute. What the window did is read from the frames the port
// recorded, the platform's messages, the station's log buffer, the files and the pixels drawn. The
// sequence fixture adds a step program to the same set-up. The last tests cover closing, a lost
// port and a full disk, some of them with real message boxes and their event loops.
const Bytes kRequestAll{0x02, 0x00, 0x4D, 0x4D, 0x03};

std::string Text(const QLineEdit* box) {
  return box->text().toStdString();
}

std::string Text(const QLabel* label) {
  return label->text().toStdString();
}

std::string Text(const QtTextTable& table, int row, int column) {
  return table.Text(row, column).toStdString();
}

std::string Text(const QPushButton* button) {
  return button->text().toStdString();
}

Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

CommandArgs SetValueArgs(const std::string& value, const std::string& flow) {
  CommandArgs args;
  args.value = value;
  args.flow = flow;
  return args;
}

// Channel 3 (index 2) as the controller reports it: 100 sccm full scale at scale 1.
ReportedChannel Channel3(uint32_t pv = 40, uint32_t sv = 50, bool flow = false) {
  ReportedChannel c;
  c.flow = flow;
  c.unit = 0;
  c.full_scale = 100;
  c.sv = sv;
  c.divisor = 1;
  c.pv = pv;
  c.sum = 0;
  return c;
}

// Holds a station wired to the fake port and platform, with the window's lasting state beside it.
// The members are built in the order they need each other: the platform before the port, both
// before the station. The state is no part of the window, which lets a test close one window and
// open another on the same values.
class FrmChannelViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    platform.folder = folder.path;
    // The test clock stands in December 2026, so data files, the journal and recovered files go to
    // this year's folder.
    std::filesystem::create_directories(folder.path / "DATA" / "2026");
    port.SetCommPort(1);
    port.Open();
    // The monitor is a plain widget here. Its two hooks only record that they were called, and
    // tests read the records to see what a close or a tick asked of it.
    station.SetMonitorTimersEnabled = [this](bool on) { monitor_timers.push_back(on); };
    station.ArmMonitorRefresh = [this] {
      ++monitor_refreshes;
      if (on_monitor_refresh) on_monitor_refresh();
    };
    monitor.setWindowTitle("Channel Monitor");
    monitor.resize(300, 200);
    monitor.show();
  }

  void TearDown() override {
    // The window refers to members destroyed after this returns, so it is deleted first. The
    // pointer is null when a test has closed the window already, and deleting null does nothing.
    // The next line then runs the deletions still queued by deleteLater.
    delete view.data();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }

  // The monitor's side of an opening: it gave up control and chose the channel.
  void Open(int16_t model, int16_t channel = 3) {
    // The family and the channel must stand before the window is built, because it loads its boxes
    // then. The channel counts from 1 here, while the station's arrays and the command frames
    // count from 0: channel 3 is index 2.
    station.MODEL_NO = model;
    station.MonitorActive = false;
    station.ViewChannel = channel;
    view = new Frm_Channel_View(station, state, monitor);
    view->show();
  }

  // The controller's answer to one poll in the current family.
  Bytes Reply(const ReportedChannel& channel) const {
    // Family 0 answers with a record for one channel, here index 2. The other family sends one
    // report for all channels, in which the first two places are left empty and the third is the
    // viewed channel.
    if (station.MODEL_NO == 0) return ChannelRecordOf(2, channel);
    return AllChannelReportOf({std::nullopt, std::nullopt, channel});
  }

  // One logging second as the timers make it: the wall clock turns to the next second, the poll
  // tick sends, the controller answers and the receive tick reads the answer 500 ms later.
  void Second(const ReportedChannel& channel = Channel3()) {
    // Rounds up to the next whole second: from 61000 the poll falls at 62000 and the read at
    // 62500, and the next call starts from 62500 and polls at 63000. A call therefore always
    // enters a new second, without which the poll tick would send nothing.
    platform.now_ms = (platform.now_ms / 1000 + 1) * 1000;
    view->Timer_Logging_Timer();
    // A failed assertion here leaves only this helper, and the calling test goes on.
    ASSERT_EQ(view->Timer_Receive.Interval(), 500);
    platform.now_ms += 500;
    // The reply must be in the port before the receive tick, which reads what has arrived by then.
    port.Receive(Reply(channel));
    view->Timer_Receive_Timer();
  }

  // The test's clock drives the ticks; the window's own poll timer stays out of it.
  void StartLogging() {
    // One button both starts and stops logging, so its text is checked first: a start while
    // logging runs would stop it.
    ASSERT_EQ(Text(view->BT_LOGGING[0]), "Data Logging Start");
    view->BT_LOGGING_Click(0);
    // Left on, the real timer could poll between the calls whenever a test lets the event loop
    // run, and the frame counts would no longer be exact.
    view->Timer_Logging.SetEnabled(false);
  }

  void StopLogging() {
    ASSERT_EQ(Text(view->BT_LOGGING[0]), "Data Logging Stop");
    view->BT_LOGGING_Click(0);
  }

  std::vector<Bytes> Sent() const {
    std::vector<Bytes> frames;
    // Drops the send times. A test that checks the spacing of frames reads the port's own records.
    for (const auto& s : port.sent) frames.push_back(s.frame);
    return frames;
  }

  // The table's texts of rows 1 to 30: number, time, SV and PV joined by "|".
  std::vector<std::string> TableTexts() const {
    std::vector<std::string> rows;
    for (int i = 1; i <= 30; ++i) {
      const QtTextTable& table = *view->Data_Table;
      // Each filled cell's text ends in a space, so a full row reads like "1 |0:00:01 |50 |41 ".
      const std::string row = Text(table, i, view->kDataNo) + "|" +
                              Text(table, i, view->kDataTime) + "|" +
                              Text(table, i, view->kDataSV) + "|" + Text(table, i, view->kDataPV);
      // A row with four empty cells is left out, so the size of the result is the number of rows
      // in use and an empty table gives an empty list.
      if (row != "|||") rows.push_back(row);
    }
    return rows;
  }

  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  ChannelViewState state;
  QWidget monitor;
  // Becomes null by itself when the window is destroyed, which is how the tests see that a close
  // has really deleted it.
  QPointer<Frm_Channel_View> view;
  std::vector<bool> monitor_timers;
  int monitor_refreshes = 0;
  // Lets a test look at the window at the very moment it asks the monitor to refresh. It may stay
  // empty.
  std::function<void()> on_monitor_refresh;
};

TEST_F(FrmChannelViewTest, LoadShowsTheChannelAsTheMonitorLeftItAndSendsNothing) {
  station.REPEATNO = 3;
  station.Channels[2] =
      ChannelStateBuilder().Flow().Unit(1).FullScale(100).SV(25).Scale(10).PV(12.34);
  QPixmap icon(16, 16);
  icon.fill(Qt::red);
  monitor.setWindowIcon(QIcon(icon));
  // The clock counts from 09:30:00, so 83 seconds give the stamp 09_31_23.
  platform.now_ms = 83'000;
  Open(1);

  EXPECT_EQ(view->windowTitle(), "Single Channel View");
  EXPECT_EQ(view->size(), QSize(1286, 748));
  // Equal cache keys mean that the window took over the monitor's icon, not merely one that looks
  // the same.
  EXPECT_EQ(view->windowIcon().cacheKey(), monitor.windowIcon().cacheKey());
  EXPECT_EQ(Text(view->Lab_Title), "Channel 3");
  EXPECT_EQ(station.Logging.StartStamp, "2026-12-15 09_31_23");
  EXPECT_EQ(Text(view->Lab_StartTime), "Start Date Time [ 2026-12-15 09_31_23 ]");
  // Scale 10 shows one decimal: the PV of 12.34 appears as 12.3, the SV of 25 as 25.0 and the full
  // scale as 100.0.
  const char* status[] = {"12.3", "25.0", "100.0", "ON", "[slpm]", "0.000 e+0"};
  for (int k = 0; k < 6; ++k) EXPECT_EQ(Text(view->Text_Status[k]), status[k]) << k;
  EXPECT_EQ(BackColor(view->Text_Status[3]), (Rgb{60, 200, 100}));
  EXPECT_EQ(ForeColor(view->Text_Status[3]), (Rgb{160, 255, 200}));
  EXPECT_EQ(view->Pic_Text_Status[3]->BackColor(), (Rgb{60, 200, 100}));
  EXPECT_EQ(Text(view->Text_Setting[0]), "25.0");
  EXPECT_EQ(Text(view->Text_Setting[1]), "100.0");
  EXPECT_EQ(view->Combo->currentIndex(), 1);
  EXPECT_EQ(Text(view->BT_ONOFF), "ON");
  EXPECT_EQ(BackColor(view->BT_ONOFF), (Rgb{150, 230, 200}));
  EXPECT_EQ(Text(view->TXT_REPEAT), "3");

  EXPECT_EQ(view->Timer_Logging.Interval(), 0);
  EXPECT_EQ(Text(view->BT_LOGGING[0]), "Data Logging Start");
  EXPECT_EQ(BackColor(view->BT_LOGGING[0]), (Rgb{140, 190, 240}));
  for (QPushButton* button : {view->BT_LOGGING[1], view->BT[1], view->BT[2]}) {
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(BackColor(button), (Rgb{140, 190, 240}));
  }
  for (QPushButton* button : view->BT_BB) EXPECT_FALSE(button->isEnabled());
  EXPECT_TRUE(view->Check2->isChecked());

  // Gives the window's real timers a tenth of a second to run, so that a frame sent on opening
  // would show up.
  QTest::qWait(100);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmChannelViewTest, AUnitCodeWithoutAnEntryShowsNoneAndItsSetRecordsNothing) {
  const struct {
    int16_t unit;
    int index;
  } cases[] = {{0, 0}, {2, 2}, {3, -1}, {-1, -1}, {255, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.unit);
    station.Channels[2].UnitCode = c.unit;
    Open(1);
    // Codes 0 and 2 select the entry of the same index. For 3, -1 and 255 the combo box has no
    // entry, and Qt's index for no selection is -1.
    EXPECT_EQ(view->Combo->currentIndex(), c.index);
    view->BT_SET_Click(2);
    EXPECT_EQ(state.UnitSetPending, c.index >= 0);
    // A recorded request disables the Set buttons until it is sent, so button 0 stays enabled
    // exactly when the unit request was not taken.
    EXPECT_EQ(view->BT_SET[0]->isEnabled(), c.index < 0);
    // The state outlives the window, so a request recorded in this case is cleared before the next
    // one.
    state = {};
    delete view.data();
  }
}

// The viewed channel's alarm outlines the status panel and names the rule above it; a click on the
// outline acknowledges it, a click inside the panel does not; ended, it leaves the panel as before.
TEST_F(FrmChannelViewTest, AnActiveAlarmOutlinesTheStatusPanelAndAClickOnItAcknowledges) {
  station.MODEL_NO = 1;
  // A parsed report gives the channel real values before the opening, so the picture kept for
  // comparison is that of a channel in normal use.
  port.Receive(Reply(Channel3()));
  ParseAllChannelReport(station);
  Open(1);
  ASSERT_TRUE(QTest::qWaitForWindowExposed(view));
  // A deep copy, because the picture box goes on drawing into its own image. The reference taken
  // further down follows that live image instead.
  const QImage before = view->Pic_Status->Image().copy();
  station.Alarms.Rules[2][kNoFlowAlarm].On = true;
  AlarmState& alarm = station.Alarms.States[2][kNoFlowAlarm];
  alarm.Active = true;
  view->Data_Refresh();
  const QImage& status = view->Pic_Status->Image();
  const int w = view->Pic_Status->width(), h = view->Pic_Status->height();
  EXPECT_EQ(At(status, 1, 1), kAlarmRed);
  EXPECT_EQ(At(status, w - 1, h / 2), kAlarmRed);
  EXPECT_EQ(At(status, w / 2, h - 1), kAlarmRed);
  const QRect place = view->Pic_Status->geometry();
  int red = 0;
  for (int y = place.top() - 17; y < place.top() - 3; ++y) {
    for (int x = place.left() + 150; x < place.right(); ++x) {
      // Counts reddish pixels in a band 14 rows high just above the panel, starting 150 pixels in
      // from its left edge. A threshold on each colour is used because smoothed letters have few
      // pixels of the pure alarm red.
      const Rgb c = At(view->Pic_Panel->Image(), x, y);
      red += c.r > 150 && c.g < 100 && c.b < 100;
    }
  }
  EXPECT_GT(red, 10) << "the name above the panel";

  // Three pixels from the bottom edge still hits the outline, while the later click near the
  // middle of the panel does not.
  QTest::mouseClick(view->Pic_Status, Qt::LeftButton, {}, QPoint(w / 2, h - 3));
  EXPECT_TRUE(alarm.Acknowledged);
  alarm.Acknowledged = false;
  QTest::mouseClick(view->Pic_Status, Qt::LeftButton, {}, QPoint(w / 2, h / 2 + 3));
  EXPECT_FALSE(alarm.Acknowledged) << "inside the panel is no outline";

  alarm.Active = false;
  view->Data_Refresh();
  // The whole image is compared, so no trace of the outline may stay behind.
  EXPECT_EQ(view->Pic_Status->Image(), before);
}

TEST_F(FrmChannelViewTest, AViewChannelOutsideOneToEightIsReportedByTheRefresh) {
  Open(1, 9);
  // The number in brackets is the error's, as in the poll errors further down, and not the
  // channel's, although both are 9 here.
  EXPECT_NE(std::find(platform.messages.begin(), platform.messages.end(),
                      "Data_Refresh [9] Subscript out of range"),
            platform.messages.end());
}

// Typed and clicked as an operator would: 150 above a full scale of 100 is held to 100, waits with
// the buttons for logging, and goes out with the selector at the first receive tick.
TEST_F(FrmChannelViewTest, ASetValueWaitsForLoggingAndIsHeldToTheFullScale) {
  station.MODEL_NO = 1;
  // The report comes before the opening because the limit for a typed value is the channel's full
  // scale, 100 in this report.
  port.Receive(Reply(Channel3()));
  ParseAllChannelReport(station);
  Open(1);
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  ASSERT_EQ(Text(view->Text_Status[2]), "100.");

  view->Text_Setting[0]->selectAll();
  QTest::keyClicks(view->Text_Setting[0], "150");
  QTest::mouseClick(view->BT_SET[0], Qt::LeftButton);
  // The box itself is corrected when the button is clicked, so the operator sees the value that
  // will go out.
  EXPECT_EQ(Text(view->Text_Setting[0]), "100");
  EXPECT_TRUE(view->Text_Setting[0]->isReadOnly());
  EXPECT_TRUE(state.SvSetPending);
  for (QPushButton* button : view->BT_SET) {
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(button->cursor().shape(), Qt::WaitCursor);
  }
  EXPECT_GE(platform.do_events, 1);

  // While the set value waits the selector takes no clicks.
  QTest::mouseClick(view->BT_ONOFF, Qt::LeftButton);
  EXPECT_EQ(Text(view->BT_ONOFF), "ON");

  // Logging off: no poll, no receive tick; the request waits.
  QTest::qWait(50);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_FALSE(view->BT_SET[1]->isEnabled());

  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  EXPECT_EQ(Text(view->BT_LOGGING[0]), "Data Logging Stop");
  // Logging was started by a real click instead of StartLogging(), so the poll timer has to be
  // stopped here.
  view->Timer_Logging.SetEnabled(false);
  Second();
  // The poll goes first and the command follows in its receive tick. The flow "ON" comes from the
  // selector: the report said the flow is off.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{kRequestAll, *BuildFrame(1, Command::SV_FLOW_SET, 2,
                                                                 SetValueArgs("100", "ON"))}));
  EXPECT_FALSE(state.SvSetPending);
  EXPECT_FALSE(view->Text_Setting[0]->isReadOnly());
  for (QPushButton* button : view->BT_SET) {
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmChannelViewTest,
       TheFullScaleIsRefusedWhileFlowIsOnAndOnlyItAndTheSetValueLockTheSelector) {
  station.MODEL_NO = 1;
  port.Receive(Reply(Channel3(40, 50, true)));
  ParseAllChannelReport(station);
  Open(1);
  // Index 1 is the full scale. The refusal must leave nothing behind: no request, no locked box
  // and no waiting cursor.
  view->BT_SET_Click(1);
  EXPECT_EQ(platform.messages, std::vector<std::string>{"Please Turn Off Flow-Status"});
  EXPECT_FALSE(state.FsSetPending);
  for (QPushButton* button : view->BT_SET) {
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(button->cursor().shape(), Qt::BitmapCursor);
  }
  EXPECT_FALSE(view->Text_Setting[1]->isReadOnly());

  station.Channels[2].FlowOn = false;
  view->BT_SET_Click(1);
  EXPECT_TRUE(state.FsSetPending);
  EXPECT_TRUE(view->Text_Setting[1]->isReadOnly());
  view->BT_ONOFF_Click();
  EXPECT_EQ(Text(view->BT_ONOFF), "ON");

  // Exchanges the waiting request by hand, from the full scale, which locks the selector, to the
  // unit, which does not.
  state.FsSetPending = false;
  state.UnitSetPending = true;
  view->BT_ONOFF_Click();
  EXPECT_EQ(Text(view->BT_ONOFF), "OFF");
  EXPECT_EQ(BackColor(view->BT_ONOFF), (Rgb{230, 150, 150}));
  view->BT_ONOFF_Click();
  EXPECT_EQ(Text(view->BT_ONOFF), "ON");
}

TEST_F(FrmChannelViewTest, EachFamilyPollsOncePerWallClockSecond) {
  for (int16_t model : {0, 1}) {
    SCOPED_TRACE(model);
    port.sent.clear();
    platform.now_ms = 0;
    // The last polled second is part of this state. It must be 0 again, as after the first family
    // it holds 1, the very second polled below.
    state = {};
    Open(model);
    StartLogging();
    platform.now_ms = 1000;
    view->Timer_Logging_Timer();
    if (model == 0) {
      ASSERT_EQ(port.sent.size(), 8u);
      for (int ch = 0; ch < 8; ++ch) {
        EXPECT_EQ(port.sent[ch].frame, *BuildFrame(0, Command::REQUEST_CH_DATA, int16_t(ch)));
        // Family 0 needs one request per channel, 50 ms apart: the first goes out at 1000 and the
        // eighth at 1350. The other family asks for all channels in one frame.
        EXPECT_EQ(port.sent[ch].at_ms, 1000 + 50 * ch);
      }
    } else {
      EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
    }
    EXPECT_EQ(view->Timer_Receive.Interval(), 500);
    EXPECT_EQ(state.LastPollSecond, 1);

    // Later ticks in the same second send nothing.
    const size_t sent = port.sent.size();
    view->Timer_Logging_Timer();
    EXPECT_EQ(port.sent.size(), sent);
    delete view.data();
  }
}

TEST_F(FrmChannelViewTest, WithThePortClosedThePollSendsNothingAndTriesAgainNextTick) {
  Open(1);
  StartLogging();
  // The port is closed without being marked as wanted, so this is not a lost controller: no
  // receive tick is armed and no sample is taken. The tests that set PortWanted expect both.
  port.SetPortOpen(false);
  platform.now_ms = 5000;
  view->Timer_Logging_Timer();
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(view->Timer_Receive.Interval(), 0);
  // A poll that did not go out leaves the second unmarked. The tick 20 ms later, still in second
  // 5, can therefore send it.
  EXPECT_EQ(state.LastPollSecond, 0);
  EXPECT_TRUE(platform.messages.empty());

  port.SetPortOpen(true);
  platform.now_ms += 20;
  view->Timer_Logging_Timer();
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
  EXPECT_EQ(state.LastPollSecond, 5);
}

TEST_F(FrmChannelViewTest, PollErrorsAreReportedInTheirShortFormAnd8021EndsTheProgram) {
  Open(1);
  StartLogging();
  port.fail_output_with = 8005;
  platform.now_ms = 1000;
  view->Timer_Logging_Timer();
  EXPECT_EQ(platform.messages,
            std::vector<std::string>{"Timer_Logging_Timer [8005] Write failure"});
  EXPECT_FALSE(platform.ended);
  port.fail_output_with = 8021;
  // Moves to a new second, since a tick in a second already polled sends nothing and would meet no
  // error.
  platform.now_ms = 2000;
  // The fake platform reports the end of the program by an exception, after the message has been
  // recorded.
  EXPECT_THROW(view->Timer_Logging_Timer(), ProgramEnded);
  EXPECT_EQ(platform.messages.back(), "Timer_Logging_Timer [8021] Write failure");
}

// The order of one receive tick as the window runs it: the sample is taken from the report just
// parsed before the request goes out, and the status, graph and table are shown before the
// monitor is asked to mirror the table.
TEST_F(FrmChannelViewTest, OneReceiveTickParsesSamplesSendsThenShowsAndMirrors) {
  station.MODEL_NO = 1;
  port.Receive(Reply(Channel3()));
  ParseAllChannelReport(station);
  Open(1);
  view->Text_Setting[0]->setText("30");
  view->BT_SET_Click(0);
  StartLogging();
  std::vector<std::string> seen;
  platform.on_do_events = [&] {
    // Two frames sent means that the poll and the set command are both out. The check for an empty
    // list keeps only the first such moment, as events may be processed more often than once.
    if (port.sent.size() == 2 && seen.empty()) {
      seen.push_back("send: samples " + std::to_string(station.Logging.SampleCount) + ", PV box " +
                     Text(view->Text_Status[0]) + ", time " + Text(view->Lab_LoggingTime));
    }
  };
  on_monitor_refresh = [&] {
    seen.push_back("mirror: PV box " + Text(view->Text_Status[0]) + ", row 1 " +
                   Text(*view->Data_Table, 1, view->kDataPV));
  };
  Second(Channel3(40));
  // The first second repeats the PV of 40 that was loaded, and only this one brings a new number.
  // That the mirror call already finds 41 in the box and in row 1 shows that the drawing came
  // first. Row 1 was empty before, because the table leaves out sample 0.
  Second(Channel3(41));
  EXPECT_EQ(seen, (std::vector<std::string>{
                      "send: samples 1, PV box 40., time Logging Time [ 0:00:00 ]",
                      "mirror: PV box 40., row 1 ",
                      "mirror: PV box 41., row 1 41 ",
                  }));
  EXPECT_EQ(station.Logging.PvSamples[0][2], 40);
  EXPECT_EQ(station.Logging.PvSamples[1][2], 41);
  // The graph was drawn: its y axis stands.
  EXPECT_EQ(At(view->BB->Image(), 80, 202), (Rgb{255, 255, 255}));
}

TEST_F(FrmChannelViewTest, MonitorDownAndUpAndClosingRestoresTheMonitor) {
  Open(1);
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  QTest::mouseClick(view->BT[2], Qt::LeftButton);
  EXPECT_TRUE(monitor.windowState() & Qt::WindowMinimized);
  EXPECT_EQ(Text(view->BT[2]), "Monitor Up");
  QTest::mouseClick(view->BT[2], Qt::LeftButton);
  EXPECT_FALSE(monitor.windowState() & Qt::WindowMinimized);
  EXPECT_EQ(Text(view->BT[2]), "Monitor Down");

  // The monitor is left minimised on purpose, so that the close has something to restore.
  QTest::mouseClick(view->BT[2], Qt::LeftButton);
  ASSERT_TRUE(monitor.windowState() & Qt::WindowMinimized);
  StartLogging();
  Second();
  Second();
  ASSERT_EQ(station.Logging.SampleCount, 2);
  view->BT_SET_Click(0);
  ASSERT_TRUE(state.SvSetPending);

  QTest::mouseClick(view->BT[0], Qt::LeftButton);
  // A closed window is deleted only when its deferred-delete event is handled. Without this line
  // the pointer would still be set.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
  EXPECT_FALSE(monitor.windowState() & Qt::WindowMinimized);
  EXPECT_TRUE(station.MonitorActive);
  // Exactly one call, with true: the monitor's timers are switched on once and not off and on
  // again.
  EXPECT_EQ(monitor_timers, std::vector<bool>{true});
  EXPECT_EQ(station.Logging.SampleCount, 0);
  // An emptied buffer keeps one sample slot, so its size is 1 while the sample count is 0.
  EXPECT_EQ(station.Logging.PvSamples.size(), 1u);
  EXPECT_FALSE(state.SvSetPending) << "a request left waiting is dropped";
}

// The window-level values outlive the window; a request left waiting does not, or the next opening
// would send it with reloaded entries and the selector back at "ON".
TEST_F(FrmChannelViewTest, ReopeningKeepsTheWindowsValuesButNotAWaitingRequest) {
  station.MODEL_NO = 1;
  port.Receive(Reply(Channel3()));
  ParseAllChannelReport(station);
  Open(1);
  StartLogging();
  for (int k = 0; k < 40; ++k) Second();
  StopLogging();
  ASSERT_EQ(state.PageEnd, 40);
  const int16_t last_poll = state.LastPollSecond;
  // Makes the waiting request differ from what a new window loads: the value 10 against the
  // reported 50, and the selector on OFF. Any leftover would show.
  view->Text_Setting[0]->setText("10");
  view->BT_ONOFF_Click();
  ASSERT_EQ(Text(view->BT_ONOFF), "OFF");
  view->BT_SET_Click(0);
  view->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_TRUE(view.isNull());

  port.sent.clear();
  Open(1);
  EXPECT_EQ(state.PageEnd, 40);
  EXPECT_EQ(state.LastPollSecond, last_poll);
  EXPECT_EQ(Text(view->BT_ONOFF), "ON");
  for (QPushButton* button : view->BT_SET) EXPECT_TRUE(button->isEnabled());
  StartLogging();
  Second();
  // The first receive tick of the new window is where a leftover request would go out, so one
  // logging second is enough to tell.
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll}) << "no set value from the last opening";
}

TEST_F(FrmChannelViewTest, LoggingShowsTheTimeAndTheTableFromTheSecondSampleOn) {
  Open(1);
  platform.now_ms = 61'000;
  StartLogging();
  // The stamp is taken again at the start of logging: 61 seconds after 09:30:00 is 09_31_01.
  EXPECT_EQ(Text(view->Lab_StartTime), "Start Date Time [ 2026-12-15 09_31_01 ]");
  for (QPushButton* button : {view->BT_LOGGING[1], view->BT[1], view->BT_BB[0]}) {
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(BackColor(button), (Rgb{200, 200, 200}));
  }
  EXPECT_TRUE(view->BT[2]->isEnabled());
  EXPECT_EQ(BackColor(view->BT_LOGGING[0]), (Rgb{60, 230, 255}));

  Second(Channel3(40, 50));
  EXPECT_EQ(Text(view->Lab_LoggingTime), "Logging Time [ 0:00:00 ]");
  // Sample 0 is counted and timed but never listed. Row 1 starts with sample 1, so the table stays
  // empty until the second report.
  EXPECT_TRUE(TableTexts().empty());
  Second(Channel3(41, 50));
  Second(Channel3(42, 50));
  EXPECT_EQ(Text(view->Lab_LoggingTime), "Logging Time [ 0:00:02 ]");
  EXPECT_EQ(TableTexts(), (std::vector<std::string>{"1 |0:00:01 |50 |41 ", "2 |0:00:02 |50 |42 "}));

  for (int k = 3; k < 45; ++k) Second(Channel3(k, 50));
  const std::vector<std::string> rows = TableTexts();
  ASSERT_EQ(rows.size(), 30u);
  // 45 samples, numbered 0 to 44, are in the log by now, and the 30 rows show the newest of them,
  // 15 to 44.
  EXPECT_EQ(rows.front(), "15 |0:00:15 |50 |15 ");
  EXPECT_EQ(rows.back(), "44 |0:00:44 |50 |44 ");

  // Stopping and starting again keeps the stamp and goes on numbering.
  StopLogging();
  // Ten seconds pass without logging, yet the next row is 45 at 0:00:45: the time shown is the
  // sample's number in seconds, not the time of day.
  platform.now_ms += 10'000;
  StartLogging();
  EXPECT_EQ(Text(view->Lab_StartTime), "Start Date Time [ 2026-12-15 09_31_01 ]");
  Second(Channel3(45, 50));
  EXPECT_EQ(TableTexts().back(), "45 |0:00:45 |50 |45 ");
}

TEST_F(FrmChannelViewTest, PagingMovesThroughTheLogWithinItsBounds) {
  Open(1);
  StartLogging();
  for (int k = 0; k < 100; ++k) Second(Channel3(k % 100, 50));
  StopLogging();
  EXPECT_EQ(state.PageEnd, 100);
  for (QPushButton* button : view->BT_BB) {
    EXPECT_TRUE(button->isEnabled());
    EXPECT_EQ(BackColor(button), (Rgb{140, 190, 240}));
  }
  const struct {
    int button;
    int32_t page_end;
    const char* first;
    const char* last;
  } steps[] = {
      {1, 80, "50 |0:00:50 |50 |50 ", "79 |0:01:19 |50 |79 "},
      {0, 31, "1 |0:00:01 |50 |1 ", "30 |0:00:30 |50 |30 "},
      {3, 100, "70 |0:01:10 |50 |70 ", "99 |0:01:39 |50 |99 "},
      {2, 100, "70 |0:01:10 |50 |70 ", "99 |0:01:39 |50 |99 "},
  };
  for (const auto& step : steps) {
    SCOPED_TRACE(step.button);
    QTest::mouseClick(view->BT_BB[step.button], Qt::LeftButton);
    EXPECT_EQ(state.PageEnd, step.page_end);
    const std::vector<std::string> rows = TableTexts();
    ASSERT_EQ(rows.size(), 30u);
    EXPECT_EQ(rows.front(), step.first);
    EXPECT_EQ(rows.back(), step.last);
  }
  EXPECT_TRUE(platform.messages.empty());

  // A reset empties the log, the table and the graph and puts the paging out of use.
  view->BT_LOGGING_Click(1);
  EXPECT_EQ(station.Logging.SampleCount, 0);
  EXPECT_EQ(Text(view->Lab_LoggingTime), "Logging Time  [ 0:00:00 ]");
  EXPECT_TRUE(TableTexts().empty());
  EXPECT_EQ(At(view->BB->Image(), 80, 202), (Rgb{39, 69, 101}));
  for (QPushButton* button : view->BT_BB) {
    EXPECT_FALSE(button->isEnabled());
    EXPECT_EQ(BackColor(button), (Rgb{200, 200, 200}));
  }
  // With 30 samples or fewer, a stop leaves them so.
  StartLogging();
  // 30 samples fill 29 rows, since the first is not listed. Everything fits on one page, and the
  // paging buttons stay disabled.
  for (int k = 0; k < 30; ++k) Second();
  StopLogging();
  for (QPushButton* button : view->BT_BB) EXPECT_FALSE(button->isEnabled());
}

TEST_F(FrmChannelViewTest, TheTableWritesValuesInItsOwnPicturesForTheScale) {
  const struct {
    uint16_t divisor;
    uint32_t sv;
    uint32_t pv;
    const char* row;
  } cases[] = {
      {100, 500, 1234, "1 |0:00:01 |5.00 |12.34 "},
      {1, 12, 7, "1 |0:00:01 |12 |7 "},
      {1000, 1500, 250, "1 |0:00:01 |1.500 |0.250 "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.divisor);
    station.Channels = {};
    // Without an empty buffer, the second case would go on numbering after the first one's
    // samples.
    ResetLoggingBuffer(station);
    Open(1);
    StartLogging();
    ReportedChannel channel = Channel3(c.pv, c.sv);
    channel.divisor = c.divisor;
    channel.full_scale = 10000;
    Second(channel);
    // The second report is the one that shows, as the table does not list sample 0.
    Second(channel);
    EXPECT_EQ(TableTexts(), std::vector<std::string>{c.row});
    delete view.data();
  }

  // A plain number at scale 1: a fraction logged at that scale shows as it is.
  Open(1);
  station.Channels[2].Scale = 1;
  // Written straight into the buffer, because a report with divisor 1 can carry no fraction. The
  // third number of a sample belongs to channel 3.
  station.Logging.SvSamples.assign(2, LogSample{0, 0, 12.5});
  station.Logging.PvSamples.assign(2, LogSample{0, 0, 3.25});
  station.Logging.SampleCount = 2;
  view->Draw_Table(2);
  EXPECT_EQ(TableTexts(), std::vector<std::string>{"1 |0:00:01 |12.5 |3.25 "});
}

TEST_F(FrmChannelViewTest, SaveDataWritesTheChannelsFileAndNamesItOnlyWhenSaved) {
  platform.now_ms = 0;
  Open(1);
  StartLogging();
  Second(Channel3(40, 50));
  Second(Channel3(41, 50));
  StopLogging();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  QTest::mouseClick(view->BT[1], Qt::LeftButton);

  const std::filesystem::path file =
      folder.path / "DATA" / "2026" / ("[CH3]" + station.Logging.StartStamp + ".CSV");
  // The file holds sample 0 as well, unlike the table on the screen, and its lines end in CR and
  // LF.
  EXPECT_EQ(ReadBytes(file), "NUM, Time, SV, PV\r\n0,0:00:00,50,40\r\n1,0:00:01,50,41\r\n");
  EXPECT_EQ(platform.messages, std::vector<std::string>{file.string() + "\r\n\r\nSave Complete"});
  EXPECT_TRUE(file.string().ends_with("/DATA/2026/[CH3]2026-12-15 09_30_00.CSV"));

  // A failed save shows its error alone.
  platform.messages.clear();
  // With the folder gone the file cannot be created. One message must come, the error, and no
  // "Save Complete" after it.
  std::filesystem::remove_all(folder.path);
  view->BT_Click(1);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_TRUE(platform.messages[0].starts_with("SaveDataLoggingFile [ERR:76]"))
      << platform.messages[0];
}

// Each second the graph is drawn again only in the columns the new sample can change: it must show
// what drawing it whole shows, while it fills and once it is full and moves, with the SV line
// switched off and on, after a change of the full scale and after a reset.
TEST_F(FrmChannelViewTest, TheGraphDrawnInPartShowsWhatDrawingItWholeShows) {
  Open(1);
  StartLogging();
  QtPictureBox whole;
  // The labels on the axes are part of the comparison, so both boxes need the same font.
  whole.setFont(view->BB->font());
  // The number of samples that fit, at 10 pixels each beside 110 pixels of margin. Running 25
  // seconds beyond it covers the moving graph as well as the filling one.
  const int visible = (view->BB->width() - 110) / 10;
  for (int s = 0; s < visible + 25; ++s) {
    SCOPED_TRACE(s);
    if (s == 40) view->Check2->setChecked(false);
    if (s == 50) view->Check2->setChecked(true);
    if (s == visible + 15) {
      // Logging has to stop before the reset, whose button is disabled while logging runs. The 10
      // seconds left in the loop then fill the emptied graph again.
      StopLogging();
      view->BT_LOGGING_Click(1);
      StartLogging();
    }
    ReportedChannel channel =
        Channel3(static_cast<uint32_t>(50 + 40 * std::sin(s / 5.0)), s < 20 ? 50 : 70, true);
    if (s >= 60) channel.full_scale = 500;
    Second(channel);
    whole.resize(view->BB->size());
    {
      // The inner block ends the batch, so the drawing is complete before the images are compared.
      const QtCanvas::Batch batch(whole.Canvas());
      DrawChannelGraph(whole.Canvas(), station, whole.width(), whole.height(),
                       station.Logging.SampleCount - 1, view->Check2->isChecked());
    }
    const QRect shown(QPoint(0, 0), view->BB->size());
    ASSERT_EQ(view->BB->Image().copy(shown), whole.Image().copy(shown));
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmChannelViewTest, TheLayoutFollowsTheWidthAndEmptiesTheTableAndTheGraph) {
  Open(1);
  view->resize(900, 600);
  // At 15 twips to the pixel, 19290 by 11220 twips are 1286 by 748 pixels.
  EXPECT_EQ(view->size(), QSize(1286, 748)) << "never smaller than 19290 by 11220 twips";

  const struct {
    int width;
    bool wide;
  } cases[] = {{1466, false}, {1467, true}, {1466, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.width);
    view->resize(c.width, 800);
    const ChannelViewLayout l = LayoutChannelView(c.width, 800, 0);
    EXPECT_EQ(view->Tab_BTBOX[0]->isVisible(), !c.wide);
    EXPECT_EQ(view->Lab_Data->isVisible(), c.wide);
    EXPECT_EQ(view->Lab_Time->isVisible(), c.wide);
    EXPECT_TRUE(view->PicBG_Data->isVisible());
    EXPECT_EQ(view->PicBG_Timer->isVisible(), c.wide);
    EXPECT_EQ(view->PicBG_Timer->geometry(), QRect(l.PicBG_Timer.left, l.PicBG_Timer.top,
                                                   l.PicBG_Timer.width, l.PicBG_Timer.height));
    EXPECT_EQ(view->BB->geometry(), QRect(l.BB.left, l.BB.top, l.BB.width, l.BB.height));
    EXPECT_EQ(view->BTBOX[0]->geometry(),
              QRect(l.BTBOX[0].left, l.BTBOX[0].top, l.BTBOX[0].width, l.BTBOX[0].height));
    // The last table row stands for the others: a wrong row height or start would add up and show
    // most there.
    const ControlRect pv = view->Data_Table->CellPlace(30, view->kDataPV);
    const ControlRect want = l.table[30].Lab_Data_PV;
    EXPECT_EQ(QRect(pv.left, pv.top, pv.width, pv.height),
              QRect(want.left, want.top, want.width, want.height));
    EXPECT_EQ(view->Lab_NUM[19]->text(), "20");
  }

  // The tabs choose in narrow mode.
  view->BT_Tab_Click(1);
  EXPECT_FALSE(view->PicBG_Data->isVisible());
  EXPECT_TRUE(view->PicBG_Timer->isVisible());
  view->BT_Tab_Click(0);
  EXPECT_TRUE(view->PicBG_Data->isVisible());

  // Outlines: the graph black, the paging buttons white, the bottom buttons and lists dark grey.
  const QImage& bg = view->BG->Image();
  const QRect graph = view->BB->geometry();
  // Outlines are drawn on the background just outside a control, hence one pixel to the left of
  // the graph here.
  EXPECT_EQ(At(bg, graph.left() - 1, graph.top() + 20), (Rgb{0, 0, 0}));
  const QRect page = view->BTBOX_BB[3]->geometry();
  EXPECT_EQ(At(bg, page.left() + 5, page.top() - 1), (Rgb{255, 255, 255}));
  const QRect close = view->BTBOX[0]->geometry();
  EXPECT_EQ(At(bg, close.left() + 5, close.bottom() + 1), (Rgb{100, 100, 100}));
  EXPECT_EQ(At(view->BB->Image(), 0, 0), (Rgb{40, 40, 40})) << "the graph's lightened corner";

  // A layout pass empties the table rows and the graph until the next tick.
  StartLogging();
  for (int k = 0; k < 3; ++k) Second(Channel3(50 + k));
  StopLogging();
  ASSERT_FALSE(TableTexts().empty());
  ASSERT_EQ(At(view->BB->Image(), 80, 202), (Rgb{255, 255, 255}));
  view->resize(1300, 800);
  EXPECT_TRUE(TableTexts().empty());
  EXPECT_EQ(At(view->BB->Image(), 80, 202), (Rgb{39, 69, 101}));
}

TEST_F(FrmChannelViewTest, TheRepeatControlLooksAsTheStoredModeSays) {
  for (int16_t mode : {1, 2, 0}) {
    SCOPED_TRACE(mode);
    station.REPEATMO = mode;
    Open(1);
    // Wide enough for the timer panel to be shown beside the data. In Qt a widget counts as
    // visible only when its parents are, so in the narrow layout the repeat box would look hidden
    // in every mode.
    view->resize(1500, 800);
    EXPECT_EQ(Text(view->BT_REPEAT), mode == 1 ? "Repeat" : "Count");
    EXPECT_EQ(view->BOX_REPEAT->isVisible(), mode != 1);
    const QRect box = view->BOX_REPEAT->geometry();
    // One pixel above the box, where its outline runs: white while the box is shown and the
    // panel's grey when "Repeat" hides it.
    EXPECT_EQ(At(view->PicBG_Timer->Image(), box.left() + 3, box.top() - 1),
              mode == 1 ? (Rgb{210, 210, 210}) : (Rgb{255, 255, 255}));
    delete view.data();
  }
}

// ---- The time sequence and the totalizer check ----

SequenceStep Step(int16_t ss, double sv, const char* flow) {
  SequenceStep step;
  step.SS = ss;
  step.SV = sv;
  step.FL = flow;
  return step;
}

// The three looks of a step row: idle with no time set, armed with time left to run, and finished
// once its time has counted down to zero.
constexpr Rgb kIdle{255, 255, 255};
constexpr Rgb kArmed{255, 255, 210};
constexpr Rgb kFinished{200, 200, 200};

std::string Times(const Frm_Channel_View& view, int row) {
  return Text(view.TXT_HH[row]) + "," + Text(view.TXT_MM[row]) + "," + Text(view.TXT_SS[row]);
}

// The row's colour as the operator sees it: on its four boxes and their frames alike.
Rgb RowColour(const Frm_Channel_View& view, int row) {
  const Rgb colour = BackColor(view.TXT_HH[row]);
  for (QLineEdit* box : {view.TXT_MM[row], view.TXT_SS[row], view.TXT_SV[row]}) {
    EXPECT_EQ(BackColor(box), colour) << row;
  }
  for (QtPictureBox* frame :
       {view.BOX_HH[row], view.BOX_MM[row], view.BOX_SS[row], view.BOX_SV[row]}) {
    EXPECT_EQ(frame->BackColor(), colour) << row;
  }
  return colour;
}

Bytes SetValueFrame(const std::string& sv, const std::string& flow) {
  return *BuildFrame(1, Command::SV_FLOW_SET, 2, SetValueArgs(sv, flow));
}

// Adds to the base fixture a step program for channel 3 and a view of what each second sends
// beyond its poll, which is where the program's commands appear.
class FrmChannelViewSequenceTest : public FrmChannelViewTest {
 protected:
  // Channel 3 reported at scale 1 with a full scale of 100, and its program, before the opening.
  void OpenWithProgram(std::initializer_list<std::pair<int, SequenceStep>> steps) {
    station.MODEL_NO = 1;
    // Both the report and the steps must be in the station before the opening: the window loads
    // its rows then, and typed set values are held to the reported full scale.
    port.Receive(Reply(Channel3()));
    ParseAllChannelReport(station);
    for (const auto& [row, step] : steps) station.Programs[2][row] = step;
    Open(1);
  }

  // The frames a logging second sent besides its poll.
  std::vector<Bytes> SecondSends() {
    port.sent.clear();
    Second();
    std::vector<Bytes> frames = Sent();
    // The first frame of a logging second is the poll. This needs logging on and the port open, as
    // there must be a frame to remove.
    frames.erase(frames.begin());
    return frames;
  }
};

TEST_F(FrmChannelViewSequenceTest, TheProgramRunsSecondBySecondWhileLoggingAndShowsItsRows) {
  // Row 1 has no time and is passed over, so row 2 must follow directly after row 0.
  OpenWithProgram({{0, Step(3, 10, "ON")}, {2, Step(2, 20, "OFF")}});
  EXPECT_EQ(Times(*view, 0), "0,0,3");
  EXPECT_EQ(Text(view->TXT_SV[0]), "10");
  EXPECT_EQ(Text(view->TXT_FLOW[0]), "ON");
  EXPECT_TRUE(view->TXT_FLOW[0]->isReadOnly());
  EXPECT_EQ(BackColor(view->TXT_FLOW[0]), (Rgb{150, 230, 200}));
  EXPECT_EQ(ForeColor(view->TXT_FLOW[0]), (Rgb{0, 50, 0}));
  EXPECT_EQ(BackColor(view->TXT_FLOW[2]), (Rgb{230, 150, 150}));
  EXPECT_EQ(BackColor(view->TXT_FLOW[1]), (Rgb{255, 255, 255}));
  EXPECT_EQ(BackColor(view->BT_ON[0]), (Rgb{120, 200, 170}));
  EXPECT_EQ(BackColor(view->BT_OFF[0]), (Rgb{250, 150, 150}));
  EXPECT_EQ(RowColour(*view, 0), kArmed);
  EXPECT_EQ(RowColour(*view, 1), kIdle);
  EXPECT_EQ(RowColour(*view, 2), kArmed);
  EXPECT_TRUE(port.sent.empty()) << "nothing runs before logging";

  StartLogging();
  // A step's command goes out in its first tick, and the same tick counts its first second: 3
  // shows as 2 at once. After the third tick it shows 0 and the row is finished, and the fourth
  // sends row 2's command.
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("10", "ON")});
  EXPECT_EQ(Times(*view, 0), "0,0,2");
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{});
  EXPECT_EQ(Times(*view, 0), "0,0,1");
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{});
  EXPECT_EQ(Times(*view, 0), "0,0,0");
  EXPECT_EQ(RowColour(*view, 0), kFinished);
  EXPECT_FALSE(view->TXT_HH[0]->isEnabled());
  EXPECT_FALSE(view->TXT_SV[0]->isEnabled());
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("20", "OFF")});

  // Logging stopped: the countdown holds.
  StopLogging();
  QTest::qWait(50);
  EXPECT_EQ(Times(*view, 2), "0,0,1");
  StartLogging();
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{});
  EXPECT_EQ(RowColour(*view, 2), kFinished);
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{}) << "the pass is over, nothing is counted";
  EXPECT_EQ(Text(view->TXT_REPEAT), "0");

  // "Reset Logging Data" arms the rows again.
  StopLogging();
  view->BT_LOGGING_Click(1);
  // The time is back at the program's 3 seconds, not at the 0 it had counted down to.
  EXPECT_EQ(Times(*view, 0), "0,0,3");
  EXPECT_EQ(RowColour(*view, 0), kArmed);
  EXPECT_TRUE(view->TXT_HH[0]->isEnabled());
  EXPECT_EQ(RowColour(*view, 1), kIdle);
}

TEST_F(FrmChannelViewSequenceTest, ATickThatSendsASettingLeavesTheProgramWhereItIs) {
  OpenWithProgram({{0, Step(2, 30, "ON")}});
  view->Text_Setting[0]->setText("40");
  view->BT_SET_Click(0);
  StartLogging();
  // One receive tick sends one command. The operator's value takes the first tick, so step 1 keeps
  // its full 2 seconds and starts a tick later.
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("40", "ON")});
  EXPECT_EQ(Times(*view, 0), "0,0,2");
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("30", "ON")});
  EXPECT_EQ(Times(*view, 0), "0,0,1");
}

TEST_F(FrmChannelViewSequenceTest, CountAndRepeatAsTheOperatorSetsThem) {
  OpenWithProgram({{0, Step(1, 10, "ON")}});
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  // Brings the timer panel to the front in the narrow layout, as the box must be visible to take
  // the typed keys.
  view->BT_Tab_Click(1);
  ASSERT_EQ(Text(view->BT_REPEAT), "Count");
  view->TXT_REPEAT->selectAll();
  QTest::keyClicks(view->TXT_REPEAT, "3");
  StartLogging();
  int commands = 0;
  for (int k = 0; k < 10; ++k) commands += static_cast<int>(SecondSends().size());
  // A count of 3 gives three passes of the one-second step. Ten ticks are more than these need, so
  // a fourth pass would be noticed.
  EXPECT_EQ(commands, 3);
  EXPECT_EQ(Text(view->TXT_REPEAT), "0");

  // "Repeat" starts a new pass one tick after the last step, and never ends.
  StopLogging();
  QTest::mouseClick(view->BT_REPEAT, Qt::LeftButton);
  EXPECT_EQ(Text(view->BT_REPEAT), "Repeat");
  EXPECT_EQ(station.REPEATMO, 1);
  EXPECT_FALSE(view->BOX_REPEAT->isVisible());
  const QRect box = view->BOX_REPEAT->geometry();
  EXPECT_EQ(At(view->PicBG_Timer->Image(), box.left() + 3, box.top() - 1), (Rgb{210, 210, 210}));
  view->BT_LOGGING_Click(1);
  StartLogging();
  std::vector<size_t> sends;
  for (int k = 0; k < 6; ++k) sends.push_back(SecondSends().size());
  // Each pass takes two ticks: one that sends the step and finishes its single second, and one
  // that only arms the rows again.
  EXPECT_EQ(sends, (std::vector<size_t>{1, 0, 1, 0, 1, 0}));

  StopLogging();
  QTest::mouseClick(view->BT_REPEAT, Qt::LeftButton);
  EXPECT_EQ(Text(view->BT_REPEAT), "Count");
  EXPECT_EQ(station.REPEATMO, 2);
  EXPECT_TRUE(view->BOX_REPEAT->isVisible());
  EXPECT_EQ(At(view->PicBG_Timer->Image(), box.left() + 3, box.top() - 1), (Rgb{255, 255, 255}));
}

// Typed and clicked on the shown rows.
TEST_F(FrmChannelViewSequenceTest, EditingTheRowsArmsThemHoldsSetValuesAndTogglesTheFlow) {
  OpenWithProgram({});
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  view->BT_Tab_Click(1);
  EXPECT_EQ(RowColour(*view, 4), kIdle);
  QTest::mouseClick(view->TXT_SS[4], Qt::LeftButton);
  view->TXT_SS[4]->selectAll();
  QTest::keyClicks(view->TXT_SS[4], "2");
  EXPECT_EQ(RowColour(*view, 4), kArmed);
  // Typing changes the row's colour at once, but the duration kept in the state is left alone.
  EXPECT_EQ(state.StepDuration[4], 0);
  view->TXT_SS[4]->selectAll();
  QTest::keyClicks(view->TXT_SS[4], "0");
  EXPECT_EQ(RowColour(*view, 4), kIdle);
  view->TXT_HH[4]->selectAll();
  QTest::keyClicks(view->TXT_HH[4], "123456");
  EXPECT_EQ(Text(view->TXT_HH[4]), "123") << "at most 3 characters";

  QTest::mouseClick(view->TXT_SV[4], Qt::LeftButton);
  view->TXT_SV[4]->selectAll();
  QTest::keyClicks(view->TXT_SV[4], "150");
  // The click on the next row takes the focus away, and it is on leaving the box that 150 is cut
  // to 100.
  QTest::mouseClick(view->TXT_SV[5], Qt::LeftButton);
  EXPECT_EQ(Text(view->TXT_SV[4]), "100") << "held to the full scale of 100.";

  QTest::mouseClick(view->BT_ON[4], Qt::LeftButton);
  EXPECT_EQ(Text(view->TXT_FLOW[4]), "ON");
  // A second click on the same button takes the flow state back to none, so a step may leave it
  // unset.
  QTest::mouseClick(view->BT_ON[4], Qt::LeftButton);
  EXPECT_EQ(Text(view->TXT_FLOW[4]), "");
  QTest::mouseClick(view->BT_OFF[4], Qt::LeftButton);
  EXPECT_EQ(Text(view->TXT_FLOW[4]), "OFF");
  EXPECT_EQ(BackColor(view->TXT_FLOW[4]), (Rgb{230, 150, 150}));
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmChannelViewSequenceTest, SaveAndClearWriteTheFilesAndKeepAFinishedRowFinished) {
  station.REPEATMO = 2;
  OpenWithProgram({{0, Step(1, 10, "ON")}, {1, Step(4, 20, "OFF")}});
  StartLogging();
  Second();
  Second();
  StopLogging();
  ASSERT_EQ(RowColour(*view, 0), kFinished);
  // Two seconds have run: the first finished row 0, and the second started row 1 and took it from
  // 4 to 3.
  ASSERT_EQ(Times(*view, 1), "0,0,3");
  view->TXT_REPEAT->setText("2");
  // The sequence keeps its own copy of the repeat text, so the box and the copy are set alike.
  view->Sequence.repeat = "2";

  QTest::mouseClick(view->BT_SAVE, Qt::LeftButton);
  EXPECT_EQ(station.REPEATNO, 2);
  EXPECT_EQ(station.Programs[2][1].SS, 3) << "the counted-down time is stored";
  const std::string single = ReadBytes(folder.path / "TimerSetting_Single.Set");
  // Channels and rows count from 0 in this file: [Channel-2] is channel 3 and (0) its first row.
  // The finished row is stored with 0 seconds.
  EXPECT_NE(single.find("[Channel-2]\r\nTimerCH2(0)HH=0\r\nTimerCH2(0)MM=0\r\nTimerCH2(0)SS=0\r\n"
                        "TimerCH2(0)SV=10\r\nTimerCH2(0)FL=ON\r\n"),
            std::string::npos);
  EXPECT_NE(ReadBytes(folder.path / "MainSetting.Set").find("REPEATNO=2\r\nREPEATMO=2\r\n"),
            std::string::npos);
  EXPECT_EQ(RowColour(*view, 0), kFinished);
  EXPECT_FALSE(view->TXT_HH[0]->isEnabled());

  // The file is removed so that its absence after Clear proves that Clear did not write it.
  std::filesystem::remove(folder.path / "MainSetting.Set");
  QTest::mouseClick(view->BT_CLEAR, Qt::LeftButton);
  EXPECT_FALSE(std::filesystem::exists(folder.path / "MainSetting.Set"))
      << "Clear keeps the settings";
  EXPECT_EQ(RowColour(*view, 0), kFinished);
  EXPECT_EQ(RowColour(*view, 1), kIdle);
  EXPECT_EQ(Text(view->TXT_FLOW[1]), "");
  EXPECT_NE(ReadBytes(folder.path / "TimerSetting_Single.Set").find("TimerCH2(1)SS=0\r\n"),
            std::string::npos);

  // Reopened, the view shows 20 rows of zeros with no flow states.
  view->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  station.Programs = {};
  // Gives the station a program that differs from the file. The reopened window shows zeros, so
  // the stored file wins over what the station held.
  station.Programs[2][0] = Step(9, 9, "ON");
  Open(1);
  for (int i = 0; i < 20; ++i) {
    EXPECT_EQ(Times(*view, i), "0,0,0") << i;
    EXPECT_EQ(Text(view->TXT_SV[i]), "0") << i;
    EXPECT_EQ(Text(view->TXT_FLOW[i]), "") << i;
    EXPECT_EQ(RowColour(*view, i), kIdle);
  }
  ASSERT_EQ(platform.messages.size(), 1u) << "the two logged seconds were never saved";
  // Searching backwards from position 0 is a test for a beginning: only the opening words are
  // compared, not the name of the recovered file.
  EXPECT_EQ(platform.messages[0].rfind(UnsavedKeptText({}), 0), 0u);
}

TEST_F(FrmChannelViewSequenceTest, SaveRefusesATimeAStepCannotHold) {
  OpenWithProgram({});
  // Three characters, so it fits the box, but as a number it is 9,000,000,000. Save must check the
  // values before it writes, as neither file may exist afterwards.
  view->Sequence.rows[3].HH = "9e9";
  view->BT_SAVE_Click();
  EXPECT_EQ(platform.messages, std::vector<std::string>{"BT_SAVE_Click [ERR:6] \r\nOverflow"});
  EXPECT_FALSE(std::filesystem::exists(folder.path / "MainSetting.Set"));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "TimerSetting_Single.Set"));
}

TEST_F(FrmChannelViewSequenceTest, AutoStopStopsOnceAboveTheCheckValue) {
  station.TOTALFLOW_CHECK[2] = 1000;
  OpenWithProgram({});
  EXPECT_EQ(Text(view->Text_Sum[0]), "1.000 e+3");
  EXPECT_FALSE(view->Check1->isChecked());
  view->Check1->setChecked(true);
  view->IMG_BT_PLAY_Click();
  station.Channels[2].Sum = 1000;
  // Drops the frame that started the totalizer, leaving only what the ticks send.
  port.sent.clear();
  view->Timer_SUM_Timer();
  // The total must exceed the check value: 1000 against 1000 goes on, and 1001 stops it.
  EXPECT_TRUE(state.SumRunning);
  station.Channels[2].Sum = 1001;
  view->Timer_SUM_Timer();
  // A further tick above the limit must not send a second stop command. The expected list below
  // holds just one.
  view->Timer_SUM_Timer();
  EXPECT_FALSE(state.SumRunning);
  EXPECT_FALSE(view->Check1->isChecked());
  EXPECT_EQ(Sent(), std::vector<Bytes>{*BuildFrame(1, Command::SUM_STOP, 2)});

  // A check value that is no number reads as 0: the first positive total stops the totalizer.
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  QTest::mouseClick(view->Text_Sum[0], Qt::LeftButton);
  EXPECT_EQ(Text(view->Text_Sum[0]), "1000");
  view->Text_Sum[0]->selectAll();
  QTest::keyClicks(view->Text_Sum[0], "abc");
  // Clicking another box ends the edit. Only then is the text read, stored and shown in the
  // exponent form again.
  QTest::mouseClick(view->Text_Setting[0], Qt::LeftButton);
  EXPECT_EQ(Text(view->Text_Sum[0]), "0.000 e+0");
  EXPECT_EQ(station.TOTALFLOW_CHECK[2], 0);
  view->Check1->setChecked(true);
  station.Channels[2].Sum = 0;
  view->IMG_BT_PLAY_Click();
  view->Timer_SUM_Timer();
  EXPECT_TRUE(state.SumRunning);
  // The comparison is strict for a check value of 0 too: a total of 0 goes on, and 0.001 stops it.
  station.Channels[2].Sum = 0.001;
  view->Timer_SUM_Timer();
  EXPECT_FALSE(state.SumRunning);
}

// The total changes only with a receive tick; the totalizer's tick follows it at once.
TEST_F(FrmChannelViewSequenceTest, AutoStopActsInTheReceiveTickThatBringsTheTotal) {
  station.TOTALFLOW_CHECK[2] = 1000;
  OpenWithProgram({});
  view->Check1->setChecked(true);
  view->IMG_BT_PLAY_Click();
  StartLogging();
  ReportedChannel channel = Channel3();
  channel.sum = 1000;
  Second(channel);
  EXPECT_TRUE(state.SumRunning);
  channel.sum = 1001;
  port.sent.clear();
  Second(channel);
  EXPECT_FALSE(state.SumRunning);
  EXPECT_FALSE(view->Check1->isChecked());
  // The poll and the stop command, both from one logging second: the stop does not wait for a
  // later tick of the totalizer's own timer.
  ASSERT_EQ(port.sent.size(), 2u);
  EXPECT_EQ(port.sent[1].frame, *BuildFrame(1, Command::SUM_STOP, 2));
  QTest::qWait(150);
  EXPECT_TRUE(view->IMG_BT_PLAY->isEnabled()) << "the stopped look follows within a tick";
  EXPECT_EQ(port.sent.size(), 2u);
}

TEST_F(FrmChannelViewSequenceTest, TheCheckValueShowsPlainWhileEditedAndIsStored) {
  OpenWithProgram({});
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  QTest::mouseClick(view->Text_Sum[0], Qt::LeftButton);
  EXPECT_EQ(Text(view->Text_Sum[0]), "0");
  view->Text_Sum[0]->selectAll();
  QTest::keyClicks(view->Text_Sum[0], "2500");
  QTest::mouseClick(view->Text_Setting[1], Qt::LeftButton);
  EXPECT_EQ(Text(view->Text_Sum[0]), "2.500 e+3");
  EXPECT_EQ(station.TOTALFLOW_CHECK[2], 2500);
  // The key counts channels from 0, so the 2 stands for channel 3.
  EXPECT_NE(ReadBytes(folder.path / "MainSetting.Set").find("TOTALFLOW_CHECK2=2500\r\n"),
            std::string::npos);
  std::filesystem::remove(folder.path / "MainSetting.Set");

  // Leaving the window and coming back is no edit.
  QWidget other;
  // Another active window takes the focus from the box just as a click would. The settings file
  // was removed above, so it would reappear if this counted as an edit.
  other.show();
  other.activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  view->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  EXPECT_FALSE(std::filesystem::exists(folder.path / "MainSetting.Set"));
}

TEST_F(FrmChannelViewSequenceTest, PlayStopResetAndTheRunTimeOnTheFakeClock) {
  OpenWithProgram({});
  ASSERT_TRUE(QTest::qWaitForWindowActive(view));
  view->Timer_SUM.SetEnabled(false);  // the test's clock drives the ticks
  EXPECT_EQ(Text(view->Text_Sum[1]), "0:00:00");
  QTest::mouseClick(view->IMG_BT_PLAY, Qt::LeftButton, {}, QPoint(5, 5));
  QTest::mouseClick(view->IMG_BT_PLAY, Qt::LeftButton, {}, QPoint(5, 5));
  // Two clicks, one frame: starting a totalizer that already runs sends nothing.
  EXPECT_EQ(Sent(), std::vector<Bytes>{*BuildFrame(1, Command::SUM_PLAY, 2)});
  EXPECT_EQ(view->IMG_BT_PLAY->pixmap().cacheKey(), view->IMG_PLAY[1].cacheKey());
  EXPECT_EQ(view->IMG_BT_STOP->pixmap().cacheKey(), view->IMG_STOP[0].cacheKey());
  EXPECT_EQ(view->IMG_BT_PLAY->cursor().shape(), Qt::ArrowCursor);

  for (int ms = 0; ms <= 5000; ms += 50) {
    platform.now_ms = ms;
    view->Timer_SUM_Timer();
  }
  // The run time comes from the clock and not from the number of ticks: 101 ticks over 5000 ms
  // give 5 seconds.
  EXPECT_EQ(Text(view->Text_Sum[1]), "0:00:05");
  EXPECT_EQ(ForeColor(view->Text_Sum[1]), (Rgb{0, 180, 50}));
  EXPECT_FALSE(view->IMG_BT_PLAY->isEnabled());
  EXPECT_TRUE(view->IMG_BT_STOP->isEnabled());

  QTest::mouseClick(view->IMG_BT_STOP, Qt::LeftButton, {}, QPoint(5, 5));
  for (int ms = 5050; ms <= 7000; ms += 50) {
    platform.now_ms = ms;
    view->Timer_SUM_Timer();
  }
  EXPECT_EQ(Text(view->Text_Sum[1]), "0:00:05") << "the run time holds while stopped";
  EXPECT_EQ(ForeColor(view->Text_Sum[1]), (Rgb{80, 80, 80}));
  EXPECT_TRUE(view->IMG_BT_PLAY->isEnabled());
  EXPECT_FALSE(view->IMG_BT_STOP->isEnabled());
  EXPECT_EQ(view->IMG_BT_STOP->pixmap().cacheKey(), view->IMG_STOP[1].cacheKey());

  // Reset: the time back to 0:00:00 and the command, the pictures as they were.
  port.sent.clear();
  QTest::mouseClick(view->IMG_BT_RESET, Qt::LeftButton, {}, QPoint(5, 5));
  EXPECT_EQ(Text(view->Text_Sum[1]), "0:00:00");
  EXPECT_EQ(Sent(), std::vector<Bytes>{*BuildFrame(1, Command::SUM_RESET, 2)});
  EXPECT_EQ(view->IMG_BT_PLAY->pixmap().cacheKey(), view->IMG_PLAY[0].cacheKey());
  EXPECT_EQ(view->IMG_BT_STOP->pixmap().cacheKey(), view->IMG_STOP[1].cacheKey());

  // The run and its time outlive the window.
  view->IMG_BT_PLAY_Click();
  // The clock stood at 7000 when the totalizer was started again, so this makes one second. The
  // reopened window then goes on from 1 to 2 at 9000.
  platform.now_ms = 8000;
  view->Timer_SUM_Timer();
  ASSERT_EQ(state.SumSeconds, 1);
  view->close();
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  Open(1);
  EXPECT_TRUE(state.SumRunning);
  EXPECT_EQ(Text(view->Text_Sum[1]), "0:00:01");
  view->Timer_SUM.SetEnabled(false);
  platform.now_ms = 9000;
  view->Timer_SUM_Timer();
  EXPECT_EQ(Text(view->Text_Sum[1]), "0:00:02");
  EXPECT_FALSE(view->IMG_BT_PLAY->isEnabled());
}

}  // namespace

namespace {

// The cable is out for 10 s of a 60 s run: every second still has its sample (the last values
// repeated while out), the view says since when the controller is lost and clears it when it is
// back, no box comes up, and the first second back polls again.
TEST_F(FrmChannelViewTest, APulledCableKeepsOneSamplePerSecondAndIsShownAndCleared) {
  Open(1);
  // Marks the port as one that should be open, so its loss counts as a lost controller and samples
  // go on.
  station.PortWanted = true;
  StartLogging();
  // The first poll falls at 09:30:01 and takes sample 0, so sample 19 is taken at 09:30:20. The
  // loss is noticed in the next second, hence 09:30:21 in the label.
  for (int s = 0; s < 20; ++s) Second();
  port.SetPortOpen(false);
  for (int s = 0; s < 10; ++s) {
    platform.now_ms = (platform.now_ms / 1000 + 1) * 1000;
    const size_t sent = port.sent.size();
    view->Timer_Logging_Timer();
    EXPECT_EQ(port.sent.size(), sent) << "nothing goes to a port that is gone";
    // The receive tick is armed even though no poll went out, because it is this tick that takes
    // the second's sample.
    ASSERT_EQ(view->Timer_Receive.Interval(), 500);
    platform.now_ms += 500;
    view->Timer_Receive_Timer();
    // Brings the label up to date now, without waiting for its own refresh.
    view->Lab_PortStatus->Refresh();
    EXPECT_EQ(Text(view->Lab_PortStatus), "Controller lost since 09:30:21");
  }
  port.Open();
  const size_t sent = port.sent.size();
  Second(Channel3(30, 29));
  EXPECT_EQ(port.sent.size(), sent + 1) << "polling is back within one poll";
  view->Lab_PortStatus->Refresh();
  EXPECT_EQ(Text(view->Lab_PortStatus), "");
  for (int s = 0; s < 29; ++s) Second();
  StopLogging();

  // 20 seconds before the loss, 10 without the port, the one that polls again and 29 more. The
  // file has one line more, its header.
  EXPECT_EQ(station.Logging.SampleCount, 60);
  EXPECT_TRUE(platform.messages.empty());
  view->BT_Click(1);
  std::string name = "CH3";
  const std::string csv = ReadBytes(DataLoggingFilePath(station, name));
  EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), 61);
  const std::string events = ReadBytes(EventFilePath(DataLoggingFilePath(station, name)));
  // An event carries the number and time of the last sample taken before it. The loss falls after
  // sample 19 and the return after sample 29.
  EXPECT_NE(events.find("19,0:00:19,2026-12-15 09:30:21,port lost"), std::string::npos) << events;
  EXPECT_NE(events.find("29,0:00:29,2026-12-15 09:30:30,no report"), std::string::npos) << events;
  EXPECT_NE(events.find("29,0:00:29,2026-12-15 09:30:31,port back"), std::string::npos) << events;
  EXPECT_NE(events.find("0,0:00:00,2026-12-15 09:30:00,logging start"), std::string::npos);
  EXPECT_NE(events.find("59,0:00:59,2026-12-15 09:31:00,logging stop"), std::string::npos);
  EXPECT_NE(events.find("59,0:00:59,2026-12-15 09:31:00,saved [CH3]"), std::string::npos);
  EXPECT_NE(events.find(",channel CH3 unit=sccm full_scale=100 decimal_scale=1\r\n"),
            std::string::npos);
  EXPECT_EQ(std::count(events.begin(), events.end(), '\n'), 18) << events;
}

// Closing the view empties the buffer; what was never saved is kept in a recovered file.
TEST_F(FrmChannelViewTest, ClosingWhileLoggingKeepsTheSamplesInARecoveredFile) {
  Open(1);
  StartLogging();
  for (int s = 0; s < 3; ++s) Second();
  // A copy, because the close empties the station's buffer and the expected file is built from
  // these samples afterwards.
  const LoggingBuffer log = station.Logging;
  ASSERT_TRUE(std::filesystem::exists(JournalPath(station)));
  QTest::mouseClick(view->BT[0], Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  const std::filesystem::path kept =
      folder.path / "DATA" / "2026" / ("[CH3]" + log.StartStamp + " recovered.CSV");
  std::string want = DataLoggingHeader("CH3");
  for (size_t n = 0; n < 3; ++n) want += DataLoggingRow(log, "CH3", n);
  EXPECT_EQ(ReadBytes(kept), want);
  EXPECT_EQ(platform.messages, std::vector<std::string>{UnsavedKeptText(kept)});
  // The journal goes only after the samples are in the recovered file, so nothing is left to
  // recover twice.
  EXPECT_FALSE(std::filesystem::exists(JournalPath(station)));
  EXPECT_EQ(station.Logging.SampleCount, 0);
}

// While the port is lost each second still takes its sample, but the sequence keeps its second and
// a waiting ">> Set" waits, without a box; both go on at the first second after the port is back,
// and every step keeps its length.
TEST_F(FrmChannelViewSequenceTest, ALostPortHoldsTheSequenceAndAWaitingSetAndRaisesNoBox) {
  OpenWithProgram({{0, Step(2, 10, "ON")}, {1, Step(2, 20, "ON")}});
  station.PortWanted = true;
  StartLogging();
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("10", "ON")});
  view->Text_Setting[0]->setText("40");
  view->BT_SET_Click(0);
  port.SetPortOpen(false);
  port.sent.clear();
  // The ticks are made by hand, since Second() would deliver a report and SecondSends() expects a
  // poll.
  for (int s = 0; s < 3; ++s) {
    platform.now_ms = (platform.now_ms / 1000 + 1) * 1000;
    view->Timer_Logging_Timer();
    ASSERT_EQ(view->Timer_Receive.Interval(), 500);
    platform.now_ms += 500;
    view->Timer_Receive_Timer();
  }
  EXPECT_TRUE(port.sent.empty());
  // Step 1 still has its second left after three seconds without the port. Once it is back, the
  // waiting 40 goes first, then step 1 ends without a command, and then step 2 sends 20.
  EXPECT_EQ(Times(*view, 0), "0,0,1");
  EXPECT_TRUE(state.SvSetPending);
  EXPECT_TRUE(platform.messages.empty());

  port.Open();
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("40", "ON")});
  EXPECT_EQ(Times(*view, 0), "0,0,1");
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{});
  EXPECT_EQ(RowColour(*view, 0), kFinished);
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{SetValueFrame("20", "ON")});
  EXPECT_EQ(SecondSends(), std::vector<Bytes>{});
  EXPECT_EQ(RowColour(*view, 1), kFinished);
  EXPECT_TRUE(platform.messages.empty());
}

// A close tells the operator where the unsaved samples went only once nothing of the window can
// tick any more and the waiting request is gone.
TEST_F(FrmChannelViewTest, ClosingStopsEveryTimerAndDropsTheWaitingRequestBeforeTheBox) {
  Open(1);
  StartLogging();
  Second();
  platform.now_ms = (platform.now_ms / 1000 + 1) * 1000;
  // Leaves a poll under way with its receive tick still to come, so the close has this timer to
  // stop as well.
  view->Timer_Logging_Timer();
  ASSERT_EQ(view->Timer_Receive.Interval(), 500);
  view->BT_SET_Click(0);
  ASSERT_TRUE(state.SvSetPending);
  int boxes = 0;
  ExpectTimersStoppedAtEveryBox(
      platform, {&view->Timer_Logging, &view->Timer_Receive, &view->Timer_SUM}, boxes);
  // Keeps the timer check just installed and adds one for the request to it. Setting the hook
  // alone would have replaced the first.
  const std::function<void()> timers_stopped = platform.on_message;
  platform.on_message = [&] {
    timers_stopped();
    EXPECT_FALSE(state.SvSetPending);
  };
  port.sent.clear();
  QTest::mouseClick(view->BT[0], Qt::LeftButton);
  EXPECT_EQ(boxes, 1);
  // Longer than the 500 ms of the receive tick, so a timer that survived the close would have
  // fired by now.
  QTest::qWait(600);
  EXPECT_TRUE(port.sent.empty());
}

// A ">> Set" whose window closes while it processes events records nothing: the request would go
// out at the next opening's first tick, to the channel shown then.
TEST_F(FrmChannelViewTest, ASetWhoseWindowClosesWhileEventsAreProcessedRecordsNothing) {
  for (int index = 0; index < 3; ++index) {
    SCOPED_TRACE(index);
    Open(1);
    // Stands for the operator closing the window while the click on the Set button is still being
    // handled.
    platform.on_do_events = [this] { view->close(); };
    view->BT_SET_Click(index);
    platform.on_do_events = nullptr;
    EXPECT_EQ(PendingSetting(state), SettingRequest::None);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  }
  Open(1);
  StartLogging();
  port.sent.clear();
  // One full second in a new window: a request kept from the closed ones would follow the poll
  // here.
  Second();
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
}

// A real box runs its own event loop: a window whose timers still ran under the box of its close
// went on polling and sending its sequence's steps, recorded in no file.
TEST(ChannelViewCloseUnderARealBox, NothingGoesOutWhileTheBoxOfTheCloseIsUp) {
  TempFolder folder;
  FolderQtPlatform platform(folder.path);
  FakeSerialPort port;
  Station station{port, platform};
  station.MODEL_NO = 1;
  station.ViewChannel = 3;
  port.SetCommPort(1);
  port.Open();
  // Ten steps of one second each with differing values, so that a command would be due in each
  // second while the box is up.
  for (int16_t row = 0; row < 10; ++row) {
    station.Programs[2][row] = Step(1, 10 + row, "ON");
  }
  ChannelViewState state;
  QWidget monitor;
  QPointer<Frm_Channel_View> view = new Frm_Channel_View(station, state, monitor);
  view->show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(view.data()));
  QTest::mouseClick(view->BT_LOGGING[0], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return station.Logging.SampleCount >= 3; }, 6000));

  size_t sent_at_box = 0;
  // Notes how many frames had been sent when the box came up. The count must be the same after the
  // click returns, that is, once the box has closed.
  BoxWatch watch(2500, [&] { sent_at_box = port.sent.size(); });
  QTest::mouseClick(view->BT[0], Qt::LeftButton);
  EXPECT_EQ(watch.boxes, 1);
  EXPECT_GT(sent_at_box, 0u);
  EXPECT_EQ(port.sent.size(), sent_at_box);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(view.isNull());
}

// The operator reads each real box as it comes up and presses OK.
struct BoxReader {
  explicit BoxReader(TestPlatform& platform) {
    // Each message of the platform opens a real modal box, and exec() returns only when something
    // closes it. The timer below does so from inside the box's own event loop.
    platform.on_message = [&platform] {
      QMessageBox box(QMessageBox::Information, "KVX",
                      QString::fromStdString(platform.messages.back()), QMessageBox::Ok);
      box.exec();
    };
    QObject::connect(&glance, &QTimer::timeout, [this] {
      // Nothing happens when no box is up: the cast of a null or another kind of widget gives
      // null. The text is kept before the box is closed, so read lists the boxes in order.
      if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
        read.push_back(box->text().toStdString());
        box->done(QMessageBox::Ok);
      }
    });
    glance.start(20);
  }
  QTimer glance;
  std::vector<std::string> read;
};

// On a full disk the journal used to stop at the last sample that fit while the view logged on,
// and a close that could not keep the run said so only in a hidden label, then removed the journal
// at its second keep.
TEST_F(FrmChannelViewTest, AJournalThatCannotBeWrittenIsShownAndACloseThatCannotKeepSaysSo) {
  SmallDisk disk(64 * 1024);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  platform.folder = disk.folder.path;
  std::filesystem::create_directories(disk.folder.path / "DATA" / "2026");
  BoxReader boxes(platform);
  Open(1);
  StartLogging();
  for (int s = 0; s < 3; ++s) Second();
  QtStatusLine* status = view->Lab_JournalStatus;
  status->Refresh();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text(status), "");

  disk.Fill();
  // A full disk may still take a few more rows in the last block the journal already owns, so the
  // seconds run on until the failure is reported, at most 500.
  for (int s = 0; s < 500 && JournalStatusText(station).empty(); ++s) Second();
  // Skips the date and the space after it, 11 characters, and leaves the time of day.
  const std::string since = LocalTimeText(platform.Now()).substr(11);
  status->Refresh();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text(status), "Not crash-safe since " + since + ": Disk full");
  ASSERT_EQ(boxes.read.size(), 1u);
  EXPECT_EQ(boxes.read[0].rfind("The logging journal Logging.journal cannot be written since " +
                                    since + " (Disk full).",
                                0),
            0u)
      << boxes.read[0];
  Second();
  status->Refresh();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(boxes.read.size(), 1u) << "one box a run";
  // Beside the port status on the bottom buttons' line, over no other control.
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->geometry(), QRect(520, 706, 316, 20));
  // Compares the label with each visible sibling, so that a control later placed on this line is
  // caught as well.
  for (QObject* child : status->parentWidget()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget != status && widget->isVisible()) {
      EXPECT_FALSE(widget->geometry().intersects(status->geometry()))
          << widget->metaObject()->className() << " " << widget->objectName().toStdString();
    }
  }

  // Frees the disk again. One more second is then enough for the journal to be written and the
  // warning to go.
  std::filesystem::remove(disk.folder.path / "filler");
  Second();
  status->Refresh();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(Text(status), "");

  disk.Fill();
  StopLogging();
  // Read before the close, which empties the buffer. The message must name this number.
  const int32_t samples = station.Logging.SampleCount;
  const std::string journal = ReadBytes(JournalPath(station));
  QTest::mouseClick(view->BT[0], Qt::LeftButton);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  ASSERT_EQ(boxes.read.size(), 2u) << "the close's second keep says nothing more";
  EXPECT_EQ(boxes.read[1],
            "The logging data that was not saved could not be kept in a file (Disk full).\r\n"
            "All " +
                std::to_string(samples) +
                " samples stay in Logging.journal and are recovered at the next start.");
  // Still there, brought up to date with the event noted since.
  EXPECT_EQ(ReadBytes(JournalPath(station)).rfind(journal, 0), 0u);
  // The reader goes away with this test. A later message would otherwise open a box that nothing
  // closes.
  platform.on_message = nullptr;
}

}  // namespace
