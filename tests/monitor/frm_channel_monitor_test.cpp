// SPDX-License-Identifier: MIT
#include "monitor/frm_channel_monitor.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QTest>
#include <functional>
#include <memory>

#include "common/run_time_error.h"
#include "station/station.h"
#include "support/controller_reports.h"
#include "support/fake_serial_port.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"
#include "widgets/qt_control_colours.h"

namespace {

// Drives the channel monitor window against a fake serial port and a platform whose clock the
// tests set by hand, then checks the frames sent, the texts shown and single pixels of the painted
// panels. The fixture builds the window for one controller family and plays a poll by calling the
// two timer handlers directly, with the reply put into the port between them. Window, port and
// platform meet in one Station, so a test can either feed a report through the port or write
// channel state and call for a refresh. The port's list of sent frames only grows, which is why
// tests empty it before the step they measure. Tests that loop over both families build a new
// window on the same Station and reset the channels they touched.
constexpr Rgb kDark{70, 70, 70};
// Ground of the one box open for editing. kDark is the ground of a present channel's boxes, kGrey
// that of boxes still empty after loading or belonging to an absent channel.
constexpr Rgb kEdited{0, 0, 150};
constexpr Rgb kGrey{220, 220, 220};

// Reduces a pixel to its three colour parts, leaving alpha out, so that it compares directly with
// the Rgb constants.
Rgb At(const QImage& image, int x, int y) {
  const QColor c = image.pixelColor(x, y);
  return {c.red(), c.green(), c.blue()};
}

std::string Text(const QLineEdit* box) {
  return box->text().toStdString();
}

// The KVX-1000 frame that switches SAFE on. The byte before the closing 0x03 is the XOR of the
// three bytes after the opening 0x02: for channel index 1 that is 0x01 ^ 0xD0 ^ 0x01 = 0xD0.
Bytes SafeOn1000(int channel) {
  const uint8_t c = static_cast<uint8_t>(channel);
  return {0x02, c, 0xD0, 0x01, static_cast<uint8_t>(c ^ 0xD0 ^ 0x01), 0x03};
}

// Builds any KVX-1000 command with a one-byte argument, under the same XOR rule as SafeOn1000. For
// channel index 2, code 0xF0 and argument 0x01 the check byte is 0xF3. Channels are indices from
// 0, one less than the number on the panel.
Bytes Command1000(int channel, uint8_t code, uint8_t arg) {
  const uint8_t c = static_cast<uint8_t>(channel);
  return {0x02, c, code, arg, static_cast<uint8_t>(c ^ code ^ arg), 0x03};
}

// sendEvent delivers before it returns, so the control's handlers have finished when Click comes
// back and the caller can check at once. The release carries NoButton as its held buttons, as Qt
// reports them once the button is up.
void Click(QWidget* control) {
  QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                    Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                      control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(control, &press);
  QCoreApplication::sendEvent(control, &release);
}

// Follows the order in which Qt reports a double click: press, release, double-click, release. A
// control that reacts to both the press and the double-click therefore gets two chances to act.
void DoubleClick(QWidget* control) {
  Click(control);
  QMouseEvent dbl(QEvent::MouseButtonDblClick, QPointF(2, 2), control->mapToGlobal(QPointF(2, 2)),
                  Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2),
                      control->mapToGlobal(QPointF(2, 2)), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QCoreApplication::sendEvent(control, &dbl);
  QCoreApplication::sendEvent(control, &release);
}

// Types `text` into a box as an operator would: the box takes the text, then the key is released.
void Type(QLineEdit* box, const QString& text) {
  // setText replaces the whole content, so a second Type in the same box does not append to the
  // first.
  box->setText(text);
  // The key code is the same for whatever text is typed; only the event's text carries the last
  // character.
  QKeyEvent release(QEvent::KeyRelease, Qt::Key_0, Qt::NoModifier, text.right(1));
  QCoreApplication::sendEvent(box, &release);
}

class FrmChannelMonitorTest : public ::testing::Test {
 protected:
  // Builds and shows the window for model 1 (KVX-1000) or 0 (KVX-200). Port and model are set
  // first because the window is constructed on a Station in that state. On a second call the new
  // window is constructed before the assignment destroys the previous one, while the Station and
  // its channels carry over.
  void Make(int16_t model) {
    platform.folder = folder.path;
    station.MODEL_NO = model;
    port.SetCommPort(1);
    port.Open();
    form = std::make_unique<Frm_Channel_Monitor>(station, model == 1 ? "KVX-1000" : "KVX-200");
    form->show();
  }

  // One poll answered with `report`, as the timers would run it.
  void Poll(const Bytes& report) {
    // The order matters: Timer1 throws away what arrived before it and sends the request, so a
    // report received earlier would never reach Timer2, which reads the reply and refreshes the
    // panels.
    form->Timer1_Timer();
    port.Receive(report);
    form->Timer2_Timer();
  }

  // The frames alone, in sending order, for comparing a whole exchange at once; tests that check
  // timing read at_ms from port.sent instead.
  std::vector<Bytes> Sent() const {
    std::vector<Bytes> frames;
    for (const auto& s : port.sent) frames.push_back(s.frame);
    return frames;
  }

