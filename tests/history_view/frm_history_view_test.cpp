// SPDX-License-Identifier: MIT
#include "history_view/frm_history_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <memory>

#include "alarms/alarm_outline.h"
#include "common/run_time_error.h"
#include "history_view/all_channel_logging.h"
#include "monitor/frm_channel_monitor.h"
#include "protocol/frames.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/main_settings_file.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/qt_box_watch.h"
#include "support/qt_timers_under_box.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "trend/trend_drawing.h"
#include "widgets/qt_control_colours.h"

namespace {

// The frame expected on the port whenever the window asks for an all-channel report.
const Bytes kRequestAll{0x02, 0x00, 0x4D, 0x4D, 0x03};
constexpr Rgb kGrey{150, 150, 150};

Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

std::string Text(const QLineEdit* box) {
  return box->text().toStdString();
}

// Compares identity, not looks: a label that was given one of the form's pictures shares its cache
// key, while a separate pixmap with the same pixels would not match.
bool Shows(const QLabel* label, const QPixmap& picture) {
  return label->pixmap().cacheKey() == picture.cacheKey();
}

// Runs the window against a fake port, a fake clock and a temporary folder. Tests either click as
// an operator would or call the timer handlers directly, which makes the moment of each tick
// exact.
class FrmHistoryViewTest : public ::testing::Test {
 protected:
  FrmHistoryViewTest() {
    platform.folder = folder.path;
    station.MODEL_NO = 1;
    port.SetCommPort(1);
    port.Open();
    // Records each request to switch the monitor's timers, so that a test can check both the value
    // and the number of calls.
    station.SetMonitorTimersEnabled = [this](bool enabled) { monitor_timers.push_back(enabled); };
  }

  void Make(QWidget* monitor_window = nullptr) {
    // When a form already exists, the new one is built before the old one is destroyed, so for a
    // moment both work on the same station and state.
    form = std::make_unique<Frm_History_View>(station, state,
                                              monitor_window ? *monitor_window : monitor);
  }

  // Shown and active, so clicks and keys go where an operator's would.
  void MakeShown(QWidget* monitor_window = nullptr) {
    Make(monitor_window);
    form->show();
    // A failed assertion leaves this helper only, not the test that called it.
    ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  }

  std::vector<Bytes> Sent() const {
    std::vector<Bytes> frames;
    for (const auto& s : port.sent) frames.push_back(s.frame);
    return frames;
  }

  std::filesystem::path ProgramFile() const { return folder.path / "TimerSetting.Set"; }

  // Sends real key events, which matters because the limits on typed times act on key release; a
  // plain setText would bypass them. Selecting everything first makes the keys replace the old
  // text instead of adding to it.
  void Type(QLineEdit* box, const char* text) {
    QTest::mouseClick(box, Qt::LeftButton);
    box->selectAll();
    QTest::keyClicks(box, text);
  }

