// SPDX-License-Identifier: MIT
#include "app/frm_main.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPainter>
#include <QRegularExpressionValidator>
#include <QScreen>
#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>

#include "common/messages.h"
#include "common/number_text.h"
#include "common/run_time_error.h"
#include "polling/family_check.h"
#include "protocol/close_safe_off.h"
#include "protocol/frames.h"
#include "protocol/port_watch.h"
#include "protocol/serial_settings.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/main_settings_file.h"
#include "ui_layout/main_layout.h"
#include "widgets/qt_pictures.h"
#include "widgets/qt_placement.h"
#include "widgets/qt_window_title.h"

namespace {

constexpr int kChannels = 8;
constexpr int kSafePauseMs = 500;
constexpr int kPortListLast = 50;
constexpr int32_t kDefaultBaud = 9600;
constexpr int32_t kStandardBauds[] = {110,  300,   600,   1200,  2400,  4800,
                                      9600, 14400, 19200, 38400, 57600, 115200};

constexpr Rgb kBoxBack{218, 213, 184};
constexpr Rgb kTextBoxBack{248, 248, 248};
constexpr Rgb kLabelColour{52, 77, 135};
constexpr Rgb kClosedAtStart{255, 155, 0};
constexpr Rgb kBusy{200, 200, 200};
constexpr Rgb kOpen{100, 255, 100};
constexpr Rgb kClosed{250, 200, 100};
constexpr Rgb kLost{255, 90, 90};
constexpr Rgb kFrameGrey{100, 100, 100};

QFont Font(const QString& family, double points, bool bold = false) {
  QFont font(family);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

void SetBackColor(QWidget* widget, Rgb back) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::Button, ToQColor(back));
  palette.setColor(QPalette::Base, ToQColor(back));
  widget->setPalette(palette);
}

void SetForeColor(QWidget* widget, Rgb fore) {
  QPalette palette = widget->palette();
  palette.setColor(QPalette::WindowText, ToQColor(fore));
  palette.setColor(QPalette::Text, ToQColor(fore));
  widget->setPalette(palette);
}

void SyncText(QLabel* label, const std::string& text) {
  const QString wanted = QString::fromStdString(text);
  if (label->text() != wanted) label->setText(wanted);
}

}  // namespace