  // Members are destroyed in reverse order, so the window goes first, then the Station it works
  // on, then the port and the platform that the Station refers to. Moving form up would leave it
  // alive with a dead Station.
  TempFolder folder;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  std::unique_ptr<Frm_Channel_Monitor> form;
};

TEST_F(FrmChannelMonitorTest, LoadPreparesEmptyLockedPanelsAndStartsPolling) {
  for (int16_t model : {0, 1}) {
    SCOPED_TRACE(model);
    // A scale that loading has to replace: the loop below expects 1 on every channel, this one
    // included.
    station.Channels[3].Scale = 0;
    Make(model);
    EXPECT_TRUE(station.MonitorActive);
    EXPECT_EQ(form->windowTitle(), "Channel Monitor");
    EXPECT_EQ(form->size(), QSize(1286 - 6, 748 - 29)) << "1286 by 748 outside, frame included";
    EXPECT_EQ(form->Label1[0]->text(), model == 1 ? "KVX-1000" : "KVX-200");
    EXPECT_EQ(form->BTBOX[1]->isVisible(), model == 1);
    EXPECT_FALSE(form->BTBOX[2]->isVisible());
    EXPECT_EQ(form->Timer1.Interval(), 2000);
    // An interval of 0 means the timer is idle. Timer2 gets one only when a poll has sent its
    // request, and loses it again once the reply was read.
    EXPECT_EQ(form->Timer2.Interval(), 0);
    EXPECT_EQ(form->Timer_SUM.Interval(), 10);
    for (int i = 0; i < 8; ++i) {
      EXPECT_EQ(station.Channels[i].Scale, 1);
      EXPECT_EQ(form->Label_CH[i]->text(), QString("Channel - %1").arg(i + 1));
      for (QLineEdit* box :
           {form->Text_PV[i], form->Text_SV[i], form->Text_FV[i], form->Text_SUM[i]}) {
        EXPECT_TRUE(box->text().isEmpty());
        EXPECT_TRUE(box->isReadOnly());
        EXPECT_EQ(BackColor(box), kGrey);
      }
      EXPECT_FALSE(form->IMG_BT_PLAY[i]->isVisible());
      EXPECT_EQ(form->Label_LED1[i]->isVisible(), model == 1);
      EXPECT_EQ(form->Label_LED3[i]->isVisible(), model == 1);
      EXPECT_TRUE(form->Label_LED4[i]->isVisible());
    }
    // The layout pass frames each panel on the window and each value box on its panel, and draws
    // the lamps of absent channels grey.
    const QImage& window = form->Surface->Image();
    // The probes lie one pixel outside a 240 by 280 panel placed at (105, 100): x 104 is just left
    // of its edge, and y 380 is just below its last row, 379.
    EXPECT_EQ(At(window, 105 - 1, 200), (Rgb{100, 100, 100}));
    EXPECT_EQ(At(window, 105 + 100, 100 + 280), (Rgb{100, 100, 100}));
    const QImage& panel = form->Pic_CH[0]->Image();
    EXPECT_EQ(At(panel, 0, 0), (Rgb{140, 140, 140}));
    EXPECT_EQ(At(panel, 100, 50 - 1), (Rgb{255, 255, 255}));
    EXPECT_EQ(At(panel, 171, 155), (Rgb{150, 150, 150}));
    // This pixel belongs to a lamp that only the KVX-1000 panel has; on the KVX-200 the panel's
    // own ground shows there.
    EXPECT_EQ(At(panel, 40, 15), model == 1 ? (Rgb{150, 150, 150}) : (Rgb{240, 240, 240}));

    // Panels stay where they are when the window is resized; the History View button follows.
    form->resize(1400, 748);
    EXPECT_EQ(form->Pic_CH[5]->geometry(), QRect(385, 416, 240, 280));
    // QRect::right() is the last column inside the rectangle, so the 1 makes it the outer edge:
    // 1380 for a window 1400 wide.
    EXPECT_EQ(form->BTBOX[1]->geometry().right() + 1, 1400 - 20);
  }
}

TEST_F(FrmChannelMonitorTest, EachFamilyPollsParsesAndShowsTheReport) {
  // Values travel as whole numbers with a divisor: 123 / 10 shows as 12.3, 250 as 25.0 and 1000 as
  // 100.0. The sum is not divided and shows as 1.235 e+8. The channel reports SAFE on, so the
  // refresh has no command to add to the count of requests.
  const ReportedChannel reported{.flow = false,
                                 .safe = true,
                                 .unit = 0,
                                 .full_scale = 1000,
                                 .sv = 250,
                                 .divisor = 10,
                                 .pv = 123,
                                 .sum = 123456789};
  // What differs between the families: one request for all channels against one for each of the
  // eight, the time allowed for the reply, and the shape of the reply. The KVX-200 row answers for
  // channel index 1 only.
  struct Case {
    int16_t model;
    size_t requests;
    int delay;
    Bytes report;
  } cases[] = {
      {1, 1, 500, AllChannelReportOf({std::nullopt, reported})},
      {0, 8, 300, ChannelRecordOf(1, reported)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.model);
    // Emptied before the window is built, so the count after the first poll also proves that
    // loading sends nothing.
    port.sent.clear();
    platform.now_ms = 0;
    Make(c.model);
    form->Timer1_Timer();
    ASSERT_EQ(port.sent.size(), c.requests);
    // Requests go out 50 ms apart starting at 0, so the eighth leaves at 7 * 50 = 350 ms, and a
    // single request at 0.
    EXPECT_EQ(port.sent.back().at_ms, static_cast<int64_t>(c.requests - 1) * 50);
    EXPECT_EQ(form->Timer2.Interval(), c.delay);
    port.Receive(c.report);
    form->Timer2_Timer();
    EXPECT_EQ(form->Timer2.Interval(), 0);
    EXPECT_EQ(Text(form->Text_PV[1]), "12.3");
    EXPECT_EQ(Text(form->Text_SV[1]), "25.0");
    EXPECT_EQ(Text(form->Text_FV[1]), "100.0");
    EXPECT_EQ(Text(form->Text_SUM[1]), "1.235 e+8");
    EXPECT_EQ(form->Lab_Unit[1]->text(), "[sccm]");
    EXPECT_EQ(Text(form->Text_PV[0]), "");
    EXPECT_EQ(port.sent.size(), c.requests) << "a channel in SAFE needs no command";
    EXPECT_TRUE(platform.messages.empty());
  }
}

TEST_F(FrmChannelMonitorTest, BytesBetweenPollsAreTracedOnceAndNeverParsed) {
  Make(1);
  // Arrives before any request, so it cannot be the answer to one.
  port.Receive(AllChannelReportOf({ReportedChannel{}}));
  form->Timer1_Timer();
  // rfind with position 0 can match only at the start, which makes this a test of how the trace
  // begins; whatever follows is left open.
  EXPECT_EQ(station.Text_Debug.rfind("---------- [ClearRCV]\r\n02 00 55 \r\n", 0), 0u);
  form->Timer2_Timer();  // the reply never came
  EXPECT_FALSE(station.Channels[0].Present);
  EXPECT_EQ(Text(form->Text_PV[0]), "");
}

TEST_F(FrmChannelMonitorTest, PollingWithThePortClosedSendsNothingAndLeavesThePanels) {
  Make(1);
  // Fills the panels first, so that the check for 12.3 below can tell kept values from values that
  // were never there.
  Poll(AllChannelReportOf({ReportedChannel{}}));
  port.sent.clear();
  port.SetPortOpen(false);
  form->Timer1_Timer();
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(form->Timer2.Interval(), 0);
  EXPECT_EQ(Text(form->Text_PV[0]), "12.3");
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmChannelMonitorTest, PollErrorsAreReportedAndOnly8021EndsTheProgram) {
  Make(1);
  // Makes the port raise this error on output. The handler has to catch it, show it under its own
  // name and leave Timer2 idle, as no reply can be expected to a request that did not go out.
  port.fail_output_with = 8005;
  form->Timer1_Timer();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Timer1_Timer [ERR:8005] \r\nWrite failure");
  EXPECT_EQ(form->Timer2.Interval(), 0);
  EXPECT_FALSE(platform.ended);

  port.fail_output_with = 8021;
  // The message comes before the end: it is already in the list when ProgramEnded arrives here.
  EXPECT_THROW(form->Timer1_Timer(), ProgramEnded);
  EXPECT_EQ(platform.messages.back(), "Timer1_Timer [ERR:8021] \r\nWrite failure");
}

// What the read and the followers of a report raise is shown by Timer2's own trap, and the panels
// are refreshed all the same; it used to leave the event loop and end the program.
TEST_F(FrmChannelMonitorTest, ReadErrorsAreReportedByTimer2AndOnly8021EndsTheProgram) {
  Make(1);
  int failing_with = 75;
  // Followers run while Timer2 handles the report, so an exception thrown here passes through the
  // handler under test. The lambda holds failing_with by reference, which lets the second half
  // change the error without adding another follower.
  station.ReportFollowers.push_back([&](bool) {
    if (failing_with != 0) throw RunTimeError{failing_with, "Path/File access error"};
  });
  form->Timer1_Timer();
  port.Receive(AllChannelReportOf({ReportedChannel{}}));
  form->Timer2_Timer();
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_EQ(platform.messages[0], "Timer2_Timer [ERR:75] \r\nPath/File access error");
  EXPECT_FALSE(platform.ended);
  EXPECT_TRUE(form->Text_PV[0]->isEnabled()) << "refreshed";

  failing_with = 8021;
  form->Timer1_Timer();
  port.Receive(AllChannelReportOf({ReportedChannel{}}));
  EXPECT_THROW(form->Timer2_Timer(), ProgramEnded);
  EXPECT_EQ(platform.messages.back(), "Timer2_Timer [ERR:8021] \r\nPath/File access error");
}

TEST_F(FrmChannelMonitorTest, RefreshPaintsPresentPanelsAndGreysAbsentOnes) {
  for (int16_t model : {1, 0}) {
    SCOPED_TRACE(model);
    Make(model);
    // Written straight into the Station, without a report. SafeOn keeps the refresh from having a
    // SAFE command to send, and a Scale of 10 gives one decimal, so 12.46 is shown rounded as
    // 12.5.
    station.Channels[2] = {.Present = true,
                           .FlowOn = true,
                           .SafeOn = true,
                           .UnitCode = 2,
                           .RelayOn = false,
                           .FullScale = 50,
                           .SV = 12.5,
                           .Scale = 10,
                           .PV = 12.46,
                           .Sum = 7.5};
    form->Data_Refresh();

    for (QLineEdit* box :
         {form->Text_PV[2], form->Text_SV[2], form->Text_FV[2], form->Text_SUM[2]}) {
      EXPECT_EQ(BackColor(box), kDark);
      EXPECT_TRUE(box->isEnabled());
    }
    EXPECT_EQ(Text(form->Text_PV[2]), "12.5");
    EXPECT_EQ(Text(form->Text_SUM[2]), "7.500 e+0");
    EXPECT_EQ(form->Lab_Unit[2]->text(), "[per]");
    EXPECT_TRUE(form->IMG_BT_PLAY[2]->isVisible());
    EXPECT_TRUE(form->IMG_BT_PLAY[2]->isEnabled());
    EXPECT_FALSE(form->IMG_BT_STOP[2]->isEnabled());
    EXPECT_TRUE(form->Label_LED4[2]->isEnabled());
    // Dark grey while the totalizer stands; the totalizer test sees the same label turn green
    // while it counts.
    EXPECT_EQ(ForeColor(form->Label_SUM[2]), (Rgb{80, 80, 80}));

    const QImage& panel = form->Pic_CH[2]->Image();
    EXPECT_EQ(At(panel, 171, 155), (Rgb{0, 220, 100})) << "FLOW lamp on";
    EXPECT_EQ(At(panel, 120, 15), model == 1 ? (Rgb{220, 0, 100}) : (Rgb{230, 230, 230}))
        << "RELAY lamp only on KVX-1000";
    EXPECT_EQ(At(panel, 80 + 10, 50 - 1), (Rgb{0, 0, 0})) << "black frame above PV";
    EXPECT_EQ(At(panel, 5, 270), (Rgb{230, 230, 230}));

    // The channel drops out: grey, disabled, empty; panel, lamps and unit stay.
    station.Channels[2].Present = false;
    form->Data_Refresh();
    for (QLineEdit* box :
         {form->Text_PV[2], form->Text_SV[2], form->Text_FV[2], form->Text_SUM[2]}) {
      EXPECT_EQ(BackColor(box), kGrey);
      EXPECT_FALSE(box->isEnabled());
      EXPECT_TRUE(box->text().isEmpty());
    }
    EXPECT_FALSE(form->IMG_BT_PLAY[2]->isVisible());
    EXPECT_FALSE(form->IMG_BT_RESET[2]->isEnabled());
    EXPECT_FALSE(form->Label_LED4[2]->isEnabled());
    EXPECT_EQ(ForeColor(form->Label_Sum_Time[2]), (Rgb{150, 150, 150}));
    EXPECT_EQ(form->Lab_Unit[2]->text(), "[per]");
    // The lamp still has its lit colour although the channel is gone: a refresh does not repaint
    // an absent panel, and only the layout pass turns its lamps grey.
    EXPECT_EQ(At(form->Pic_CH[2]->Image(), 171, 155), (Rgb{0, 220, 100}));
    // The next family starts on the same Station, so the channel is put back to its default state.
    station.Channels[2] = {};
  }
}

// A refresh draws a panel again only when what it draws from changed: a lamp that goes off and on
// again is shown each time, and a panel the resize drew over (white frames, layout lamps) gets its
// refresh drawing back at the next refresh.
TEST_F(FrmChannelMonitorTest, ARefreshRedrawsAPanelWhenWhatItShowsChanged) {
  for (int16_t model : {1, 0}) {
    SCOPED_TRACE(model);
    Make(model);
    station.Channels[2] = {.Present = true, .FlowOn = true, .FullScale = 50, .Scale = 10};
    form->Data_Refresh();
    // copy() makes a separate image. The panel goes on painting into its own, so a reference would
    // follow the changes and every later comparison would hold by itself.
    const QImage drawn = form->Pic_CH[2]->Image().copy();
    const QImage box = form->Pic_PV[2]->Image().copy();
    const Rgb on{0, 220, 100};
    ASSERT_EQ(At(drawn, 171, 155), on);

    form->Data_Refresh();
    EXPECT_EQ(form->Pic_CH[2]->Image(), drawn);

    station.Channels[2].FlowOn = false;
    form->Data_Refresh();
    EXPECT_NE(At(form->Pic_CH[2]->Image(), 171, 155), on) << "FLOW lamp off";

    station.Channels[2].FlowOn = true;
    form->Data_Refresh();
    EXPECT_EQ(form->Pic_CH[2]->Image(), drawn) << "FLOW lamp on again";

    // Draws over the panel while the channel's state stays the same. A refresh that compared
    // channel values alone would see no change and leave the white frame, so the resize has to
    // count as a change too.
    form->Form_Resize();
    EXPECT_EQ(At(form->Pic_CH[2]->Image(), 80 + 10, 50 - 1), (Rgb{255, 255, 255}))
        << "the resize's white frame";
    form->Data_Refresh();
    EXPECT_EQ(form->Pic_CH[2]->Image(), drawn) << "refresh after a resize";
    EXPECT_EQ(form->Pic_PV[2]->Image(), box);
    station.Channels[2] = {};
  }
}

// Each frame shows only the upper part of its value box; the digits must sit whole and about
// centred in what the frame shows, not run into its lower edge.
TEST_F(FrmChannelMonitorTest, ValueDigitsSitWholeInsideTheVisiblePartOfTheirFrames) {
  Make(1);
  station.Channels[0] = {.Present = true, .FullScale = 5000, .SV = 1500, .PV = 1501, .Sum = 1.5e7};
  form->Data_Refresh();
  // Lets pending layout and paint events run before the frames are grabbed.
  QCoreApplication::processEvents();
  for (QtPictureBox* frame :
       {form->Pic_PV[0], form->Pic_SV[0], form->Pic_FV[0], form->Pic_SUM[0]}) {
    // grab() renders the frame together with the box inside it, clipped to the frame, which is the
    // part an operator sees.
    const QImage shown = frame->grab().toImage();
    int first = -1;
    int last = -1;
    for (int y = 0; y < shown.height(); ++y) {
      // The first and last columns are left out so that the frame's own edges cannot pass for
      // digits.
      for (int x = 1; x + 1 < shown.width(); ++x) {
        // The box ground of 70, 70, 70 has a grey value of 70, well under the limit, so only rows
        // crossed by bright strokes count. One such pixel settles the row.
        if (qGray(shown.pixel(x, y)) > 140) {
          if (first < 0) first = y;
          last = y;
          break;
        }
      }
    }
    ASSERT_GE(first, 0) << "digits drawn";
    // Empty rows under the digits; first is likewise the number of empty rows above them. In a
    // frame 40 high with digits on rows 8 to 30 that is 9 below against 8 above, which passes both
    // checks.
    const int below = shown.height() - 1 - last;
    EXPECT_GE(below, 3) << frame->height();
    EXPECT_LE(std::abs(first - below), 4) << "top " << first << ", bottom " << below;
  }
}

// SAFE keeping acts on what two reports in a row agree on: one report that shows a channel out of
// SAFE (a garbled reply) sends nothing; two do, to the lower channel first, one per refresh.
TEST_F(FrmChannelMonitorTest, RefreshSendsSafeOnToOneChannelAtATime) {
  Make(1);
  // The replies build on each other: whether one triggers a command depends on the one before it,
  // so the rows cannot be reordered or run alone. The texts number channels from 1 while safe_on
  // is an index, so "2 and 4" are indices 1 and 3.
  const ReportedChannel unsafe{.safe = false};
  const ReportedChannel safe{.safe = true};
  const struct Reply {
    const char* what;
    Bytes report;
    std::optional<int16_t> safe_on;
  } replies[] = {
      {"all in SAFE", AllChannelReportOf({safe, safe, std::nullopt, safe}), std::nullopt},
      {"a garbled reply", AllChannelReportOf({unsafe, safe, std::nullopt, unsafe}), std::nullopt},
      {"back in SAFE", AllChannelReportOf({safe, safe, std::nullopt, safe}), std::nullopt},
      {"2 and 4 leave SAFE", AllChannelReportOf({safe, unsafe, std::nullopt, unsafe}),
       std::nullopt},
      {"and again", AllChannelReportOf({safe, unsafe, std::nullopt, unsafe}), 1},
      {"2 is back", AllChannelReportOf({safe, safe, std::nullopt, unsafe}), 3},
      {"absent in the one before", AllChannelReportOf({unsafe, safe, unsafe, safe}), std::nullopt},
  };
  for (const Reply& reply : replies) {
    SCOPED_TRACE(reply.what);
    port.sent.clear();
    Poll(reply.report);
    // Each poll starts with the request to all channels; a SAFE command, if one is due, follows it
    // from the refresh. In "and again" both 1 and 3 qualify but only 1 is sent, and 3 gets its
    // turn at the next reply.
    std::vector<Bytes> want{{0x02, 0x00, 0x4D, 0x4D, 0x03}};
    if (reply.safe_on) want.push_back(SafeOn1000(*reply.safe_on));
    EXPECT_EQ(Sent(), want);
  }
}

TEST_F(FrmChannelMonitorTest, SetValueEditStopsPollingLimitsToFullScaleAndSendsOnSet) {
  Make(1);
  Poll(AllChannelReportOf({std::nullopt, std::nullopt, std::nullopt, ReportedChannel{}}));
  port.sent.clear();

  Click(form->Text_SV[3]);
  // EditMode is 0 with no edit open, 1 for a set value and 2 for a full scale. Both timers stop
  // during an edit, so no poll competes with it.
  EXPECT_EQ(form->EditMode, 1);
  EXPECT_EQ(form->EditChannel, 3);
  EXPECT_EQ(form->Timer1.Interval(), 0);
  EXPECT_EQ(form->Timer2.Interval(), 0);
  EXPECT_FALSE(form->Text_SV[3]->isReadOnly());
  EXPECT_EQ(BackColor(form->Text_SV[3]), kEdited);
  EXPECT_TRUE(form->BTBOX[2]->isVisible());
  const QRect panel = form->Pic_CH[3]->geometry();
  // The Set button is placed relative to the panel being edited: it starts 20 pixels inside the
  // panel's right edge and 97 below its top.
  EXPECT_EQ(form->BTBOX[2]->geometry(),
            QRect(panel.right() + 1 - 20, panel.top() + 96 + 1, 33, 36 - 1));

  Type(form->Text_SV[3], "150");
  EXPECT_EQ(Text(form->Text_SV[3]), "100.0") << "limited to the shown full scale";
  Type(form->Text_SV[3], "12.5");
  EXPECT_EQ(Text(form->Text_SV[3]), "12.5");

  // A refresh during the edit keeps the typed text and the highlight.
  station.Channels[3].PV = 99;
  form->Data_Refresh();
  EXPECT_EQ(Text(form->Text_SV[3]), "12.5");
  EXPECT_EQ(BackColor(form->Text_SV[3]), kEdited);
  EXPECT_EQ(Text(form->Text_PV[3]), "99.0");
  EXPECT_TRUE(port.sent.empty());

  form->BT_Click(2);
  // 12.5 at divisor 10 goes out as 125, which is 0x00 0x7D, high byte first. The check byte is
  // 0x03 ^ 0xA0 ^ 0x00 ^ 0x7D = 0xDE.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{{0x02, 0x03, 0xA0, 0x00, 0x7D, 0xDE, 0x03}}));
  EXPECT_TRUE(form->Text_SV[3]->isReadOnly());
  EXPECT_FALSE(form->BTBOX[2]->isVisible());
  EXPECT_EQ(form->EditMode, 0);
  EXPECT_EQ(form->Timer1.Interval(), 2000);
}

TEST_F(FrmChannelMonitorTest, FullScaleEditOnlyWhileFlowIsOffAndLimitedTo5000) {
  Make(1);
  ReportedChannel flowing{.flow = true};
  ReportedChannel idle{.flow = false};
  Poll(AllChannelReportOf({flowing, idle}));
  port.sent.clear();

  // Refused because flow is on. Timer1 keeps its interval, so a refused click does not interrupt
  // polling either.
  form->Text_FV_Click(0);
  EXPECT_EQ(form->EditMode, 0);
  EXPECT_TRUE(form->Text_FV[0]->isReadOnly());
  EXPECT_EQ(form->Timer1.Interval(), 2000);

  form->Text_FV_Click(5);  // absent
  EXPECT_EQ(form->EditMode, 0);

  form->Text_FV_Click(1);
  EXPECT_EQ(form->EditMode, 2);
  EXPECT_FALSE(form->Text_FV[1]->isReadOnly());
  EXPECT_EQ(BackColor(form->Text_FV[1]), kEdited);
  Type(form->Text_FV[1], "6000");
  EXPECT_EQ(Text(form->Text_FV[1]), "5000.");
  form->BT_Click(2);
  ASSERT_EQ(port.sent.size(), 1u);
  // 0x13 0x88 is 5000, the limited value and not the 6000 typed. The zero bytes are left out of
  // the check byte's expression because XOR with 0 changes nothing; the result is 0x7B.
  EXPECT_EQ(port.sent[0].frame,
            (Bytes{0x02, 0x01, 0xE0, 0x00, 0x00, 0x13, 0x88, 0x00, 0x01,
                   static_cast<uint8_t>(0x01 ^ 0xE0 ^ 0x13 ^ 0x88 ^ 0x01), 0x03}));
}

TEST_F(FrmChannelMonitorTest, LeavingAnEditThroughPvOrSumSendsNothingAndPollingResumes) {
  Make(1);
  Poll(AllChannelReportOf({ReportedChannel{}, ReportedChannel{}}));
  port.sent.clear();
  for (bool through_sum : {false, true}) {
    SCOPED_TRACE(through_sum);
    form->Text_SV_Click(1);
    Type(form->Text_SV[1], "7");
    ASSERT_EQ(form->Timer1.Interval(), 0);
    // The reason marks the focus as coming from the mouse. Focus that returns by itself when the
    // window is activated is treated differently, as ReactivatingTheWindowSendsNothing shows.
    QFocusEvent focus(QEvent::FocusIn, Qt::MouseFocusReason);
    QCoreApplication::sendEvent(through_sum ? form->Text_SUM[0] : form->Text_PV[0], &focus);
    EXPECT_EQ(form->EditMode, 0);
    EXPECT_FALSE(form->BTBOX[2]->isVisible());
    EXPECT_TRUE(form->Text_SV[1]->isReadOnly());
    // Back to the reported 250 / 10: the typed 7 was never sent, so it must not stay on display.
    EXPECT_EQ(Text(form->Text_SV[1]), "25.0");
    EXPECT_EQ(form->Timer1.Interval(), 2000);
    EXPECT_TRUE(form->Timer1.Running());
    EXPECT_TRUE(port.sent.empty());
  }
}

// The operator's own road through the edit, with the focus moves Qt makes on its own: the "Set"
// button hides while it holds the focus, and Qt would hand that on to the first PV box.
TEST_F(FrmChannelMonitorTest, SetPressedByARealClickKeepsTheCommittedValue) {
  Make(1);
  // Real clicks and focus moves need an active window, unlike the events the Click helper sends
  // directly.
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Poll(AllChannelReportOf({ReportedChannel{}, ReportedChannel{.safe = false}}));
  port.sent.clear();

  QTest::mouseClick(form->Text_SV[0], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_EQ(form->EditMode, 1);
  port.sent.clear();  // the edit's own refresh brought channel 2 into SAFE
  form->Text_SV[0]->selectAll();
  QTest::keyClicks(form->Text_SV[0], "12.5");
  QTest::mouseClick(form->BT[2], Qt::LeftButton);
  // Lets the focus changes caused by the hidden button happen before the checks; without it a late
  // move to the PV box would go unnoticed.
  QCoreApplication::processEvents();

  EXPECT_EQ(form->EditMode, 0);
  EXPECT_FALSE(form->Text_PV[0]->hasFocus());
  EXPECT_EQ(Text(form->Text_SV[0]), "12.5") << "the box shows what was sent until the next poll";
  ASSERT_EQ(port.sent.size(), 1u) << "the SV frame only, no SAFE_ON nobody asked for";
  EXPECT_EQ(port.sent[0].frame,
            (Bytes{0x02, 0x00, 0xA0, 0x00, 0x7D, static_cast<uint8_t>(0x00 ^ 0xA0 ^ 0x7D), 0x03}));
}

// Another window in control, or a message box closed: Qt gives the focus back to the PV box that
// last held it. That is not the operator's doing and must not reach the port.
TEST_F(FrmChannelMonitorTest, ReactivatingTheWindowSendsNothing) {
  Make(1);
  ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
  Poll(AllChannelReportOf({ReportedChannel{.safe = false}}));
  QWidget other;
  other.resize(200, 100);
  // Stands in for the channel view: a second window takes the activation, so the monitor later
  // regains its focus from Qt and not from a click.
  form->OpenChannelView = [&](int) {
    other.show();
    other.activateWindow();
  };
  QTest::mouseClick(form->Text_PV[0], Qt::LeftButton, {}, QPoint(5, 5));
  ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
  ASSERT_FALSE(station.MonitorActive);

  for (bool port_open : {true, false}) {
    SCOPED_TRACE(port_open);
    port.SetPortOpen(port_open);
    port.sent.clear();
    platform.messages.clear();
    for (int round = 0; round < 3; ++round) {
      form->activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(form.get()));
      other.activateWindow();
      ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    }
    EXPECT_TRUE(port.sent.empty());
    // Three activations with the port closed may give at most one message between them, not one
    // each time.
    EXPECT_LE(platform.messages.size(), 1u);
  }
}

TEST_F(FrmChannelMonitorTest, FlowSwitchSendsOneCommandUntilTheNextReport) {
  Make(1);
  Poll(AllChannelReportOf({std::nullopt, std::nullopt, ReportedChannel{.flow = false}}));
  port.sent.clear();

  DoubleClick(form->Label_LED4[2]);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Command1000(2, 0xF0, 0x01)}));
  // The new state is assumed as soon as the command is out, before the controller confirms it.
  // FlowCommandPending stays set until the next report and marks that gap, in which the rest of
  // the double click must not send the opposite command.
  EXPECT_TRUE(station.Channels[2].FlowOn);
  EXPECT_TRUE(station.FlowCommandPending);
  EXPECT_EQ(form->Timer1.Interval(), 2000);
  EXPECT_TRUE(form->Timer1.Enabled());
  EXPECT_TRUE(form->Timer2.Enabled());
  EXPECT_EQ(ForeColor(form->Label_LED4[2]), (Rgb{0, 0, 0}));
  // The click paints the lamp at once in a green of its own; a refresh paints a lit lamp as 0,
  // 220, 100.
  EXPECT_EQ(At(form->Pic_CH[2]->Image(), 171, 155), (Rgb{0, 255, 0}));

  port.sent.clear();
  Poll(AllChannelReportOf({std::nullopt, std::nullopt, ReportedChannel{.flow = true}}));
  EXPECT_FALSE(station.FlowCommandPending);
  port.sent.clear();
  form->Label_LED4_Click(2);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Command1000(2, 0xF0, 0x00)}));
  EXPECT_FALSE(station.Channels[2].FlowOn);
}