  // The order of these members matters: the port refers to the platform, the station to both, and
  // the form to the station, state and monitor. Being last, the form is destroyed first.
  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  HistoryViewState state;
  QWidget monitor;
  std::vector<bool> monitor_timers;
  std::unique_ptr<Frm_History_View> form;
};

TEST_F(FrmHistoryViewTest, LoadPreparesTheWindowAndAsksForTheFirstReport) {
  station.VIEW_X = 0;  // an old settings file
  station.Channels[0].Present = true;
  station.Channels[2].Present = true;
  // A value in memory that the load must replace with the file's 12.5. The file counts channels
  // and steps from 0, so TimerCH1(3) is step 4 of channel 2.
  station.Programs[1][3].SV = 7;
  WriteBytes(ProgramFile(), "[Channel-1]\r\nTimerCH1(3)SV=12.5\r\n");
  MakeShown();
  EXPECT_EQ(form->windowTitle(), "History View");
  EXPECT_EQ(form->size(), QSize(1286, 748));
  EXPECT_EQ(form->BB->geometry(), QRect(218, 70, 1000, 600));
  EXPECT_EQ(form->BT[0]->text(), "Date Logging Start");
  EXPECT_EQ(BackColor(form->BT[0]), (Rgb{200, 220, 200}));
  EXPECT_EQ(station.Programs[1][3].SV, 12.5);
  // A scale of 0 is replaced by 5000, the value of the first scale button, which is then the green
  // one.
  EXPECT_EQ(station.VIEW_X, 5000);
  for (int k = 0; k < 6; ++k) {
    EXPECT_EQ(BackColor(form->BT_X[k]), k == 0 ? (Rgb{0, 255, 0}) : (Rgb{150, 170, 150})) << k;
  }
  EXPECT_EQ(form->BT_X[5]->text(), "MAX 50");
  for (int i = 0; i < 8; ++i) {
    // The selection starts from the channels present at the load, so a test must set Present
    // before it makes the form.
    EXPECT_EQ(state.ChannelSelected[i], i == 0 || i == 2) << i;
    EXPECT_EQ(form->BT_CH[i]->text(), QString("CH %1").arg(i + 1));
    EXPECT_EQ(BackColor(form->BT_CH[i]),
              state.ChannelSelected[i] ? station.ChannelColorTable[i] : kGrey);
    EXPECT_TRUE(Shows(form->IMG_Time_Set[i], form->IMG_Clock1));
  }
  EXPECT_FALSE(state.TimerSetOpen);
  EXPECT_FALSE(form->Timer_Set_BG->isVisible());
  EXPECT_TRUE(form->Label2->text().isEmpty());
  EXPECT_TRUE(form->Label3->text().isEmpty());
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
  // An interval of 0 means that a timer is off. Only the report timer runs after the load, to pick
  // up the answer to the request just sent.
  EXPECT_EQ(form->Timer_Flow.Interval(), 800);
  EXPECT_EQ(form->Timer_Logging.Interval(), 0);
  EXPECT_EQ(form->Timer_Receive.Interval(), 0);
  EXPECT_TRUE(platform.messages.empty());
  // The layout frames the graph in black on the window, the button boxes in grey.
  const QImage& window = form->Surface->Image();
  EXPECT_EQ(At(window, 217, 300), (Rgb{0, 0, 0}));
  EXPECT_EQ(At(window, 77, 100), (Rgb{100, 100, 100}));

  // With the port closed nothing is asked and no report timer runs.
  port.SetPortOpen(false);
  // Forget the first window's request, so that whatever the second one sends would stand out.
  port.sent.clear();
  Make();
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(form->Timer_Flow.Interval(), 0);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmHistoryViewTest, TheTwoReportTicksShowTheChannelsFlowStates) {
  Make();
  port.Receive(AllChannelReportOf({ReportedChannel{.flow = true}, ReportedChannel{.flow = false},
                                   std::nullopt, ReportedChannel{.flow = true}}));
  // The first tick reads the report and paints the buttons but leaves the timer running for a
  // second tick. Channel 3, missing from the report, is grey like a channel whose flow is off.
  form->Timer_Flow_Timer();
  EXPECT_EQ(form->Timer_Flow.Interval(), 800);
  for (int i = 0; i < 8; ++i) {
    EXPECT_EQ(BackColor(form->BT_FLOW[i]), i == 0 || i == 3 ? station.ChannelColorTable[i] : kGrey)
        << i;
  }
  form->Timer_Flow_Timer();
  EXPECT_EQ(form->Timer_Flow.Interval(), 0);
  // The flag must be back to false, or the next sequence would begin with its second tick and end
  // too early.
  EXPECT_FALSE(form->Flow.FlowSecondTick);
}

TEST_F(FrmHistoryViewTest, ChannelAndScaleButtonsRedrawAndTheScaleIsStored) {
  station.VIEW_X = 500;
  MakeShown();
  EXPECT_EQ(BackColor(form->BT_X[3]), (Rgb{0, 255, 0}));
  // Three samples of 40 on each channel give the graph a level line whose height can be worked out
  // for any scale.
  station.Logging.PvSamples.assign(3, LogSample{40, 40, 40, 40, 40, 40, 40, 40});
  station.Logging.SvSamples.assign(3, LogSample{});

  // A channel that never reported is drawn on the baseline once selected.
  QTest::mouseClick(form->BT_CH[6], Qt::LeftButton);
  EXPECT_TRUE(state.ChannelSelected[6]);
  EXPECT_EQ(BackColor(form->BT_CH[6]), station.ChannelColorTable[6]);
  const Rgb violet = station.ChannelColorTable[6];
  // The graph's zero lies 50 pixels above the bottom of the 600-pixel box, at 550, and the full
  // scale is 500 pixels high. On the scale of 500 a value of 40 is 40 pixels up, at 510.
  EXPECT_EQ(At(form->BB->Image(), 85, 600 - 50 - 40), violet);

  QTest::mouseClick(form->BT_X[5], Qt::LeftButton);
  EXPECT_EQ(station.VIEW_X, 50);
  EXPECT_EQ(BackColor(form->BT_X[5]), (Rgb{0, 255, 0}));
  EXPECT_EQ(BackColor(form->BT_X[3]), (Rgb{150, 170, 150}));
  // The click stores the scale at once; no save or close is needed.
  EXPECT_NE(ReadBytes(folder.path / "MainSetting.Set").find("VIEW_X=50\r\n"), std::string::npos);
  // 40 of 50: 400 pixels up.
  EXPECT_EQ(At(form->BB->Image(), 85, 550 - 400), violet);

  QTest::mouseClick(form->BT_CH[6], Qt::LeftButton);
  EXPECT_FALSE(state.ChannelSelected[6]);
  EXPECT_EQ(BackColor(form->BT_CH[6]), kGrey);
  EXPECT_NE(At(form->BB->Image(), 85, 550 - 400), violet);
}

TEST_F(FrmHistoryViewTest, TheEditorShowsTheChannelsProgramOverTheGraph) {
  station.Programs[2][0] = {.HH = 1, .MM = 2, .SS = 30, .SV = 12.5, .FL = "ON", .LO = true};
  station.Programs[2][1].FL = "OFF";
  station.Programs[2][2].SV = 123.456;  // longer than the box takes by typing
  MakeShown();
  QTest::mouseClick(form->IMG_Time_Set[2], Qt::LeftButton);
  EXPECT_TRUE(state.TimerSetOpen);
  EXPECT_EQ(state.TimerSetChannel, 2);
  ASSERT_TRUE(form->Timer_Set_BG->isVisible());
  EXPECT_EQ(form->Lab_Setting->text(), "Ch-3  Timer Set");
  EXPECT_EQ(form->Timer_Set_BG->geometry(), QRect(8, 10, 316, 480));
  EXPECT_EQ(form->Timer_Set_BG->BackColor(), LightShade(station.ChannelColorTable[2]));
  EXPECT_EQ(BackColor(form->BT_SAVE), station.ChannelColorTable[2]);
  for (int i = 0; i < 8; ++i) {
    EXPECT_TRUE(Shows(form->IMG_Time_Set[i], i == 2 ? form->IMG_Clock2 : form->IMG_Clock1));
  }
  EXPECT_EQ(Text(form->TXT_HH[0]), "1");
  EXPECT_EQ(Text(form->TXT_MM[0]), "2");
  EXPECT_EQ(Text(form->TXT_SS[0]), "30");
  EXPECT_EQ(Text(form->TXT_SV[0]), "12.5");
  EXPECT_EQ(Text(form->TXT_FLOW[0]), "ON");
  EXPECT_EQ(ForeColor(form->TXT_FLOW[0]), (Rgb{0, 0, 255}));
  EXPECT_EQ(ForeColor(form->TXT_FLOW[1]), (Rgb{255, 0, 0}));
  EXPECT_EQ(BackColor(form->TXT_FLOW[2]), (Rgb{255, 255, 255}));
  EXPECT_TRUE(Shows(form->LOOP_MARK[0], form->IMG_LOOP));
  EXPECT_TRUE(Shows(form->LOOP_MARK[1], form->IMG_WHITE));
  EXPECT_EQ(form->Lab_NUM[19]->text(), "20");
  // Rows are 21 pixels apart and start at 50, so the twentieth begins at 21 * 19 + 50 = 449.
  EXPECT_EQ(form->BOX_SV[19]->geometry(), QRect(136, 21 * 19 + 50, 35, 16));
  EXPECT_EQ(form->TXT_SV[19]->geometry(), QRect(1, 2, 33, 13));
  EXPECT_EQ(station.Programs[2][0].SV, 12.5);  // opening wrote the same values back
  EXPECT_EQ(Text(form->TXT_SV[2]), "123.456");
  // Filling the boxes writes their text back into the program, so a value cut to fit its box would
  // change the program just by opening the editor.
  EXPECT_EQ(station.Programs[2][2].SV, 123.456);
  // The layout pass cleared the graph; it is drawn again beside the panel.
  EXPECT_EQ(At(form->BB->Image(), 80, 30), (Rgb{255, 255, 255}));

  // Another channel's icon switches the panel to that channel.
  QTest::mouseClick(form->IMG_Time_Set[5], Qt::LeftButton);
  EXPECT_EQ(form->Lab_Setting->text(), "Ch-6  Timer Set");
  EXPECT_EQ(Text(form->TXT_FLOW[0]), "");
  EXPECT_TRUE(Shows(form->IMG_Time_Set[2], form->IMG_Clock1));
  // Opening the editor and switching channels must not write the program file.
  EXPECT_FALSE(std::filesystem::exists(ProgramFile()));
}

TEST_F(FrmHistoryViewTest, TypedTimesAreLimitedAndEveryChangeReachesTheProgram) {
  MakeShown();
  QTest::mouseClick(form->IMG_Time_Set[0], Qt::LeftButton);
  Type(form->TXT_MM[3], "75");
  // The limit corrects the box and the program together: 75 minutes become 59 in both. Likewise 07
  // loses its zero, and text that is no number becomes 0.
  EXPECT_EQ(Text(form->TXT_MM[3]), "59");
  EXPECT_EQ(station.Programs[0][3].MM, 59);
  Type(form->TXT_HH[3], "07");
  EXPECT_EQ(Text(form->TXT_HH[3]), "7");
  EXPECT_EQ(station.Programs[0][3].HH, 7);
  Type(form->TXT_SS[3], "x");
  EXPECT_EQ(Text(form->TXT_SS[3]), "0");
  Type(form->TXT_HH[3], "1234");  // three characters at most
  EXPECT_EQ(Text(form->TXT_HH[3]), "123");

  // Pasted text raises no key release: it stays as shown and stores the nearest integer.
  form->TXT_HH[4]->setText("2.5");
  EXPECT_EQ(station.Programs[0][4].HH, 2);
  form->TXT_HH[4]->setText("1.5");
  // Both 2.5 and 1.5 store 2: a half goes to the even neighbour, while the box keeps the text as
  // pasted.
  EXPECT_EQ(station.Programs[0][4].HH, 2);
  EXPECT_EQ(Text(form->TXT_HH[4]), "1.5");
}

TEST_F(FrmHistoryViewTest, SetValueIsClampedToTheChannelsFullScaleWhenTheFocusLeaves) {
  station.Channels[1].FullScale = 100;
  MakeShown();
  QTest::mouseClick(form->IMG_Time_Set[1], Qt::LeftButton);
  Type(form->TXT_SV[0], "150");
  // While the box has the focus the program holds the typed value, even above the full scale of
  // 100; the limit comes only when the focus leaves.
  EXPECT_EQ(station.Programs[1][0].SV, 150);
  QTest::mouseClick(form->TXT_SV[1], Qt::LeftButton);
  EXPECT_EQ(Text(form->TXT_SV[0]), "100");
  EXPECT_EQ(station.Programs[1][0].SV, 100);

  // The full scale of that moment: a channel that never reported has 0.
  QTest::mouseClick(form->IMG_Time_Set[4], Qt::LeftButton);
  Type(form->TXT_SV[2], "5");
  QTest::mouseClick(form->TXT_HH[2], Qt::LeftButton);
  // With a full scale of 0 any set value above it is brought down to 0.
  EXPECT_EQ(Text(form->TXT_SV[2]), "0");
  EXPECT_EQ(station.Programs[4][2].SV, 0);
  // The second correction must act on the channel now open and leave channel 2's value alone.
  EXPECT_EQ(station.Programs[1][0].SV, 100);
}

TEST_F(FrmHistoryViewTest, OnOffAndTheLoopMark) {
  MakeShown();
  QTest::mouseClick(form->IMG_Time_Set[3], Qt::LeftButton);
  QTest::mouseClick(form->BT_ON[2], Qt::LeftButton);
  // The two buttons work as toggles: pressing the one already shown empties the field, which means
  // that the step sets no flow state.
  EXPECT_EQ(station.Programs[3][2].FL, "ON");
  Type(form->TXT_SV[2], "20");
  QTest::mouseClick(form->BT_OFF[2], Qt::LeftButton);
  EXPECT_EQ(Text(form->TXT_FLOW[2]), "OFF");
  EXPECT_EQ(ForeColor(form->TXT_FLOW[2]), (Rgb{255, 0, 0}));
  EXPECT_EQ(Text(form->TXT_SV[2]), "0");
  // Off also zeroes the set value, and the 20 typed before does not return when Off is taken back.
  EXPECT_EQ(station.Programs[3][2].SV, 0);
  EXPECT_EQ(station.Programs[3][2].FL, "OFF");
  QTest::mouseClick(form->BT_OFF[2], Qt::LeftButton);
  EXPECT_EQ(Text(form->TXT_FLOW[2]), "");
  EXPECT_EQ(BackColor(form->TXT_FLOW[2]), (Rgb{255, 255, 255}));
  EXPECT_EQ(Text(form->TXT_SV[2]), "0");
  EXPECT_EQ(station.Programs[3][2].FL, "");
  QTest::mouseClick(form->BT_ON[2], Qt::LeftButton);
  QTest::mouseClick(form->BT_ON[2], Qt::LeftButton);
  EXPECT_EQ(station.Programs[3][2].FL, "");

  // A channel has at most one loop mark: setting it on row 8 must remove it from row 5.
  QTest::mouseClick(form->BOX_LOOP[4], Qt::LeftButton);
  QTest::mouseClick(form->BOX_LOOP[7], Qt::LeftButton);
  for (int r = 0; r < 20; ++r) {
    EXPECT_EQ(station.Programs[3][r].LO, r == 7) << r;
    EXPECT_TRUE(Shows(form->LOOP_MARK[r], r == 7 ? form->IMG_LOOP : form->IMG_WHITE)) << r;
  }
}

TEST_F(FrmHistoryViewTest, CloseKeepsTheEditsInMemorySaveWritesThem) {
  // Without a full scale the 3.5 typed below would be brought down to 0 as soon as the focus left
  // its box.
  station.Channels[6].FullScale = 10;
  MakeShown();
  QTest::mouseClick(form->IMG_Time_Set[6], Qt::LeftButton);
  Type(form->TXT_SS[0], "10");
  QTest::mouseClick(form->BT_CLOSE, Qt::LeftButton);
  EXPECT_FALSE(state.TimerSetOpen);
  EXPECT_FALSE(form->Timer_Set_BG->isVisible());
  EXPECT_EQ(station.Programs[6][0].SS, 10);
  EXPECT_FALSE(std::filesystem::exists(ProgramFile()));
  // Close leaves the second clock picture in place while the edits are only in memory; the save
  // below brings back the first.
  EXPECT_TRUE(Shows(form->IMG_Time_Set[6], form->IMG_Clock2));

  QTest::mouseClick(form->IMG_Time_Set[6], Qt::LeftButton);
  EXPECT_EQ(Text(form->TXT_SS[0]), "10");
  Type(form->TXT_SV[0], "3.5");
  QTest::mouseClick(form->BT_SAVE, Qt::LeftButton);
  EXPECT_FALSE(form->Timer_Set_BG->isVisible());
  EXPECT_TRUE(Shows(form->IMG_Time_Set[6], form->IMG_Clock1));
  const std::string file = ReadBytes(ProgramFile());
  EXPECT_NE(file.find("TimerCH6(0)SS=10\r\n"), std::string::npos);
  EXPECT_NE(file.find("TimerCH6(0)SV=3.5\r\n"), std::string::npos);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmHistoryViewTest, TimerSetClearEmptiesTheLastChannelOpenedOrChannel1) {
  // The clear acts on the stored channel index even if the editor was not opened, so index 0 means
  // channel 1.
  state.TimerSetChannel = 0;
  station.Programs[0][5] = {.HH = 0, .MM = 0, .SS = 9, .SV = 1, .FL = "ON", .LO = true};
  station.Programs[1][5].SS = 9;
  MakeShown();
  QTest::mouseClick(form->BT[2], Qt::LeftButton);
  EXPECT_EQ(station.Programs[0], ChannelProgram{});
  EXPECT_EQ(station.Programs[1][5].SS, 9);
  // The clear writes the whole program file, so channel 2's change, until now only in memory, is
  // saved along with it.
  EXPECT_NE(ReadBytes(ProgramFile()).find("TimerCH1(5)SS=9\r\n"), std::string::npos);
  EXPECT_TRUE(platform.messages.empty());

  QTest::mouseClick(form->IMG_Time_Set[1], Qt::LeftButton);
  QTest::mouseClick(form->BT[2], Qt::LeftButton);
  EXPECT_EQ(station.Programs[1], ChannelProgram{});
  EXPECT_FALSE(state.TimerSetOpen);
  EXPECT_FALSE(form->Timer_Set_BG->isVisible());
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(Shows(form->IMG_Time_Set[i], form->IMG_Clock1));
}

TEST_F(FrmHistoryViewTest, TheIconIsIgnoredWhileLogging) {
  MakeShown();
  // A running logging timer is enough to make the window treat the icon as locked; no recording
  // has to be started.
  form->Timer_Logging.SetInterval(20);
  QTest::mouseClick(form->IMG_Time_Set[0], Qt::LeftButton);
  EXPECT_FALSE(state.TimerSetOpen);
  EXPECT_FALSE(form->Timer_Set_BG->isVisible());
  form->Timer_Logging.SetInterval(0);
}

TEST_F(FrmHistoryViewTest, ButtonsWaitForARunningReportSequence) {
  Make();
  // The waits below are only reached if the load's report sequence is still running.
  ASSERT_EQ(form->Timer_Flow.Interval(), 800);
  int events = 0;
  // Plays the event loop: the button processes events while it waits, and the two ticks that end
  // the sequence are delivered from there.
  platform.on_do_events = [&] {
    // The report timer's two ticks come while the button waits.
    if (++events == 5 || events == 13) form->Timer_Flow_Timer();
  };
  form->BT_Click(2);
  EXPECT_EQ(form->Timer_Flow.Interval(), 0);
  // The button waits in steps of 100 ms and leaves as soon as the second tick has turned the timer
  // off, here after one second.
  EXPECT_EQ(platform.sleeps, std::vector<int>(10, 100));

  // A sequence that never ends holds the button 2.1 s at most.
  platform.on_do_events = nullptr;
  platform.sleeps.clear();
  form->Timer_Flow.SetInterval(800);
  form->BT_Click(2);
  EXPECT_EQ(platform.sleeps, std::vector<int>(21, 100));
  form->Timer_Flow.SetInterval(0);
}

TEST_F(FrmHistoryViewTest, ClosingGivesTheMonitorBackAndDropsTheSamples) {
  // Both ways of closing must have the same effect, so every check runs once for the button and
  // once for the window's own close.
  for (bool by_button : {true, false}) {
    SCOPED_TRACE(by_button);
    MakeShown();
    // Ends the load's report sequence by hand, or the button would first wait for it.
    form->Timer_Flow.SetInterval(0);
    monitor.setWindowState(Qt::WindowMinimized);
    station.MonitorActive = false;
    monitor_timers.clear();
    AppendSample(station);
    station.Logging.SampleCount = 1;
    if (by_button) {
      QTest::mouseClick(form->BT[1], Qt::LeftButton);
    } else {
      form->close();
    }
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(station.MonitorActive);
    EXPECT_EQ(monitor_timers, std::vector<bool>{false});
    EXPECT_FALSE(monitor.windowState().testFlag(Qt::WindowMinimized));
    EXPECT_EQ(station.Logging.SampleCount, 0);
    // An emptied buffer still holds one entry, though the count is 0. That entry is why a stop
    // before the first sample can write a row of zeros.
    EXPECT_EQ(station.Logging.PvSamples.size(), 1u);
    EXPECT_EQ(form->Timer_Logging.Interval(), 0);
  }
}

// ---- Flow buttons and all-channel logging, on the fake clock ----

Bytes Frame(Command command, int16_t channel, const char* value = "", const char* flow = "") {
  CommandArgs args;
  args.value = value;
  args.flow = flow;
  // Channels count from 0 here. The result is dereferenced unchecked, so the arguments must form a
  // valid command.
  return *BuildFrame(1, command, channel, args);
}

class HistoryLoggingTest : public FrmHistoryViewTest {
 protected:
  // Shown with the load's report sequence over and channels 1 to 3 reporting.
  void Start(QWidget* monitor_window = nullptr) {
    MakeShown(monitor_window);
    // Answers the load's request and plays both ticks, so that the report timer is off and no
    // button has to wait. The sent frames are then cleared, leaving each test with its own traffic
    // only.
    port.Receive(Report());
    form->Timer_Flow_Timer();
    form->Timer_Flow_Timer();
    port.sent.clear();
  }

