// SPDX-License-Identifier: MIT
#include "app/frm_main.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "support/fake_serial_port.h"
#include "support/test_platform.h"

namespace {

constexpr Rgb kBusy{200, 200, 200};
constexpr Rgb kOpen{100, 255, 100};
// The look after a close or a failed open. A window that has only been loaded shows 255, 155, 0
// instead.
constexpr Rgb kClosed{250, 200, 100};

// What the window looked like, and what had reached the port and the disk, at one DoEvents.
struct Moment {
  size_t frames_sent;
  bool settings_written;
  std::string settings;
  bool button_enabled;
  std::string caption;
  int monitors_shown;
};

class FrmMainTest : public ::testing::Test {
 protected:
  // Runs after the members are built, so the folder is known only from here on; it has to be set
  // before Form_Load, which reads the settings from it. ShowMonitor is replaced by a counter, so a
  // test can tell how often the window asked for the monitor.
  void SetUp() override {
    ASSERT_TRUE(dir.isValid());
    platform.folder = dir.path().toStdString();
    form.ShowMonitor = [this] { ++monitors_shown; };
  }

  std::filesystem::path SettingsPath() const { return platform.folder / "MainSetting.Set"; }

  // Binary mode keeps the CR LF pairs that the tests search for. A file that is not there gives an
  // empty string.
  std::string ReadSettings() const {
    std::ifstream in(SettingsPath(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
  }

  void WriteSettings(const std::string& text) const {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before the window loads it.
    std::ofstream(SettingsPath(), std::ios::binary) << text;
  }

  // Asks the palette, not the screen, so it works on a window that was never shown.
  Rgb ButtonBack() const {
    const QColor c = form.BT[0]->palette().color(QPalette::Button);
    return {c.red(), c.green(), c.blue()};
  }

  void RecordMoments() {
    // The hook copies values, because the widgets change between one DoEvents and the next.
    // Calling this again replaces the hook but keeps the moments already recorded.
    platform.on_do_events = [this] {
      moments.push_back({port.sent.size(), std::filesystem::exists(SettingsPath()),
                         std::filesystem::exists(SettingsPath()) ? ReadSettings() : "",
                         form.BT[0]->isEnabled(), form.BT[0]->text().toStdString(),
                         monitors_shown});
    };
  }

  // Loads the window and opens port `port_number` for `model`, as an operator would.
  void LoadAndOpen(int port_number, int model) {
    form.Form_Load();
    form.Combo1->setEditText(QString::number(port_number));
    form.Combo2->setCurrentIndex(model);
    // The click runs the sequence before it returns, with its waits on the platform's clock, so a
    // caller can look at the frames at once.
    form.BT_Click(0);
  }

  // One tick of the port watch, and the loss box's timer when the watch armed it.
  void WatchTick() {
    // The handlers are called directly, so a tick happens where a test puts it and not by wall
    // time. The watch goes first because it is what arms the loss box's timer.
    form.Timer_Port_Timer();
    if (form.Timer_Loss.Running()) form.Timer_Loss_Timer();
  }

  // Leaves out the send times, so the result compares directly with EightFrames; tests that care
  // about timing read port.sent themselves.
  std::vector<Bytes> SentFrames() const {
    std::vector<Bytes> frames;
    for (const auto& s : port.sent) frames.push_back(s.frame);
    return frames;
  }

  // The expected sequence for one model and one command, channels 0 to 7 in ascending order.
  // Comparing with it checks the order and the number of frames as well as their bytes.
  static std::vector<Bytes> EightFrames(int16_t model, Command command) {
    std::vector<Bytes> frames;
    for (int16_t ch = 0; ch < 8; ++ch) frames.push_back(*BuildFrame(model, command, ch));
    return frames;
  }

  // Destruction runs backwards through this list: the window goes before the station, the station
  // before the port and the platform, and the folder is removed last, when nothing uses it any
  // more.
  QTemporaryDir dir;
  TestPlatform platform;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  Frm_Main form{station};
  int monitors_shown = 0;
  std::vector<Moment> moments;
};

TEST_F(FrmMainTest, FirstStartPreparesFoldersListsAndTexts) {
  form.Form_Load();

  EXPECT_TRUE(std::filesystem::is_directory(platform.folder / "DATA" / "2026"));
  // The entries run from 0 to 50, so the index of an entry is also its port number.
  EXPECT_EQ(form.Combo1->count(), 51);
  EXPECT_EQ(form.Combo1->itemText(50), "50");
  EXPECT_EQ(form.Combo1->currentText(), "0");
  EXPECT_EQ(form.Combo2->currentText(), "KVX-200");
  EXPECT_EQ(form.Text[0]->text(), "0");
  EXPECT_EQ(form.Text[1]->text(), "9600");
  EXPECT_EQ(form.Lab_Ver->text(), "Ver 3.1.1");
  EXPECT_EQ(form.windowTitle(), "KVX-1000");
  EXPECT_EQ(form.BT[0]->text(), "Port Open");
  EXPECT_EQ(ButtonBack(), Rgb(255, 155, 0));
  // What the operator sees inside the box, beside the caption, is that colour itself.
  const QImage shown = form.BT[0]->grab().toImage();
  // Two opposite corners, each 4 pixels in from the edge, stay clear of the caption. In a picture
  // 104 wide the last column is 103, and 104 - 5 = 99 lies 4 before it.
  for (const QPoint at : {QPoint(4, 4), QPoint(shown.width() - 5, shown.height() - 5)}) {
    const QColor c = shown.pixelColor(at);
    EXPECT_EQ(Rgb(c.red(), c.green(), c.blue()), Rgb(255, 155, 0)) << at.x() << "," << at.y();
  }
  EXPECT_TRUE(platform.messages.empty());
  EXPECT_FALSE(std::filesystem::exists(SettingsPath())) << "loading writes nothing";
}

TEST_F(FrmMainTest, StoredSettingsSelectTheirEntriesAndOutOfListValuesFallBackWithOneMessage) {
  struct Case {
    int com_port;
    int model;
    std::string port_shown;
    std::string model_shown;
    std::vector<std::string> named;  // what the one message must name; empty: no message
    int baud = 9600;
    // What the window and the station hold after the load. A refused rate leaves this at its
    // default: the case with a stored 0 gives only baud, and 9600 is expected in use.
    int baud_used = 9600;
  };
  // A baud rate the port refuses would fail every open, and the window has no baud box.
  const Case cases[] = {
      {7, 1, "7", "KVX-1000", {}},
      {50, 0, "50", "KVX-200", {}},
      {77, 1, "0", "KVX-1000", {"COM_PORT=77"}},
      {-1, 1, "0", "KVX-1000", {"COM_PORT=-1"}},
      {3, 2, "3", "KVX-200", {"MODEL_NO=2"}},
      {51, -1, "0", "KVX-200", {"COM_PORT=51", "MODEL_NO=-1"}},
      {7, 1, "7", "KVX-1000", {}, 110, 110},
      {7, 1, "7", "KVX-1000", {}, 14400, 14400},
      {7, 1, "7", "KVX-1000", {}, 115200, 115200},
      {7, 1, "7", "KVX-1000", {"COM_BAUD_RATE=0"}, 0},
      {7, 1, "7", "KVX-1000", {"COM_BAUD_RATE=9601"}, 9601},
      {7, 1, "7", "KVX-1000", {"COM_BAUD_RATE=-9600"}, -9600},
      {7, 1, "7", "KVX-1000", {"COM_BAUD_RATE=230400"}, 230400},
      {77, 2, "0", "KVX-200", {"COM_BAUD_RATE=50", "COM_PORT=77", "MODEL_NO=2"}, 50},
  };
  for (const Case& c : cases) {
    // Each case gets its own platform, folder and window, so its messages start empty and no
    // settings carry over from the case before.
    TestPlatform p;
    QTemporaryDir d;
    p.folder = d.path().toStdString();
    std::ofstream(p.folder / "MainSetting.Set", std::ios::binary)
        << "[SETTING VALUE]\r\nMODEL_NO=" << c.model << "\r\nCOM_PORT=" << c.com_port
        << "\r\nCOM_BAUD_RATE=" << c.baud << "\r\n";
    FakeSerialPort fake{&p};
    Station s{fake, p};
    Frm_Main f{s};
    f.Form_Load();

    SCOPED_TRACE(std::to_string(c.com_port) + " " + std::to_string(c.baud));
    EXPECT_EQ(f.Combo1->currentText().toStdString(), c.port_shown);
    EXPECT_EQ(f.Combo2->currentText().toStdString(), c.model_shown);
    // The text box keeps the stored number even where the list falls back: with COM_PORT=77 the
    // list shows 0 and the box still shows 77. The baud box differs, as it shows the rate in use.
    EXPECT_EQ(f.Text[0]->text().toStdString(), std::to_string(c.com_port));
    EXPECT_EQ(f.Text[1]->text().toStdString(), std::to_string(c.baud_used));
    EXPECT_EQ(s.COM_BAUD_RATE, c.baud_used);
    if (c.named.empty()) {
      EXPECT_TRUE(p.messages.empty());
    } else {
      ASSERT_EQ(p.messages.size(), 1u);
      // The refused values share one message: 77, 2 and 50 together give a single box that names
      // COM_PORT, MODEL_NO and COM_BAUD_RATE.
      for (const std::string& n : c.named) EXPECT_NE(p.messages[0].find(n), std::string::npos);
    }
  }
}

// The load's trace of a settings file that stopped at a bad line survives the start.
TEST_F(FrmMainTest, ABadSettingsFileIsTracedInTheHiddenLabel) {
  // The x cannot be read as a number, which ends the load with error 13. The message box has just
  // that error; where the file was kept is told in the label.
  WriteSettings("[SETTING VALUE]\r\nMODEL_NO=x\r\n");
  form.Form_Load();
  EXPECT_EQ(platform.messages, std::vector<std::string>{"ERR:13/Type mismatch"});
  EXPECT_TRUE(form.Label1->text().contains("kept as MainSetting.Set.bad")) << station.Label1;
}

TEST_F(FrmMainTest, OpenSavesSettingsThenSendsEightSafeOnHalfASecondApartThenShowsTheMonitor) {
  for (int model : {0, 1}) {
    SCOPED_TRACE(model);
    // Both model families run with objects of their own, so the clock starts at 0 and the list of
    // sent frames is empty in each pass.
    TestPlatform p;
    QTemporaryDir d;
    p.folder = d.path().toStdString();
    FakeSerialPort fake{&p};
    Station s{fake, p};
    Frm_Main f{s};
    int shown = 0;
    std::vector<size_t> sent_at_do_events;
    std::vector<bool> enabled_at_do_events;
    std::vector<std::string> settings_at_first_frame;
    f.ShowMonitor = [&] {
      ++shown;
      // Checked inside the callback, since a look after the click could not tell whether the
      // monitor came before or after the frames.
      EXPECT_EQ(fake.sent.size(), 8u) << "the monitor comes after the safe commands";
    };
    p.on_do_events = [&] {
      sent_at_do_events.push_back(fake.sent.size());
      enabled_at_do_events.push_back(f.BT[0]->isEnabled());
      // Takes the file as it stands at the first DoEvents after frame one, which proves that the
      // settings were on disk by then and not only at the end. The vector doubles as the mark that
      // the copy has been taken.
      if (fake.sent.size() == 1 && settings_at_first_frame.empty()) {
        std::ifstream in(p.folder / "MainSetting.Set", std::ios::binary);
        std::stringstream text;
        text << in.rdbuf();
        settings_at_first_frame.push_back(text.str());
      }
    };
    f.Form_Load();
    f.Combo1->setEditText("2");
    f.Combo2->setCurrentIndex(model);
    f.BT_Click(0);

    EXPECT_EQ(fake.settings_text, " 9600,n,8,1");
    EXPECT_EQ(fake.CommPort(), 2);
    std::vector<Bytes> frames;
    for (const auto& sent : fake.sent) frames.push_back(sent.frame);
    EXPECT_EQ(frames, EightFrames(static_cast<int16_t>(model), Command::SAFE_ON));
    for (size_t i = 0; i < fake.sent.size(); ++i) {
      // Frame i leaves at 500 * i: the first at 0, the second at 500, the eighth at 3500.
      EXPECT_EQ(fake.sent[i].at_ms, static_cast<int64_t>(500 * i));
    }
    // The wait follows the eighth frame too, so the clock ends at 8 * 500 and not at 3500.
    EXPECT_EQ(p.now_ms, 4000);
    ASSERT_EQ(settings_at_first_frame.size(), 1u);
    const std::string& settings = settings_at_first_frame[0];
    EXPECT_NE(settings.find("MODEL_NO=" + std::to_string(model) + "\r\n"), std::string::npos);
    EXPECT_NE(settings.find("COM_PORT=2\r\n"), std::string::npos);
    EXPECT_NE(settings.find("COM_BAUD_RATE=9600\r\n"), std::string::npos);
    // One DoEvents for the busy look, one after each command, one after the open look.
    EXPECT_EQ(sent_at_do_events, (std::vector<size_t>{0, 1, 2, 3, 4, 5, 6, 7, 8, 8}));
    // Nine times disabled, then enabled: the button comes back only with the open look, after the
    // last command and its wait.
    EXPECT_EQ(enabled_at_do_events, (std::vector<bool>{false, false, false, false, false, false,
                                                       false, false, false, true}));
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(f.windowTitle(), QString(model == 0 ? "KVX-200" : "KVX-1000"));
    EXPECT_EQ(f.BT[0]->text(), "Port Close");
    EXPECT_TRUE(f.BT[0]->isEnabled());
    EXPECT_EQ(s.COM_PORT, 2);
    EXPECT_EQ(s.MODEL_NO, model);
    EXPECT_TRUE(p.messages.empty());
  }
}

TEST_F(FrmMainTest, AStoredBaudRateLongerThanTheBoxAllowsReachesThePortWhole) {
  WriteSettings("[SETTING VALUE]\r\nMODEL_NO=1\r\nCOM_PORT=1\r\nCOM_BAUD_RATE=115200\r\n");
  form.Form_Load();
  EXPECT_EQ(form.Text[1]->text(), "115200");
  form.BT_Click(0);
  // The rate is followed from the box to the port, the station and the file that the open writes.
  // A value cut short on the way, say to 11520, would fail here or in the checks beside this one.
  EXPECT_EQ(port.settings_text, " 115200,n,8,1");
  EXPECT_EQ(station.COM_BAUD_RATE, 115200);
  EXPECT_NE(ReadSettings().find("COM_BAUD_RATE=115200\r\n"), std::string::npos);
}

TEST_F(FrmMainTest, ButtonShowsOpeningLookWhileTheSequenceRuns) {
  // The hook has to be in place before the click, because the moments are taken while the sequence
  // runs.
  RecordMoments();
  LoadAndOpen(1, 1);
  ASSERT_FALSE(moments.empty());
  // Loading makes no DoEvents, so the first moment already belongs to the click. The caption is
  // compared letter for letter, in the window's own spelling.
  EXPECT_EQ(moments.front().caption, "Port Openning");
  EXPECT_EQ(moments.back().caption, "Port Close");
  EXPECT_EQ(ButtonBack(), kOpen);
}

TEST_F(FrmMainTest, ASecondClickDuringTheSequenceStartsNothing) {
  form.Form_Load();
  form.Combo1->setEditText("1");
  platform.on_do_events = [this] {
    // Goes through the real button and not BT_Click, because Qt's click() does nothing on a
    // disabled button, and that is what stops the second start. The hook tries again at each
    // DoEvents that finds the opening caption.
    if (form.BT[0]->text() == "Port Openning") form.BT[0]->click();
  };
  form.BT_Click(0);
  EXPECT_EQ(SentFrames(), EightFrames(0, Command::SAFE_ON));
  EXPECT_EQ(monitors_shown, 1);
}

// The line above the port list follows what is picked or typed; a text no port can have shows
// nothing rather than ending the program from inside the list's signal.
TEST_F(FrmMainTest, TheDeviceLineShowsWhatThePickedPortReaches) {
  std::vector<int> asked;
  // Set before Form_Load, since the load already fills the line for port 0. Port 3 has a device,
  // and a port other than 0 and 3 gives an empty text, which leaves the line empty.
  form.PortDevice = [&](int port) {
    asked.push_back(port);
    return port == 0 ? std::string("no port") : port == 3 ? std::string("usb-FTDI (ttyUSB0)") : "";
  };
  form.Form_Load();
  EXPECT_EQ(form.Lab_Device->text(), "COM0: no port");
  // 3.4 is taken as port 3, while 2.5 is not, or the line would show the adapter of COM3. 40000
  // shows nothing and abc counts as port 0.
  const struct {
    const char* typed;
    const char* shown;
  } cases[] = {{"3", "COM3: usb-FTDI (ttyUSB0)"},   {"4", ""},     {"2.5", ""},
               {"3.4", "COM3: usb-FTDI (ttyUSB0)"}, {"40000", ""}, {"abc", "COM0: no port"}};
  for (const auto& c : cases) {
    // Changing the text is enough to update the line; no click and no open is involved.
    form.Combo1->setEditText(c.typed);
    EXPECT_EQ(form.Lab_Device->text().toStdString(), c.shown) << c.typed;
  }
  EXPECT_TRUE(platform.messages.empty());
}

TEST_F(FrmMainTest, AFailedOpenReportsRestoresTheButtonAndSavesNothing) {
  struct Case {
    std::string typed;
    std::string message;
  };
  // Ports 0 and 9 are refused with 8002, while 40000 gives error 6, Overflow. Each way has to end
  // in the same restored button.
  const Case cases[] = {
      {"0", "BT_Click(0) [ERR:8002] \r\nInvalid port number"},
      {"9", "BT_Click(0) [ERR:8002] \r\nInvalid port number"},
      {"40000", "BT_Click(0) [ERR:6] \r\nOverflow"},
  };
  // Loaded once for the whole list, so each failed open has to leave the window fit for the next
  // try.
  form.Form_Load();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    platform.messages.clear();
    RecordMoments();
    form.Combo1->setEditText(QString::fromStdString(c.typed));
    form.BT_Click(0);

    EXPECT_EQ(platform.messages, std::vector<std::string>{c.message});
    EXPECT_EQ(form.BT[0]->text(), "Port Open");
    EXPECT_EQ(ButtonBack(), kClosed);
    EXPECT_TRUE(form.BT[0]->isEnabled());
    EXPECT_FALSE(port.PortOpen());
    EXPECT_TRUE(port.sent.empty());
    // The settings are written only by an open that succeeds, so a mistyped port never reaches the
    // disk.
    EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
    EXPECT_EQ(monitors_shown, 0);
    EXPECT_EQ(form.windowTitle(), "KVX-1000");
    ASSERT_FALSE(moments.empty());
    EXPECT_EQ(moments.front().caption, "Port Openning");
  }
  // A failed open is reported and the program goes on.
  EXPECT_FALSE(platform.ended);
}

TEST_F(FrmMainTest, ClosingThePortSendsEightSafeOffAndKeepsTheCaption) {
  LoadAndOpen(3, 1);
  // Drops the eight SAFE ON frames of the opening, so that only what the close sends is compared.
  // The clock is not reset, which is why the times below are measured from start.
  port.sent.clear();
  const int64_t start = platform.now_ms;
  RecordMoments();
  form.BT_Click(0);

  EXPECT_EQ(SentFrames(), EightFrames(1, Command::SAFE_OFF));
  for (size_t i = 0; i < port.sent.size(); ++i) {
    EXPECT_EQ(port.sent[i].at_ms - start, static_cast<int64_t>(500 * i));
  }
  EXPECT_FALSE(port.PortOpen());
  EXPECT_EQ(moments.front().caption, "Port Closing");
  // The last DoEvents of a close still finds the button disabled; it is enabled after that. In an
  // open, the last DoEvents already sees it enabled.
  EXPECT_FALSE(moments.back().button_enabled);
  EXPECT_EQ(form.BT[0]->text(), "Port Open");
  EXPECT_EQ(ButtonBack(), kClosed);
  EXPECT_TRUE(form.BT[0]->isEnabled());
  // The title keeps the model of the last open; closing does not put another one there.
  EXPECT_EQ(form.windowTitle(), "KVX-1000");

  // Opening again uses the lists as they stand and shows the monitor again.
  port.sent.clear();
  form.Combo1->setEditText("2");
  form.Combo2->setCurrentIndex(0);
  form.BT_Click(0);
  EXPECT_EQ(SentFrames(), EightFrames(0, Command::SAFE_ON));
  // One from the first open and one from this one; the close in between adds none.
  EXPECT_EQ(monitors_shown, 2);
  EXPECT_EQ(form.windowTitle(), "KVX-200");
  EXPECT_EQ(port.CommPort(), 2);
}

TEST_F(FrmMainTest, ThePortsOwnAnswerDecidesNotTheCaption) {
  form.Form_Load();
  port.SetCommPort(1);
  port.Open();  // opened behind the window's back: the click closes it
  form.BT_Click(0);
  // The window was loaded without a settings file, so the model list stands at its first entry, 0,
  // and the frames are built for that.
  EXPECT_EQ(SentFrames(), EightFrames(0, Command::SAFE_OFF));
  EXPECT_FALSE(port.PortOpen());
  EXPECT_EQ(form.BT[0]->text(), "Port Open");
}

TEST_F(FrmMainTest, CloseBoxLeavesSafeOnEveryChannelThenEnds) {
  LoadAndOpen(1, 1);
  port.sent.clear();
  const int64_t start = platform.now_ms;
  // The end of the program arrives here as an exception, so the test goes on and can look at the
  // port and the clock afterwards. It is thrown only once the eight commands have gone out.
  EXPECT_THROW(form.QueryUnload(), ProgramEnded);
  EXPECT_EQ(SentFrames(), EightFrames(1, Command::SAFE_OFF));
  for (size_t i = 0; i < port.sent.size(); ++i) {
    EXPECT_EQ(port.sent[i].at_ms - start, static_cast<int64_t>(500 * i));
  }
  EXPECT_FALSE(port.PortOpen());
  EXPECT_TRUE(platform.ended);
}

TEST_F(FrmMainTest, CloseBoxWithThePortClosedEndsAtOnce) {
  form.Form_Load();
  EXPECT_THROW(form.QueryUnload(), ProgramEnded);
  EXPECT_TRUE(port.sent.empty());
  // With no port open there is nothing to send, so none of the half-second waits takes place
  // either.
  EXPECT_EQ(platform.now_ms, 0);
}

TEST_F(FrmMainTest, CloseButtonEndsAtOnceWithoutSafeCommands) {
  LoadAndOpen(1, 1);
  port.sent.clear();
  const int64_t start = platform.now_ms;
  // Button 1 takes a different way out from the close box: it ends without sending and without
  // waiting, so the clock stays at start.
  EXPECT_THROW(form.BT_Click(1), ProgramEnded);
  EXPECT_TRUE(port.sent.empty());
  EXPECT_EQ(platform.now_ms, start);
}

TEST_F(FrmMainTest, SafeCommandErrorsDoNotStopTheSequence) {
  LoadAndOpen(1, 1);
  port.sent.clear();
  platform.messages.clear();
  port.fail_output_with = 8025;
  form.BT_Click(0);
  // The failure hits one frame only: one message, and the other seven channels still get their
  // command before the port closes.
  EXPECT_EQ(port.sent.size(), 7u);
  EXPECT_EQ(platform.messages.size(), 1u);
  EXPECT_FALSE(port.PortOpen());
  EXPECT_EQ(form.BT[0]->text(), "Port Open");
}

// A hang-up in the middle of the open's SAFE ON: the rest waits for the controller without a box
// per channel, and goes out from where it stopped once the port is back; meanwhile the station
// keeps its SAFE sequence, so nothing else is sent.
TEST_F(FrmMainTest, APullDuringTheSafeSequenceHoldsItsRestUntilThePortIsBack) {
  platform.on_do_events = [this] {
    // The second condition makes the pull happen once: after it the port is closed, and later
    // DoEvents pass by while the count is still 3.
    if (port.sent.size() == 3 && port.PortOpen()) port.SetPortOpen(false);
  };
  LoadAndOpen(1, 1);
  // Taken out before the port comes back, or the hook would find three frames and an open port
  // again and pull it a second time.
  platform.on_do_events = nullptr;
  const std::vector<Bytes> eight = EightFrames(1, Command::SAFE_ON);
  EXPECT_EQ(SentFrames(), std::vector<Bytes>(eight.begin(), eight.begin() + 3));
  // front() is evaluated only when the check fails, that is when there is a message to show.
  EXPECT_TRUE(platform.messages.empty()) << platform.messages.front();
  EXPECT_TRUE(station.SafeSequence);
  WatchTick();
  EXPECT_TRUE(form.BT[0]->text().startsWith("Lost ")) << form.BT[0]->text().toStdString();
  // A further tick while the port is away must neither send nor give up the rest.
  WatchTick();
  EXPECT_EQ(port.sent.size(), 3u);

  port.Open();
  // This one tick sends the remaining five frames, 3 + 5 = 8, and only then does the station leave
  // its SAFE sequence.
  WatchTick();
  EXPECT_EQ(SentFrames(), eight);
  EXPECT_FALSE(station.SafeSequence);
  EXPECT_EQ(form.BT[0]->text(), "Port Close");
  WatchTick();
  EXPECT_EQ(port.sent.size(), 8u) << "once";
  ASSERT_EQ(platform.messages.size(), 1u) << "the loss's box alone";
  EXPECT_TRUE(platform.messages[0].starts_with("Controller lost since ")) << platform.messages[0];
}

TEST_F(FrmMainTest, BeepTimerFiresOnceAt880HzPerArming) {
  form.Form_Load();
  station.ArmBeepTimer();
  EXPECT_EQ(form.Timer_Beep.Interval(), 1);
  form.Timer_Beep_Timer();
  // The handler puts the interval back to 0, so one arming gives one tone and no repeat.
  EXPECT_EQ(form.Timer_Beep.Interval(), 0);
  ASSERT_EQ(platform.tones.size(), 1u);
  EXPECT_EQ(platform.tones[0].hz, 880);
  EXPECT_EQ(platform.tones[0].ms, 200);
  EXPECT_FALSE(form.Timer1.Running());
}

TEST_F(FrmMainTest, HiddenTraceControlsMirrorTheStation) {
  LoadAndOpen(1, 1);
  // The station holds the trace texts and the window copies them in SyncTraces, so a change here
  // shows in no control until that call.
  station.Text_Debug = "---------- [ClearRCV]\r\n01 02";
  station.Label1 = "parse error";
  station.Lab_Debug = "12";
  form.SyncTraces();
  EXPECT_EQ(form.Label1->text(), "parse error");
  EXPECT_EQ(form.Lab_Debug->text(), "12");
  EXPECT_TRUE(form.Text_Debug->isHidden());
  // A hidden box does not lay the text out; it keeps it in the property "trace", with CR LF
  // already turned into plain line feeds.
  EXPECT_EQ(form.Text_Debug->property("trace").toString(), "---------- [ClearRCV]\n01 02");
  // The boxes lay their traces out only when shown, with the newest one.
  form.show();
  form.Text_Debug2->show();
  form.Text_Debug->show();
  EXPECT_FALSE(form.Text_Debug2->toPlainText().isEmpty()) << "the last frame sent is traced";
  EXPECT_EQ(form.Text_Debug->toPlainText(), "---------- [ClearRCV]\n01 02");
  station.Text_Debug = "---------- [ClearRCV]\r\n03";
  form.SyncTraces();
  EXPECT_EQ(form.Text_Debug->toPlainText(), "---------- [ClearRCV]\n03") << "a shown box follows";
}

}  // namespace

namespace {

// The device goes away under an open port: the button says since when, one box says it once, and
// the button is "Port Close" again when the adapter has the device back.
TEST_F(FrmMainTest, ALostControllerShowsOnThePortButtonWithOneMessagePerLoss) {
  LoadAndOpen(1, 1);
  ASSERT_EQ(form.BT[0]->text(), "Port Close");
  platform.messages.clear();
  // The second round shows that a loss is announced anew after the port was back, and that the
  // first one left nothing behind to suppress it.
  for (int loss = 0; loss < 2; ++loss) {
    SCOPED_TRACE(loss);
    port.SetPortOpen(false);
    // Taken before the first tick, which notices the loss at this same time. The clock then moves
    // on by a second per tick, and the button must keep the first time.
    const LocalTime at = platform.Now();
    for (int tick = 0; tick < 3; ++tick) {
      WatchTick();
      platform.Sleep(1000);
    }
    EXPECT_EQ(form.BT[0]->text().toStdString(), "Lost " + ClockText(at));
    EXPECT_EQ(ButtonBack(), (Rgb{255, 90, 90}));
    EXPECT_TRUE(form.BT[0]->isEnabled());
    // Three ticks of one loss add a single message, so the count is 1 after the first round and 2
    // after the second.
    ASSERT_EQ(platform.messages.size(), static_cast<size_t>(loss + 1));
    // rfind with position 0 can match only at the start, so a result of 0 means that the message
    // begins with this text.
    EXPECT_EQ(platform.messages.back().rfind("Controller lost since " + ClockText(at), 0), 0u);
    port.Open();
    WatchTick();
    EXPECT_EQ(form.BT[0]->text(), "Port Close");
    EXPECT_EQ(ButtonBack(), (Rgb{100, 255, 100}));
  }
  // A port the operator closed is not lost.
  form.BT_Click(0);
  WatchTick();
  EXPECT_EQ(form.BT[0]->text(), "Port Open");
  EXPECT_EQ(platform.messages.size(), 2u);
}

// Nobody presses OK on the loss's box: the watch goes on under it, so the button clears when the
// port is back. A cable flapping meanwhile stacks no box on the first; the loss still standing
// when the box is dismissed gets one box, and none comes for a loss that is already over.
TEST_F(FrmMainTest, TheLossBoxLeftUpLeavesTheWatchRunningAndStacksNoSecondBox) {
  LoadAndOpen(1, 1);
  ASSERT_EQ(form.BT[0]->text(), "Port Close");
  platform.messages.clear();
  // Sleeps first and then watches, so platform.Now() right after a tick is the time at which the
  // watch saw the port.
  const auto tick = [this] {
    platform.Sleep(1000);
    WatchTick();
  };
  struct Case {
    const char* name;
    bool lost_at_ok;  // the port is lost when the first box is dismissed
    size_t boxes;     // boxes shown in all
  };
  const Case cases[] = {{"back before OK", false, 1}, {"lost again at OK", true, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    platform.messages.clear();
    int depth = 0;
    int deepest = 0;
    LocalTime last_loss;
    // Runs while a box is up. depth counts the boxes open at this moment and deepest keeps the
    // highest count, so a box opened from inside another would leave deepest at 2.
    platform.on_message = [&] {
      deepest = std::max(deepest, ++depth);
      // Only the first box plays the long wait; a later one is dismissed at once.
      if (depth == 1 && platform.messages.size() == 1) {
        // The box's event loop: the port comes back, then flaps fifty times.
        port.Open();
        tick();
        EXPECT_EQ(form.BT[0]->text(), "Port Close");
        EXPECT_EQ(ButtonBack(), (Rgb{100, 255, 100}));
        EXPECT_EQ(PortLostText(station), "");
        for (int flap = 0; flap < 50; ++flap) {
          port.SetPortOpen(false);
          tick();
          last_loss = platform.Now();
          EXPECT_EQ(form.BT[0]->text().toStdString(), "Lost " + ClockText(last_loss));
          port.Open();
          tick();
        }
        // Leaves the port lost as the first box goes, so one more box is due, and it has to name
        // this latest loss and not the one that raised the first box.
        if (c.lost_at_ok) {
          port.SetPortOpen(false);
          tick();
          last_loss = platform.Now();
        }
      }
      --depth;
    };
    port.SetPortOpen(false);
    // The first box comes up inside this call, so the fifty flaps are over before it returns.
    tick();
    EXPECT_EQ(deepest, 1) << "a box over a box";
    // Gives a box that is still due the time to appear, and an unwanted one the time to show
    // itself, before the boxes are counted.
    for (int k = 0; k < 3; ++k) tick();
    ASSERT_EQ(platform.messages.size(), c.boxes);
    if (c.lost_at_ok) {
      EXPECT_EQ(platform.messages.back().rfind("Controller lost since " + ClockText(last_loss), 0),
                0u);
      port.Open();
      tick();
    }
    EXPECT_EQ(form.BT[0]->text(), "Port Close");
  }
  EXPECT_EQ(port.sent.size(), 8u) << "the watch sends nothing";
}

// A journal left by a station that died while logging becomes a recovered file at the next start,
// said once.
TEST_F(FrmMainTest, AJournalLeftBehindIsRecoveredAtStartAndSaidOnce) {
  {
    // A platform of its own on the same folder: the two stations share nothing but what is on
    // disk. The block ends the first one before the window loads.
    TestPlatform before;
    before.folder = platform.folder;
    FakeSerialPort old_port{&before};
    Station died{old_port, before};
    died.Logging.StartStamp = "2026-12-15 08_00_00";
    OpenLoggingRun(died, "CH5");
    // Four samples with PV 0 to 3 on Channels[4], which is CH5 because the index starts at 0. Each
    // sample is appended before the count takes it in, and the journal is written after that, so
    // it covers the newest sample.
    for (int n = 0; n < 4; ++n) {
      died.Channels[4].PV = n;
      AppendSample(died);
      died.Logging.SampleCount = n + 1;
      JournalLoggingRun(died);
    }
  }
  form.Form_Load();
  const std::filesystem::path kept =
      platform.folder / "DATA" / "2026" / "[CH5]2026-12-15 08_00_00 recovered.CSV";
  EXPECT_EQ(platform.messages, std::vector<std::string>{RecoveredText(kept, 4)});
  std::ifstream in(kept, std::ios::binary);
  std::stringstream csv;
  csv << in.rdbuf();
  // Row n has n as its number, its seconds and its PV, so a lost, doubled or swapped sample would
  // show at once.
  EXPECT_EQ(csv.str(),
            "NUM, Time, SV, PV\r\n0,0:00:00,0,0\r\n1,0:00:01,0,1\r\n2,0:00:02,0,2\r\n"
            "3,0:00:03,0,3\r\n");
  // With the journal gone, the next start has nothing left to recover, which is what keeps the
  // message to one.
  EXPECT_FALSE(std::filesystem::exists(JournalPath(station)));
}

// A station of its own folder is named in every title; before the first "Port Open" the main
// window keeps its "KVX-1000" whatever family the settings choose, and the name follows it too.
TEST(FrmMainTitle, TheFirstCaptionCarriesTheStationsNameAsEveryLaterOneDoes) {
  QTemporaryDir dir;
  ASSERT_TRUE(dir.isValid());
  TestPlatform platform;
  platform.folder = dir.path().toStdString();
  std::ofstream(platform.folder / "MainSetting.Set", std::ios::binary) << "MODEL_NO=0\r\n";
  FakeSerialPort port{&platform};
  Station station{port, platform};
  // Set before the window is built, because the constructor already puts the name into the title.
  station.StationName = "bay2";
  Frm_Main form{station};
  form.ShowMonitor = [] {};
  EXPECT_EQ(form.windowTitle().toStdString(), "KVX-1000 \u2014 bay2");
  form.Form_Load();
  ASSERT_EQ(form.Combo2->currentText(), "KVX-200");
  // The settings chose KVX-200, yet the title stays as it was built; only the open below changes
  // the model in it, and the name after the dash remains.
  EXPECT_EQ(form.windowTitle().toStdString(), "KVX-1000 \u2014 bay2");
  form.Combo1->setEditText("1");
  form.BT_Click(0);
  EXPECT_EQ(form.windowTitle().toStdString(), "KVX-200 \u2014 bay2");
}

}  // namespace