TEST_F(FrmChannelMonitorTest, SwitchingFlowOnEndsThatChannelsEditWithoutSendingIt) {
  Make(1);
  Poll(AllChannelReportOf({ReportedChannel{.flow = false}}));
  port.sent.clear();
  form->Text_SV_Click(0);
  // A typed value that was not confirmed with Set; the single flow command below shows that it was
  // dropped.
  Type(form->Text_SV[0], "5");
  form->Label_LED4_Click(0);
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Command1000(0, 0xF0, 0x01)}));
  EXPECT_EQ(form->EditMode, 0);
  EXPECT_FALSE(form->BTBOX[2]->isVisible());
  EXPECT_TRUE(form->Text_SV[0]->isReadOnly());
}

TEST_F(FrmChannelMonitorTest, TotalizerPlayStopResetAndCounting) {
  Make(1);
  Poll(AllChannelReportOf({std::nullopt, ReportedChannel{}}));
  port.sent.clear();
  platform.start.second = 10;
  // One tick before the start lets the window take note of the current second, so the count begins
  // from a known point.
  form->Timer_SUM_Timer();

  form->IMG_BT_PLAY_Click(1);
  form->IMG_BT_PLAY_Click(1);  // already running: nothing
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Command1000(1, 0x73, 0x01)}));
  // Equal cache keys mean the label shows that very pixmap, with no need to compare pixels. Of
  // each pair, Play shows picture 1 and Stop picture 0 while the totalizer runs.
  EXPECT_EQ(form->IMG_BT_PLAY[1]->pixmap().cacheKey(), form->IMG_PLAY[1].cacheKey());
  EXPECT_EQ(form->IMG_BT_STOP[1]->pixmap().cacheKey(), form->IMG_STOP[0].cacheKey());

  // Ticks every 10 ms over 3.5 s of wall clock count three seconds.
  for (int t = 0; t < 350; ++t) {
    platform.now_ms += 10;
    form->Timer_SUM_Timer();
  }
  EXPECT_EQ(form->Label_Sum_Time[1]->text(), "0:00:03");
  EXPECT_EQ(form->Label_Sum_Time[0]->text(), "0:00:00");
  form->Data_Refresh();
  EXPECT_EQ(ForeColor(form->Label_SUM[1]), (Rgb{0, 255, 0}));
  EXPECT_EQ(ForeColor(form->Label_Sum_Time[1]), (Rgb{255, 0, 0}));
  EXPECT_FALSE(form->IMG_BT_PLAY[1]->isEnabled());
  EXPECT_TRUE(form->IMG_BT_STOP[1]->isEnabled());

  port.sent.clear();
  form->IMG_BT_RESET_Click(1);
  EXPECT_EQ(form->Label_Sum_Time[1]->text(), "0:00:00");
  platform.now_ms += 1000;
  form->Timer_SUM_Timer();
  EXPECT_EQ(form->Label_Sum_Time[1]->text(), "0:00:01") << "a reset clock keeps running";

  form->IMG_BT_STOP_Click(1);
  form->IMG_BT_STOP_Click(1);  // already stopped: nothing
  // The list was emptied before the reset, so it holds the reset (0x00) and then a single stop
  // (0x02); the second click on Stop added nothing.
  EXPECT_EQ(Sent(), (std::vector<Bytes>{Command1000(1, 0x73, 0x00), Command1000(1, 0x73, 0x02)}));
  EXPECT_EQ(form->IMG_BT_PLAY[1]->pixmap().cacheKey(), form->IMG_PLAY[0].cacheKey());
  // Five seconds pass with the clock stopped, and the time must stay where the stop left it.
  platform.now_ms += 5000;
  form->Timer_SUM_Timer();
  EXPECT_EQ(form->Label_Sum_Time[1]->text(), "0:00:01");
}