  Bytes Report() const {
    // Raw values are divided by the divisor: channel 1 reports a set value of 25.0 and a measured
    // 24.0. The flow states matter too, since a click on a flow button sends the opposite one.
    return AllChannelReportOf({ReportedChannel{.flow = true, .sv = 250, .divisor = 10, .pv = 240},
                               ReportedChannel{.flow = false, .sv = 0, .divisor = 1, .pv = 0},
                               ReportedChannel{.flow = false, .sv = 7, .divisor = 1, .pv = 1}});
  }

  // One logged second: the clock moves on, the logging tick asks, the answer comes, the receive
  // tick takes the sample.
  void Second() {
    // The order is essential. The logging tick does nothing until the clock shows a new second, it
    // then arms the receive tick, and the report must have arrived before that tick reads it.
    platform.now_ms += 1000;
    form->Timer_Logging_Timer();
    ASSERT_EQ(form->Timer_Receive.Interval(), 800);
    port.Receive(Report());
    form->Timer_Receive_Timer();
  }

  std::filesystem::path AllFile() const {
    // Built from the current start stamp, so a test that needs the path after a stop takes it
    // beforehand.
    return folder.path / "DATA" / "2026" / ("[ALL]" + station.Logging.StartStamp + ".CSV");
  }
};

TEST_F(HistoryLoggingTest, StartStopBeforeTheFirstSampleWritesOneRowOfZeros) {
  Start();
  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  EXPECT_EQ(form->Timer_Logging.Interval(), 20);
  EXPECT_EQ(form->BT[0]->text(), "Data Logging Stop");
  EXPECT_EQ(BackColor(form->BT[0]), (Rgb{0, 255, 0}));
  EXPECT_EQ(station.Logging.StartStamp, "2026-12-15 09_30_00");
  const std::filesystem::path file = AllFile();

  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  EXPECT_EQ(form->Timer_Logging.Interval(), 0);
  EXPECT_EQ(form->BT[0]->text(), "Data Logging Start");
  EXPECT_EQ(BackColor(form->BT[0]), (Rgb{200, 220, 200}));
  ASSERT_EQ(platform.messages.size(), 1u);
  // The box names the full path first, so the operator can see where the file went.
  EXPECT_EQ(platform.messages[0], file.string() + "\r\n\r\nSave Complete");
  EXPECT_EQ(ReadBytes(file),
            DataLoggingHeader("ALL") + "0,0:00:00,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0\r\n");
  EXPECT_TRUE(form->Label2->text().isEmpty());
}

TEST_F(HistoryLoggingTest, EachSecondOneRequestAndOneSampleWithItsStatusLine) {
  Frm_Channel_Monitor monitor_window(station, "KVX-1000");
  Start(&monitor_window);
  form->BT_Click(0);
  platform.now_ms += 1000;
  form->Timer_Logging_Timer();
  // The timer ticks every 20 ms but acts once a second, so the second call within one second must
  // send nothing.
  form->Timer_Logging_Timer();  // the same second: nothing more
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
  EXPECT_EQ(form->Timer_Receive.Interval(), 800);
  port.Receive(Report());
  form->Timer_Receive_Timer();
  EXPECT_EQ(form->Timer_Receive.Interval(), 0);
  EXPECT_EQ(station.Logging.SampleCount, 1);
  // The raw 240 divided by 10; channel 3's 7 below has a divisor of 1.
  EXPECT_EQ(station.Logging.PvSamples[0][0], 24);
  EXPECT_EQ(station.Logging.SvSamples[0][2], 7);
  EXPECT_EQ(form->Label2->text(),
            "[Start Date-Time / 2026-12-15 09_30_00]      [Now Time / 0:00:00]");
  // The hidden monitor is left alone; a visible one is asked to mirror the table.
  EXPECT_EQ(monitor_window.Timer3.Interval(), 0);
  monitor_window.show();
  Second();
  EXPECT_EQ(monitor_window.Timer3.Interval(), 1);
  EXPECT_TRUE(form->Label2->text().endsWith("[Now Time / 0:00:01]"));

  // A report that never comes repeats the previous values; the line and the index go on.
  platform.now_ms += 1000;
  // No report is put on the port this time, so the receive tick finds nothing to read.
  form->Timer_Logging_Timer();
  form->Timer_Receive_Timer();
  EXPECT_EQ(station.Logging.SampleCount, 3);
  EXPECT_EQ(station.Logging.PvSamples[2][0], 24);

  // With the port closed nothing is asked and no sample is taken, without a message.
  port.SetPortOpen(false);
  platform.now_ms += 1000;
  form->Timer_Logging_Timer();
  EXPECT_EQ(form->Timer_Receive.Interval(), 0);
  EXPECT_EQ(station.Logging.SampleCount, 3);
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(HistoryLoggingTest, LoggingTickErrorsAreShownAnd8021EndsTheProgram) {
  Start();
  form->BT_Click(0);
  port.fail_output_with = 8005;
  platform.now_ms += 1000;
  form->Timer_Logging_Timer();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0].rfind("Timer_Logging_Timer [ERR:8005] \r\n", 0), 0u);
  // A request that failed must not arm the receive tick, because no answer can be expected.
  EXPECT_EQ(form->Timer_Receive.Interval(), 0);
  port.fail_output_with = kErrEndProgram;
  // This one error number is not shown in a box but thrown on, to end the program.
  EXPECT_THROW(form->Timer_Logging_Timer(), ProgramEnded);
}