// The window stays in the task bar: "Minimized" minimizes it, and on most desktops a minimized
// window that is not listed there can no longer be found or restored.
Frm_Main::Frm_Main(Station& station, QWidget* parent)
    : QWidget(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint |
                          Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      Timer_Beep([this] { Timer_Beep_Timer(); }, this),
      Timer1([] {}, this),
      Timer_Loss([this] { Timer_Loss_Timer(); }, this),
      station_(station) {
  SetStationTitle(this, station_, "KVX-1000");
  setFixedSize(kMainWidth, kMainHeight);
  surface_ = MainBackgroundPicture(kMainWidth, kMainHeight)
                 .toImage()
                 .convertToFormat(QImage::Format_RGB32);

  const char* captions[] = {"Port Open", "Close", "Minimized"};
  const QSize box_sizes[] = {{128, 24}, {76, 18}, {76, 18}};
  for (int i = 0; i < 3; ++i) {
    BT_BOX[i] = new QtPictureBox(this);
    BT_BOX[i]->resize(box_sizes[i]);
    BT_BOX[i]->SetBackColor(kBoxBack);
    BT[i] = new QPushButton(captions[i], BT_BOX[i]);
    BT[i]->setCursor(HandCursor());
    BT[i]->setAutoDefault(false);
    // The style would shade and pale the back colour that tells the port's state; a flat button
    // shows it as given, inside the frame its box draws. Pressed, it still sinks.
    BT[i]->setFlat(true);
    BT[i]->setAutoFillBackground(true);
    connect(BT[i], &QPushButton::clicked, this, [this, i] { BT_Click(i); });
  }
  BT[0]->setFont(Font("Tahoma", 12));
  SetBackColor(BT[0], kClosedAtStart);
  for (int i = 1; i < 3; ++i) {
    BT[i]->setFont(Font(QString::fromUtf8("맑은 고딕"), 9.75));
    SetBackColor(BT[i], {224, 224, 224});
  }

  const QSize text_box_sizes[] = {{49, 24}, {65, 24}};
  const int max_lengths[] = {2, 5};
  for (int i = 0; i < 2; ++i) {
    TEXT_BOX[i] = new QtPictureBox(this);
    TEXT_BOX[i]->resize(text_box_sizes[i]);
    TEXT_BOX[i]->SetBackColor(kTextBoxBack);
    TEXT_BOX[i]->hide();
    Text[i] = new QLineEdit(TEXT_BOX[i]);
    Text[i]->setAlignment(Qt::AlignCenter);
    // The length limit holds for typing only: a stored 115200 baud must reach the port whole.
    Text[i]->setValidator(new QRegularExpressionValidator(
        QRegularExpression(QString(".{0,%1}").arg(max_lengths[i])), Text[i]));
    Text[i]->setFrame(false);
    SetForeColor(Text[i], {255, 0, 0});
  }

  Combo1 = new QComboBox(this);
  Combo1->setEditable(true);
  Combo1->setFont(Font("Tahoma", 12));
  Combo1->setFixedWidth(65);
  Combo1->setCursor(HandCursor());
  Combo2 = new QComboBox(this);
  Combo2->setEditable(true);
  Combo2->setFont(Font("Tahoma", 12));
  Combo2->setFixedWidth(105);

  const char* label_texts[] = {"COM Port :", "Baud Rate :", "Model :"};
  for (int i = 0; i < 3; ++i) {
    Label[i] = new QLabel(label_texts[i], this);
    Label[i]->setFont(Font("Tahoma", 12, true));
    SetForeColor(Label[i], kLabelColour);
    Label[i]->adjustSize();
  }
  Label[1]->hide();

  Lab_Ver = new QLabel(this);
  Lab_Ver->resize(65, 17);
  Lab_Ver->setAlignment(Qt::AlignCenter);
  SetForeColor(Lab_Ver, {192, 64, 0});

  Label_Name = new QLabel("KVX - Models", this);
  Label_Name->setFont(Font("Tahoma", 27.75));
  Label_Name->setAlignment(Qt::AlignCenter);
  Label_Name->setGeometry(16, 224, 769, 49);

  // Between the title and the port controls, where the layout places nothing.
  Lab_Status = new QLabel(this);
  Lab_Status->setFont(Font("Tahoma", 9));
  Lab_Status->setAlignment(Qt::AlignCenter);
  Lab_Status->setGeometry(16, 300, 769, 17);

  Lab_Device = new QLabel(this);
  Lab_Device->setFont(Font("Tahoma", 9));
  Lab_Device->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
  SetForeColor(Lab_Device, kLabelColour);
  connect(Combo1, &QComboBox::currentTextChanged, this, [this] { ShowPortDevice(); });
  // An adapter plugged in while the window is up shows (and gets its number) without a click.
  connect(&device_refresh_, &QTimer::timeout, this, [this] { ShowPortDevice(); });
  device_refresh_.start(2000);

  Text_Debug2 = new QtTraceBox(this);
  Text_Debug2->setGeometry(16, 16, 300, 90);
  Text_Debug = new QtTraceBox(this);
  Text_Debug->setGeometry(16, 112, 300, 90);
  Label1 = new QLabel(this);
  Label1->setGeometry(330, 16, 240, 90);
  Lab_Debug = new QLabel(this);
  Lab_Debug->setGeometry(330, 112, 240, 17);
  for (QWidget* hidden :
       std::initializer_list<QWidget*>{Text_Debug2, Text_Debug, Label1, Lab_Debug}) {
    hidden->hide();
  }

  Timer1.SetInterval(0);
  station_.ArmBeepTimer = [this] { Timer_Beep.SetInterval(1); };
  station_.OfferModel = [this](int16_t model) { OfferModel(model); };
  FollowFamilyCheck(station_);

  // Other windows write the traces from their timers; the hidden boxes catch up now and then.
  connect(&trace_refresh_, &QTimer::timeout, this, [this] { Timer_Port_Timer(); });
  trace_refresh_.start(1000);

  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
}

Frm_Main::~Frm_Main() {
  station_.ArmBeepTimer = [] {};
  station_.OfferModel = [](int16_t) {};
}

void Frm_Main::Form_Load() {
  Platform& platform = station_.platform;
  const std::filesystem::path data = platform.ProgramFolder() / "DATA";
  // A folder that cannot be made is reported by the logging save that needs it.
  std::error_code ignored;
  std::filesystem::create_directories(data / std::to_string(platform.Now().year), ignored);

  station_.COM_BAUD_RATE = kDefaultBaud;
  // Emptied before the load, whose trace of a bad file goes there.
  station_.Label1.clear();
  LoadMainSettingFile(station_);
  Text[0]->setText(QString::fromStdString(NumberText(station_.COM_PORT)));
  Text[1]->setText(QString::fromStdString(NumberText(station_.COM_BAUD_RATE)));
  Lab_Ver->setText(
      QString("Ver %1.%2.%3").arg(KVX_VERSION_MAJOR).arg(KVX_VERSION_MINOR).arg(KVX_VERSION_PATCH));
  ResetLoggingBuffer(station_);

  for (int port = 0; port <= kPortListLast; ++port) Combo1->addItem(QString::number(port));
  for (int16_t model : {0, 1}) Combo2->addItem(QString::fromStdString(FamilyName(model)));
  SelectStoredEntries();
  ShowPortDevice();
  TellOfRecovery(station_, RecoverLeftJournals(station_));
  SyncTraces();
}

// A stored value the lists cannot show falls back to their first entry, and a baud rate the port
// would refuse to 9600, said once at start: the window has no baud box to correct it.
void Frm_Main::SelectStoredEntries() {
  std::string note;
  const int32_t baud = station_.COM_BAUD_RATE;
  if (std::find(std::begin(kStandardBauds), std::end(kStandardBauds), baud) ==
      std::end(kStandardBauds)) {
    station_.COM_BAUD_RATE = kDefaultBaud;
    Text[1]->setText(QString::number(kDefaultBaud));
    note += "COM_BAUD_RATE=" + std::to_string(baud) + " is not a standard baud rate; " +
            std::to_string(kDefaultBaud) + " is used.";
  }
  const int port = station_.COM_PORT;
  if (port >= 0 && port <= kPortListLast) {
    Combo1->setCurrentIndex(port);
  } else {
    Combo1->setCurrentIndex(0);
    if (!note.empty()) note += kCrLf;
    note += "COM_PORT=" + std::to_string(port) + " is not in the port list; port 0 is selected.";
  }
  const int model = station_.MODEL_NO;
  if (model >= 0 && model < Combo2->count()) {
    Combo2->setCurrentIndex(model);
  } else {
    Combo2->setCurrentIndex(0);
    if (!note.empty()) note += kCrLf;
    note += "MODEL_NO=" + std::to_string(model) + " is not a known model; " + FamilyName(0) +
            " is selected.";
  }
  if (!note.empty()) station_.platform.ShowMessage("MainSetting.Set" + std::string(kCrLf) + note);
}

void Frm_Main::BT_Click(int index) {
  try {
    if (index == 0) {
      PortOpenOrClose();
    } else if (index == 1) {
      station_.platform.EndProgram();
    } else if (index == 2) {
      showMinimized();
    }
  } catch (const RunTimeError& error) {
    station_.platform.ShowMessage(ErrMessage("BT_Click(" + std::to_string(index) + ")", error));
    if (error.number == kErrEndProgram) station_.platform.EndProgram();
    station_.PortWanted = false;
    station_.SafeSequence = false;
    safe_on_from_.reset();
    SetPortButtonLook("Port Open", kClosed, true);
  }
  SyncTraces();
}

void Frm_Main::PortOpenOrClose() {
  const bool was_closed_look = BT[0]->text() == "Port Open";
  SetPortButtonLook(was_closed_look ? "Port Openning" : "Port Closing", kBusy, false);
  station_.platform.DoEvents();
  // The port's own answer decides, not the caption.
  if (station_.MSComm1.PortOpen()) {
    ClosePort();
  } else {
    OpenPort();
  }
}

void Frm_Main::OpenPort() {
  // An adapter plugged in since the last look-up gets its number before the open looks for it.
  ShowPortDevice();
  SerialPort& port = station_.MSComm1;
  port.SetCommPort(ToInt16(TextToNumber(Combo1->currentText().toStdString())));
  const double baud = TextToNumber(Text[1]->text().toStdString());
  port.SetSettings(SerialSettingsText(baud));
  port.SetPortOpen(true);
  station_.PortWanted = true;

  station_.COM_PORT = port.CommPort();
  station_.COM_BAUD_RATE = ToInt32(baud);
  station_.MODEL_NO = static_cast<int16_t>(Combo2->currentIndex());
  SaveMainSettingFile(station_);

  SendSafeOn(0);
  StartFamilyCheck(station_);
  ShowMonitor();
  ShowModel();
  ShowOpenLook();
  station_.platform.DoEvents();
}

void Frm_Main::ShowModel() {
  SetStationTitle(this, station_, Combo2->currentText());
  ShowModelElsewhere();
}

// The opening's SAFE ON reached no channel of the other family, so a yes sends it again in the
// family that answered; the monitor sends nothing until the check has ended.
void Frm_Main::OfferModel(int16_t model) {
  if (!station_.platform.Ask(FamilySwitchQuestion(station_, model))) {
    EndFamilyCheck(station_, false);
    return;
  }
  SetPortButtonLook("Port Openning", kBusy, false);
  station_.platform.DoEvents();
  station_.MODEL_NO = model;
  Combo2->setCurrentIndex(model);
  SaveMainSettingFile(station_);
  ShowModel();
  // The check ends once the family's SAFE ON has gone out; till then the monitor sends nothing.
  if (SendSafeOn(0)) EndFamilyCheck(station_, true);
  ShowOpenLook();
}

// SAFE ON to channels `first` to 7 in order, whatever their state, the window kept alive between
// the paced frames and nothing else sent meanwhile. While the port takes no command (the cable
// pulled) the rest waits, without a box, and goes out once the controller is back, as every
// command that acts by itself does. True when the sequence has ended.
bool Frm_Main::SendSafeOn(int16_t first) {
  safe_on_from_.reset();
  station_.SafeSequence = true;
  for (int16_t channel = first; channel < kChannels; ++channel) {
    if (!PortTakesCommands(station_)) {
      safe_on_from_ = channel;
      return false;
    }
    SendResult result = SendControlCommand(station_, Command::SAFE_ON, channel, {});
    if (result == SendResult::PortFailed && !PortTakesCommands(station_)) {
      safe_on_from_ = channel;
      return false;
    }
    ShowUnsent(station_, std::move(result));
    station_.platform.DoEvents();
    station_.platform.Sleep(kSafePauseMs);
  }
  station_.SafeSequence = false;
  return true;
}

// SAFE OFF to all eight channels as the open sent SAFE ON, the window kept alive between the paced
// frames; a SAFE ON still waiting is dropped, and nothing else goes out until the port is closed.
void Frm_Main::SendSafeOff() {
  safe_on_from_.reset();
  SendCloseSafeOffs(
      station_, [](int16_t) { return true; },
      [this] {
        station_.platform.DoEvents();
        station_.platform.Sleep(kSafePauseMs);
      });
}

// The SAFE ON the lost controller kept waiting, once the port takes commands again.
void Frm_Main::ResumeSafeOn() {
  if (!safe_on_from_ || !BT[0]->isEnabled() || !PortTakesCommands(station_)) return;
  SetPortButtonLook("Port Openning", kBusy, false);
  if (SendSafeOn(*safe_on_from_) && station_.Family.stage == FamilyCheck::Stage::Asking) {
    EndFamilyCheck(station_, true);
  }
  ShowOpenLook();
}

std::string Frm_Main::OpenCaption() const {
  return station_.PortLost ? "Lost " + ClockText(station_.PortLostAt) : "Port Close";
}

void Frm_Main::ShowOpenLook() {
  SetPortButtonLook(OpenCaption().c_str(), station_.PortLost ? kLost : kOpen, true);
}

void Frm_Main::ClosePort() {
  SendSafeOff();
  station_.MSComm1.SetPortOpen(false);
  station_.SafeSequence = false;
  station_.PortWanted = false;
  SetPortButtonLook("Port Open", kClosed, true);
}

void Frm_Main::QueryUnload() {
  try {
    if (station_.MSComm1.PortOpen()) {
      SendSafeOff();
      station_.MSComm1.SetPortOpen(false);
      station_.PortWanted = false;
    }
  } catch (const RunTimeError& error) {
    // The program ends anyway, releasing the port; the operator learns why the close was rough.
    station_.platform.ShowMessage(ErrMessage("Form_QueryUnload", error));
  }
  station_.platform.EndProgram();
}

void Frm_Main::Timer_Beep_Timer() {
  Timer_Beep.SetInterval(0);
  station_.platform.Beep(880, 200);
}

// Once a second: a port whose device went away shows on the button with the time it was lost,
// said in a box; when the adapter has opened it again the button is back to "Port Close". The
// open and close sequences keep their own looks. This tick goes on under the box, so the button
// and every status line tell the truth while it is up.
void Frm_Main::Timer_Port_Timer() {
  try {
    WatchPort(station_);
  } catch (const RunTimeError&) {
    // The pollers meet the same failure and report it.
  }
  if (BT[0]->isEnabled() && station_.PortWanted) {
    if (BT[0]->text().toStdString() != OpenCaption()) ShowOpenLook();
  }
  ResumeSafeOn();
  SyncTraces();
  if (station_.PortLosses != announced_losses_) Timer_Loss.SetInterval(1);
}

// One loss box at a time: losses while it is up show on the button and in the event file. Once it
// is dismissed, a loss standing then that had no box of its own gets one; one already over, none.
void Frm_Main::Timer_Loss_Timer() {
  Timer_Loss.SetInterval(0);
  if (loss_box_up_ || station_.PortLosses == announced_losses_) return;
  announced_losses_ = station_.PortLosses;
  if (!station_.PortLost) return;
  loss_box_up_ = true;
  station_.platform.ShowMessage(
      PortLostText(station_) + " (port " + std::to_string(station_.COM_PORT) + ")." +
      std::string(kCrLf) +
      "Logging keeps one sample a second with the last values; polling resumes by itself "
      "when the controller is back.");
  loss_box_up_ = false;
}

void Frm_Main::ShowPortDevice() {
  std::string line;
  try {
    const int port = ToInt16(TextToNumber(Combo1->currentText().toStdString()));
    const std::string device = PortDevice(port);
    if (!device.empty()) line = "COM" + std::to_string(port) + ": " + device;
  } catch (const RunTimeError&) {
    // A typed number no port can have; "Port Open" says so.
  }
  SyncText(Lab_Device, line);
}

void Frm_Main::SyncTraces() {
  Text_Debug->SetTrace(station_.Text_Debug);
  Text_Debug2->SetTrace(station_.Text_Debug2);
  SyncText(Label1, station_.Label1);
  SyncText(Lab_Debug, station_.Lab_Debug);
  std::string status = station_.PublishStatus;
  if (!status.empty() && !station_.AlarmStatus.empty()) status += "   ";
  status += station_.AlarmStatus;
  SyncText(Lab_Status, status);
}

void Frm_Main::SetPortButtonLook(const char* caption, Rgb back, bool enabled) {
  BT[0]->setEnabled(enabled);
  SetBackColor(BT[0], back);
  BT[0]->setText(caption);
}

void Frm_Main::closeEvent(QCloseEvent* event) {
  event->accept();
  QueryUnload();
}

void Frm_Main::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.drawImage(0, 0, surface_);
}