TEST_F(FrmChannelMonitorTest, ClicksWhileAnotherWindowIsInControlOnlyBeep) {
  Make(1);
  Poll(AllChannelReportOf({ReportedChannel{.flow = false}}));
  port.sent.clear();
  station.MonitorActive = false;
  form->Label_LED4_Click(0);
  form->Text_SV_Click(0);
  form->IMG_BT_PLAY_Click(0);
  form->IMG_BT_RESET_Click(0);
  form->BT_Click(1);
  form->Text_PV_Click(0);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(form->EditMode, 0);
  // One tone for each of the six clicks above, so none of them is swallowed silently.
  ASSERT_EQ(platform.tones.size(), 6u);
  for (const auto& tone : platform.tones) {
    EXPECT_EQ(tone.hz, 6000);
    EXPECT_EQ(tone.ms, 200);
  }
}

TEST_F(FrmChannelMonitorTest, OtherWindowsTakeThePortAndGiveItBack) {
  Make(1);
  int opened_channel = -1;
  bool history_saw_timers_off = false;

  // Unwired: the monitor takes control back at once.
  form->Text_PV_Click(4);
  // ViewChannel counts from 1 while the handlers take an index, hence 5 for index 4 and 7 for
  // index 6.
  EXPECT_EQ(station.ViewChannel, 5);
  EXPECT_TRUE(station.MonitorActive);
  EXPECT_TRUE(form->Timer1.Enabled() && form->Timer2.Enabled() && form->Timer_SUM.Enabled());
  form->BT_Click(1);
  EXPECT_TRUE(form->Timer1.Enabled() && form->Timer2.Enabled() && form->Timer_SUM.Enabled());

  form->OpenChannelView = [&](int i) { opened_channel = i; };
  form->Label_LED1_Click(6);
  EXPECT_EQ(opened_channel, 6);
  EXPECT_EQ(station.ViewChannel, 7);
  EXPECT_FALSE(station.MonitorActive);
  // Control is handed over by disabling the timers, whereas an edit stops polling by setting the
  // interval to 0.
  EXPECT_FALSE(form->Timer1.Enabled() || form->Timer2.Enabled() || form->Timer_SUM.Enabled());

  // The handler above opens no window that would hand control back, so the test does it; otherwise
  // the click below would only beep.
  station.MonitorActive = true;
  // The history view works differently from the channel view: the monitor has its timers off
  // during the call and takes control back when the call returns. The flag records their state
  // from inside the call, the only moment it can be seen.
  form->OpenHistoryView = [&] {
    history_saw_timers_off =
        !form->Timer1.Enabled() && !form->Timer2.Enabled() && !form->Timer_SUM.Enabled();
  };
  form->BT_Click(1);
  EXPECT_TRUE(history_saw_timers_off);
  EXPECT_TRUE(form->Timer1.Enabled() && form->Timer2.Enabled() && form->Timer_SUM.Enabled());
}