// A message box runs its own event loop, in which the 20 ms logging timer goes on ticking.
TEST(HistoryLoggingMessages, ALoggingErrorShowsOneMessageWhileItIsUp) {
  TempFolder folder;
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  HistoryViewState state;
  QWidget monitor;
  port.SetCommPort(1);
  Frm_History_View form(station, state, monitor);
  // Opened after the form was made, so the load asked for nothing and the start below has no
  // report sequence to wait for.
  port.Open();
  form.BT_Click(0);
  // Stands in for the box's event loop: while the message is up, a new second begins and the
  // logging tick runs and meets the same error. If that tick raised a box too, each box would lead
  // to another one.
  platform.on_message = [&] {
    platform.now_ms += 1000;
    port.fail_output_with = 8005;
    form.Timer_Logging_Timer();
  };
  platform.now_ms += 1000;
  port.fail_output_with = 8005;
  form.Timer_Logging_Timer();
  EXPECT_EQ(platform.messages.size(), 1u);

  // Once it is closed the next tick asks again.
  platform.on_message = nullptr;
  port.fail_output_with = 0;
  form.Timer_Logging_Timer();
  // The tick suppressed under the box must not block later ones: one request goes out as soon as
  // the port works.
  EXPECT_EQ(port.sent.size(), 1u);
  form.BT_Click(0);
}