void Frm_Main::resizeEvent(QResizeEvent* event) {
  Form_Resize();
  QWidget::resizeEvent(event);
}

void Frm_Main::Form_Resize() {
  MainLayoutInput in;
  in.inner_width = width();
  for (int i = 0; i < 3; ++i) in.BT_BOX[i] = PlaceOf(BT_BOX[i]);
  for (int i = 0; i < 2; ++i) in.TEXT_BOX[i] = PlaceOf(TEXT_BOX[i]);
  for (int i = 0; i < 3; ++i) in.Label[i] = PlaceOf(Label[i]);
  in.Combo1 = PlaceOf(Combo1);
  in.Combo2 = PlaceOf(Combo2);
  const MainWindowLayout layout = LayoutMainWindow(in);

  for (int i = 0; i < 3; ++i) Place(Label[i], layout.Label[i]);
  Place(Lab_Ver, layout.Lab_Ver);
  Place(Combo1, layout.Combo1);
  Place(Combo2, layout.Combo2);
  Place(Lab_Device, layout.Lab_Device);
  for (int i = 0; i < 3; ++i) {
    Place(BT_BOX[i], layout.BT_BOX[i]);
    Place(BT[i], layout.BT[i]);
    Frame(drawing_, BT_BOX[i], layout.BT_BOX[i], kFrameGrey);
  }
  for (int i = 0; i < 2; ++i) {
    Place(TEXT_BOX[i], layout.TEXT_BOX[i]);
    Place(Text[i], layout.Text[i]);
    // The box's own visibility flag counts, not its hidden container's.
    if (Text[i]->isVisibleTo(TEXT_BOX[i]))
      Frame(drawing_, TEXT_BOX[i], layout.TEXT_BOX[i], kFrameGrey);
  }
}