// The refresh leaves an absent panel as it was; only the layout pass greys its lamps. It runs when
// the window comes back: restored from minimized, shown again, or back from the History View, which
// also makes a maximized monitor normal.
TEST_F(FrmChannelMonitorTest, TheLayoutPassRunsWhenTheWindowComesBack) {
  struct Case {
    const char* name;
    std::function<void()> away;
    std::function<void()> back;
  };
  // The lambdas reach form through the fixture when they are called, not when they are written
  // here. That is why the table can be built before Make and still act on each pass's new window.
  const Case cases[] = {
      {"minimized, restored", [&] { form->showMinimized(); }, [&] { form->showNormal(); }},
      {"hidden, shown", [&] { form->hide(); }, [&] { form->show(); }},
      {"maximized, History View",
       [&] {
         form->showMaximized();
         form->OpenHistoryView = [&] {
           station.Channels[2].Present = false;
           form->Data_Refresh();
         };
       },
       [&] { form->BT_Click(1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Make(1);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(form.get()));
    station.Channels[2] = {.Present = true, .FlowOn = true, .SafeOn = true, .Scale = 1};
    form->Data_Refresh();
    ASSERT_EQ(At(form->Pic_CH[2]->Image(), 171, 155), (Rgb{0, 220, 100}));

    c.away();
    // Gives the window system time to deliver the change of state, yet stays far below the 2000 ms
    // poll interval, so no poll alters the panel meanwhile.
    QTest::qWait(50);
    station.Channels[2].Present = false;
    form->Data_Refresh();
    EXPECT_NE(At(form->Pic_CH[2]->Image(), 171, 155), (Rgb{150, 150, 150})) << "left as it was";
    c.back();
    QTest::qWait(50);
    // Holds for the maximized case too, where returning from the History View has to make the
    // window normal.
    EXPECT_EQ(form->windowState(), Qt::WindowNoState);
    EXPECT_EQ(At(form->Pic_CH[2]->Image(), 171, 155), (Rgb{150, 150, 150}));
    EXPECT_EQ(At(form->Pic_CH[2]->Image(), 40, 15), (Rgb{150, 150, 150}));
    // The window goes before the channels are cleared, so the next pass starts with neither an old
    // window nor old state.
    form.reset();
    station.Channels = {};
  }
}

TEST_F(FrmChannelMonitorTest, ClosingTakesPresentChannelsOutOfSafeClosesThePortAndEnds) {
  Make(1);
  Poll(AllChannelReportOf({std::nullopt, ReportedChannel{}, std::nullopt, ReportedChannel{}}));
  port.sent.clear();
  platform.now_ms = 1000;
  EXPECT_THROW(form->QueryUnload(), ProgramEnded);
  ASSERT_EQ(port.sent.size(), 2u);
  EXPECT_EQ(port.sent[0].frame, Command1000(1, 0xD0, 0x00));
  EXPECT_EQ(port.sent[1].frame, Command1000(3, 0xD0, 0x00));
  // Commands to successive channels are spaced by 600 ms on the platform's clock.
  EXPECT_EQ(port.sent[1].at_ms - port.sent[0].at_ms, 600);
  EXPECT_FALSE(port.PortOpen());
  EXPECT_TRUE(platform.ended);

  // With the port already closed the program just ends.
  platform.ended = false;
  port.sent.clear();
  EXPECT_THROW(form->QueryUnload(), ProgramEnded);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_TRUE(platform.messages.empty());
}

}  // namespace

namespace {

// A message box runs its own event loop, so the poll timer can tick again while one is up.
TEST(FrmChannelMonitorMessages, APollErrorShowsOneMessageWhileItIsUp) {
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  station.MODEL_NO = 1;
  port.SetCommPort(1);
  port.Open();
  Frm_Channel_Monitor form(station, "KVX-1000");
  // Runs while the message is up and plays the poll timer ticking inside the message box's event
  // loop. The failure is armed again, so a nested tick that did poll would add a second message.
  platform.on_message = [&] {
    port.fail_output_with = 8005;
    form.Timer1_Timer();
  };
  port.fail_output_with = 8005;
  form.Timer1_Timer();
  EXPECT_EQ(platform.messages.size(), 1u);

  // Once it is closed the next tick polls again.
  platform.on_message = nullptr;
  port.fail_output_with = 0;
  form.Timer1_Timer();
  // The block against nested polls has to be lifted once the message is closed, or polling would
  // stay dead after the first error.
  EXPECT_EQ(port.sent.size(), 1u);
}

}  // namespace