TEST_F(HistoryLoggingTest, AFlowClickWhileLoggingTakesTheNextTickAndTheEventWaits) {
  station.Programs[0][0] = {.HH = 0, .MM = 0, .SS = 1, .SV = 5, .FL = "ON", .LO = false};
  // Needed before Start, since channels not present at the load are not selected and their program
  // would not run.
  station.Channels[0].Present = true;
  Start();
  form->BT_Click(0);
  Second();  // sample 0
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
  port.sent.clear();

  QTest::mouseClick(form->BT_FLOW[2], Qt::LeftButton);
  // During logging the click sends nothing itself. It leaves a request for the next receive tick,
  // which keeps to one command a second.
  EXPECT_TRUE(form->Flow.FlowRequestPending);
  EXPECT_EQ(form->BT_FLOW[2]->cursor().shape(), Qt::WaitCursor);
  QTest::mouseClick(form->BT_FLOW[0], Qt::LeftButton);  // only beeps
  ASSERT_EQ(platform.tones.size(), 1u);
  EXPECT_EQ(platform.tones[0].hz, 800);
  EXPECT_EQ(platform.tones[0].ms, 100);
  EXPECT_TRUE(port.sent.empty());

  Second();  // sample 1: the event of second 1 is due, the flow command goes instead
  // The operator's command takes the place of the program's step in this second. The step is not
  // dropped; it goes out in the following second.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{kRequestAll, Frame(Command::FLOW_ON, 2)}));
  EXPECT_FALSE(form->Flow.FlowRequestPending);
  EXPECT_NE(form->BT_FLOW[2]->cursor().shape(), Qt::WaitCursor);
  port.sent.clear();
  Second();
  // SV 5 at the channel's scale of 10: 50 in the frame.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{kRequestAll, Frame(Command::SV_FLOW_SET, 0, "50", "ON")}));
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(HistoryLoggingTest, AFlowClickOutsideLoggingSendsAsksAndFreesTheButtonsAfterTwoTicks) {
  Start();
  port.Receive({0xAA, 0x55});  // stray bytes that came with the command
  // Replaces the default event handling with nothing, so no tick can come in the middle of the
  // click.
  platform.on_do_events = [] {};
  QTest::mouseClick(form->BT_FLOW[0], Qt::LeftButton);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Frame(Command::FLOW_OFF, 0), kRequestAll}));
  // The half second lies between the command and the request for a report, and gives the
  // controller time before it is asked for its new state.
  EXPECT_EQ(platform.sleeps.back(), 500);
  // Bytes already waiting are cleared into the debug text; left in the buffer, they would be read
  // as the start of the report.
  EXPECT_EQ(station.Text_Debug.rfind("---------- [ClearRCV]\r\nAA 55 ", 0), 0u);
  EXPECT_EQ(form->Timer_Flow.Interval(), 800);
  QTest::mouseClick(form->BT_FLOW[1], Qt::LeftButton);
  // Until the second report tick the request is pending, and another click gives a tone instead of
  // a command.
  EXPECT_EQ(platform.tones.size(), 1u);
  form->Timer_Flow_Timer();
  EXPECT_TRUE(form->Flow.FlowRequestPending);
  form->Timer_Flow_Timer();
  EXPECT_FALSE(form->Flow.FlowRequestPending);
  EXPECT_EQ(form->Timer_Flow.Interval(), 0);
  EXPECT_NE(form->BT_FLOW[0]->cursor().shape(), Qt::WaitCursor);
}

TEST_F(HistoryLoggingTest, AFlowClickRefusedByAClosedPortFreesTheButtons) {
  Start();
  port.SetPortOpen(false);
  QTest::mouseClick(form->BT_FLOW[1], Qt::LeftButton);
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "[CTRL_FLOW_ON] Port Closed");
  // No report sequence follows a refused command, so nothing would release the buttons later; the
  // click must do it itself.
  EXPECT_FALSE(form->Flow.FlowRequestPending);
  EXPECT_EQ(form->Timer_Flow.Interval(), 0);
  EXPECT_NE(form->BT_FLOW[1]->cursor().shape(), Qt::WaitCursor);

  // Once the port is back the button works again instead of only beeping.
  port.Open();
  QTest::mouseClick(form->BT_FLOW[1], Qt::LeftButton);
  EXPECT_TRUE(platform.tones.empty());
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Frame(Command::FLOW_ON, 1), kRequestAll}));
  EXPECT_EQ(form->Timer_Flow.Interval(), 800);
}

TEST_F(HistoryLoggingTest, AReceiveTickArmedAtTheStopAddsNothingAfterIt) {
  Start();
  form->BT_Click(0);
  Second();
  platform.now_ms += 1000;
  form->Timer_Logging_Timer();
  port.Receive(Report());
  ASSERT_EQ(form->Timer_Receive.Interval(), 800);
  form->BT_Click(0);
  EXPECT_EQ(form->Timer_Receive.Interval(), 0);
  // A real wait, longer than the 800 ms of the receive timer, so a tick that survived the stop
  // would fire now and add its sample.
  QTest::qWait(1000);
  EXPECT_EQ(station.Logging.SampleCount, 0);
  EXPECT_EQ(station.Logging.PvSamples.size(), 1u);
  EXPECT_TRUE(form->Label2->text().isEmpty());
}

TEST_F(HistoryLoggingTest, AFailedSaveLeavesEverySampleInARecoveryFile) {
  struct Case {
    const char* name;
    std::function<bool(const std::filesystem::path& year)> break_folder;
  };
  // A small disk that can be made read-only or filled without touching the real one. Where it
  // can't be mounted, the first case is skipped.
  SmallDisk disk(64 * 1024);
  const Case cases[] = {
      {"a read-only disk",
       [&](const std::filesystem::path& year) {
         if (!disk.mounted || !disk.MakeReadOnly()) return false;
         // The year's folder becomes a link to the read-only disk, so creating the file fails
         // while the program folder stays writable.
         std::filesystem::create_directory_symlink(disk.folder.path, year);
         return true;
       }},
      {"a file where the folder should be",
       [](const std::filesystem::path& year) {
         WriteBytes(year, "");
         return true;
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(folder.path / "DATA");
    std::filesystem::create_directories(folder.path / "DATA");
    if (!c.break_folder(folder.path / "DATA" / "2026")) continue;
    platform.messages.clear();
    Start();
    form->BT_Click(0);
    for (int k = 0; k < 3; ++k) Second();
    // A copy, because the stop empties the station's buffer and the expected rows are built from
    // it.
    const LoggingBuffer log = station.Logging;
    const std::filesystem::path recovery =
        folder.path / ("[ALL]" + log.StartStamp + " recovered.CSV");
    form->BT_Click(0);
    // Two boxes: the first gives the error of the save, the second says that it failed and where
    // the samples are now.
    ASSERT_EQ(platform.messages.size(), 2u);
    EXPECT_EQ(platform.messages[0].rfind("SaveDataLoggingFile [ERR:", 0), 0u);
    EXPECT_EQ(platform.messages[1].find("Save Complete"), std::string::npos);
    EXPECT_NE(platform.messages[1].find("Save Failed"), std::string::npos);
    EXPECT_NE(platform.messages[1].find(recovery.string()), std::string::npos);
    std::string want = DataLoggingHeader("ALL");
    for (size_t n = 0; n < 3; ++n) want += DataLoggingRow(log, "ALL", n);
    EXPECT_EQ(ReadBytes(recovery), want);
    EXPECT_TRUE(std::filesystem::exists(EventFilePath(recovery)));
    // The journal goes once the recovery file holds the samples, or the same samples would exist
    // twice.
    EXPECT_FALSE(std::filesystem::exists(JournalPath(station)));
    EXPECT_EQ(station.Logging.SampleCount, 0);
  }
}

// Closing empties the buffer without a save; the samples are kept in a recovered file all the same.
TEST_F(HistoryLoggingTest, ClosingWhileLoggingKeepsTheSamplesInARecoveredFile) {
  Start();
  form->BT_Click(0);
  Second();
  Second();
  const LoggingBuffer log = station.Logging;
  form->close();
  EXPECT_EQ(form->Timer_Logging.Interval(), 0);
  EXPECT_EQ(station.Logging.SampleCount, 0);
  const std::filesystem::path kept =
      folder.path / "DATA" / "2026" / ("[ALL]" + log.StartStamp + " recovered.CSV");
  std::string want = DataLoggingHeader("ALL");
  for (size_t n = 0; n < 2; ++n) want += DataLoggingRow(log, "ALL", n);
  // The header and both samples, the same rows that a normal stop would have written.
  EXPECT_EQ(ReadBytes(kept), want);
  EXPECT_EQ(platform.messages, std::vector<std::string>{UnsavedKeptText(kept)});
  EXPECT_FALSE(std::filesystem::exists(JournalPath(station)));
}

// The stop cancels the receive tick that was to serve a Flow click of a moment ago; the click was
// asked for, so the stop serves it as outside logging, and nothing of it is left for a later start.
TEST_F(HistoryLoggingTest, AFlowClickJustBeforeTheStopIsServedThereAndNotAtALaterStart) {
  Start();
  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  Second();
  platform.now_ms += 1000;
  form->Timer_Logging_Timer();
  // The request is out and its receive tick armed, but not yet run: the moment at which a click is
  // still waiting when the stop comes.
  ASSERT_EQ(form->Timer_Receive.Interval(), 800);
  QTest::mouseClick(form->BT_FLOW[2], Qt::LeftButton);
  ASSERT_TRUE(form->Flow.FlowRequestPending);
  port.sent.clear();
  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Frame(Command::FLOW_ON, 2), kRequestAll}));
  EXPECT_EQ(form->Timer_Flow.Interval(), 800);
  port.Receive(Report());
  form->Timer_Flow_Timer();
  form->Timer_Flow_Timer();
  EXPECT_FALSE(form->Flow.FlowRequestPending);
  EXPECT_NE(form->BT_FLOW[2]->cursor().shape(), Qt::WaitCursor);

  port.sent.clear();
  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  Second();
  Second();
  // A request left over from the first run would show here as a third frame, switching a channel's
  // flow in the new run.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{kRequestAll, kRequestAll}));
  form->BT_Click(0);
}

// While the port is lost every second still takes its sample, but nothing is sent, no box is
// raised and program time stands still: the step at 0:00:02 goes out once, in the third second
// that asked the controller. A port found back between a second's poll and its receive tick had
// nothing asked that second, so the step waits one second more.
class HistoryLoggingReturnTest : public HistoryLoggingTest,
                                 public ::testing::WithParamInterface<bool> {};

TEST_P(HistoryLoggingReturnTest, ALostPortHoldsTheProgramAndItsTimeAndRaisesNoBox) {
  const bool back_after_the_poll = GetParam();
  station.Programs[0][0] = {.HH = 0, .MM = 0, .SS = 2, .SV = 5, .FL = "ON", .LO = false};
  station.Channels[0].Present = true;
  // Marks the port as one that should be open. A closed port then counts as lost: samples
  // continue, the program is held and no box appears.
  station.PortWanted = true;
  Start();
  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  Second();
  port.SetPortOpen(false);
  // Three lost seconds are played by hand, because Second() would also deliver a report.
  for (int k = 0; k < 3; ++k) {
    platform.now_ms += 1000;
    form->Timer_Logging_Timer();
    ASSERT_EQ(form->Timer_Receive.Interval(), 800);
    form->Timer_Receive_Timer();
  }
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
  EXPECT_TRUE(platform.messages.empty());
  if (back_after_the_poll) {
    platform.now_ms += 1000;
    form->Timer_Logging_Timer();
    // The port returns after the poll of this second was skipped. The receive tick must notice
    // that nothing was asked and must not count the second as program time.
    port.Open();
    form->Timer_Receive_Timer();
  } else {
    port.Open();
  }
  port.sent.clear();
  Second();
  EXPECT_EQ(Sent(), std::vector<Bytes>{kRequestAll});
  Second();
  Second();
  EXPECT_EQ(Sent(), (std::vector<Bytes>{kRequestAll, kRequestAll,
                                        Frame(Command::SV_FLOW_SET, 0, "50", "ON"), kRequestAll}));
  const int late = back_after_the_poll ? 1 : 0;
  // One sample before the loss, three during it and three after it make 7; the second in which the
  // port returned too late adds an eighth.
  EXPECT_EQ(station.Logging.SampleCount, 7 + late);
  std::vector<std::string> program_events;
  for (const LogEvent& event : station.Record.events) {
    if (event.text.starts_with("program") || event.text.starts_with("CTRL")) {
      program_events.push_back(std::to_string(event.sample) + " " + event.text);
    }
  }
  // Sample 0 is program second 0. Samples 1 to 3 are held, sample 4 resumes at program second 1,
  // and sample 5 is second 2, when the step is due. With the late return, both numbers move up by
  // one.
  EXPECT_EQ(program_events, (std::vector<std::string>{
                                "1 program held", std::to_string(4 + late) + " program resumed",
                                std::to_string(5 + late) + " CTRL_SV_FLOW_SET CH1 5 ON"}));
  EXPECT_TRUE(platform.messages.empty());
  form->BT_Click(0);
}

INSTANTIATE_TEST_SUITE_P(BackBeforeOrAfterThePoll, HistoryLoggingReturnTest, ::testing::Bool());

// A close tells the operator where the unsaved samples went only once nothing of the window can
// tick any more, and the Flow request waiting for the next tick is gone with it.
TEST_F(HistoryLoggingTest, ClosingStopsEveryTimerAndTheWaitingFlowRequestBeforeTheBox) {
  Start();
  QTest::mouseClick(form->BT[0], Qt::LeftButton);
  Second();
  platform.now_ms += 1000;
  form->Timer_Logging_Timer();
  QTest::mouseClick(form->BT_FLOW[1], Qt::LeftButton);
  int boxes = 0;
  // Checks at the moment a box opens that all three timers are off, and counts the boxes.
  ExpectTimersStoppedAtEveryBox(
      platform, {&form->Timer_Logging, &form->Timer_Receive, &form->Timer_Flow}, boxes);
  port.sent.clear();
  QTest::mouseClick(form->BT[1], Qt::LeftButton);
  EXPECT_EQ(boxes, 1);
  EXPECT_FALSE(form->Flow.FlowRequestPending);
  // Longer than the 800 ms timers, so anything still armed would have sent a frame by now.
  QTest::qWait(1000);
  EXPECT_TRUE(port.sent.empty());
}

// A close run by the events a handler processes leaves nothing behind it: no logging started, no
// report asked after a Flow command.
TEST_F(HistoryLoggingTest, AHandlerThatFindsItsWindowClosingAfterProcessedEventsStops) {
  Start();
  // The start processes events before it begins, so the window is closed in the middle of its own
  // handler.
  platform.on_do_events = [this] { form->close(); };
  form->BT_Click(0);
  EXPECT_EQ(form->Timer_Logging.Interval(), 0);
  // No recording was begun, so there is no file or journal to finish.
  EXPECT_TRUE(station.Record.name.empty());

  platform.on_do_events = nullptr;
  Start();
  platform.on_do_events = [this] {
    // Removed first, so that events processed during the close don't call it again.
    platform.on_do_events = nullptr;
    form->close();
  };
  form->BT_FLOW_Click(0);
  // The command was already sent when the close came; the request for a report that normally
  // follows it is dropped.
  EXPECT_EQ(Sent(), std::vector<Bytes>{Frame(Command::FLOW_OFF, 0)});
  EXPECT_EQ(form->Timer_Flow.Interval(), 0);
  EXPECT_FALSE(form->Flow.FlowRequestPending);
}

// A real box runs its own event loop: a window whose timers still ran under the box of its close
// went on polling and sending its program's steps, recorded in no file.
TEST(HistoryViewCloseUnderARealBox, NothingGoesOutWhileTheBoxOfTheCloseIsUp) {
  TempFolder folder;
  FolderQtPlatform platform(folder.path);
  FakeSerialPort port;
  Station station{port, platform};
  station.MODEL_NO = 1;
  port.SetCommPort(1);
  port.Open();
  station.Channels[0].Present = true;
  station.Channels[0].Scale = 1;
  // The looped step falls due again every second, so a program still running under the box would
  // soon show in the sent frames.
  station.Programs[0][0] = {.HH = 0, .MM = 0, .SS = 1, .SV = 5, .FL = "ON", .LO = true};
  HistoryViewState state;
  QWidget monitor;
  Frm_History_View view(station, state, monitor);
  view.show();
  ASSERT_TRUE(QTest::qWaitForWindowActive(&view));
  ASSERT_TRUE(QTest::qWaitFor([&] { return view.Timer_Flow.Interval() == 0; }, 3000));
  QTest::mouseClick(view.BT[0], Qt::LeftButton);
  ASSERT_TRUE(QTest::qWaitFor([&] { return station.Logging.SampleCount >= 3; }, 6000));

  size_t sent_at_box = 0;
  // Notes the number of frames sent when the box opens. The box then stays up for 2.5 s, time
  // enough for several logging seconds.
  BoxWatch watch(2500, [&] { sent_at_box = port.sent.size(); });
  QTest::mouseClick(view.BT[1], Qt::LeftButton);
  EXPECT_EQ(watch.boxes, 1);
  EXPECT_GT(sent_at_box, 0u);
  EXPECT_EQ(port.sent.size(), sent_at_box);
}

// The journal that stops being written on a full disk is shown under the status line until a write
// succeeds again, over no other control.
TEST_F(HistoryLoggingTest, AJournalThatCannotBeWrittenIsShownUnderTheStatusLine) {
  SmallDisk disk(64 * 1024);
  if (!disk.mounted) GTEST_SKIP() << "cannot mount a tmpfs here";
  platform.folder = disk.folder.path;
  // Made while there is still room, so that the full disk is met by the journal's writes and not
  // by the creation of the folder.
  std::filesystem::create_directories(disk.folder.path / "DATA" / "2026");
  Start();
  form->BT_Click(0);
  Second();
  QtStatusLine* status = form->Lab_JournalStatus;
  disk.Fill();
  // Seconds are logged until the journal reports its failure; the limit of 500 keeps the test from
  // running forever.
  for (int s = 0; s < 500 && JournalStatusText(station).empty(); ++s) Second();
  status->Refresh();
  QCoreApplication::sendPostedEvents();
  // The loop ended with the second that failed, so the clock still shows it. Cutting 11 characters
  // removes the date and the space after it.
  const std::string since = LocalTimeText(platform.Now()).substr(11);
  EXPECT_EQ(status->text().toStdString(), "Not crash-safe since " + since + ": Disk full");
  // Although many seconds may follow, the operator gets one box; the status line carries the state
  // from there on.
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("cannot be written since " + since), std::string::npos);
  EXPECT_TRUE(status->isVisible());
  EXPECT_EQ(status->geometry().top(), form->Label2->geometry().bottom() + 5);
  for (QObject* child : status->parentWidget()->children()) {
    auto* widget = qobject_cast<QWidget*>(child);
    if (widget && widget != status && widget->isVisible()) {
      EXPECT_FALSE(widget->geometry().intersects(status->geometry()))
          << widget->metaObject()->className();
    }
  }
  // Room on the disk is enough: the next second's write succeeds and clears the line without any
  // action by the operator.
  std::filesystem::remove(disk.folder.path / "filler");
  Second();
  status->Refresh();
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(status->text().toStdString(), "");
  form->BT_Click(0);
}

// An active alarm outlines its channel's row of buttons in red and is named below the rows; the
// buttons stay where they were, and the next layout pass after it ended shows nothing of it.
TEST_F(FrmHistoryViewTest, AnActiveAlarmOutlinesItsChannelsRowAndAClickThereAcknowledgesIt) {
  MakeShown();
  // Places before the alarm, stored in pairs: entry 2 * i is the channel button and 2 * i + 1 its
  // flow button.
  std::vector<QRect> places;
  for (int i = 0; i < kChannelCount; ++i) {
    places.push_back(form->BTBOX_CH[i]->geometry());
    places.push_back(form->BTBOX_FLOW[i]->geometry());
  }
  station.Alarms.States[2][kNoFlowAlarm].Active = true;
  station.Alarms.States[5][kTotalAlarm].Active = true;
  // The outline is drawn by the layout pass, so a changed alarm state appears only after one.
  form->Form_Resize();
  const QImage& window = form->Surface->Image();
  const QRect ch = form->BTBOX_CH[2]->geometry();
  const QRect flow = form->BTBOX_FLOW[2]->geometry();
  // The outline runs 4 pixels outside the boxes and encloses the channel and flow buttons
  // together, so it is probed on all four sides.
  EXPECT_EQ(At(window, ch.left() - 4, ch.center().y()), kAlarmRed);
  EXPECT_EQ(At(window, flow.right() + 4, ch.center().y()), kAlarmRed);
  EXPECT_EQ(At(window, ch.center().x(), ch.top() - 4), kAlarmRed);
  EXPECT_EQ(At(window, ch.center().x(), ch.bottom() + 4), kAlarmRed);
  const QRect other = form->BTBOX_CH[3]->geometry();
  EXPECT_NE(At(window, other.left() - 4, other.center().y()), kAlarmRed);
  // The summary names one alarm and counts the others, here the one on channel 6.
  EXPECT_EQ(AlarmSummaryText(station.Alarms), "CH3 NO FLOW +1");
  const QRect last = form->BTBOX_CH[7]->geometry();
  int red = 0;
  for (int y = last.bottom() + 6; y < last.bottom() + 6 + kAlarmNameHeight; ++y) {
    for (int x = last.left(); x < last.left() + 130; ++x) red += At(window, x, y) == kAlarmRed;
  }
  // Counts red pixels in the strip below the last row instead of comparing the text's exact shape,
  // which depends on the font.
  EXPECT_GT(red, 20);
  for (int i = 0; i < kChannelCount; ++i) {
    EXPECT_EQ(form->BTBOX_CH[i]->geometry(), places[2 * i]);
    EXPECT_EQ(form->BTBOX_FLOW[i]->geometry(), places[2 * i + 1]);
  }

  // A click beside the row acknowledges nothing; one on its outline acknowledges that channel's.
  QTest::mouseClick(form->Surface, Qt::LeftButton, {}, QPoint(ch.left() - 20, ch.center().y()));
  EXPECT_FALSE(station.Alarms.States[2][kNoFlowAlarm].Acknowledged);
  QTest::mouseClick(form->Surface, Qt::LeftButton, {}, QPoint(ch.left() - 4, ch.center().y()));
  EXPECT_TRUE(station.Alarms.States[2][kNoFlowAlarm].Acknowledged);
  // Acknowledging works per channel; channel 6's alarm stays unacknowledged.
  EXPECT_FALSE(station.Alarms.States[5][kTotalAlarm].Acknowledged);

  station.Alarms.States[2][kNoFlowAlarm].Active = false;
  station.Alarms.States[5][kTotalAlarm].Active = false;
  form->Form_Resize();
  EXPECT_NE(At(form->Surface->Image(), ch.left() - 4, ch.center().y()), kAlarmRed);
}

}  // namespace
