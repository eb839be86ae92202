// SPDX-License-Identifier: MIT
#include "monitor/frm_channel_monitor.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QScreen>
#include <QShowEvent>
#include <QWindowStateChangeEvent>

#include "alarms/alarm_evaluation.h"
#include "alarms/alarm_outline.h"
#include "common/messages.h"
#include "monitor/activity_check.h"
#include "monitor/panel_lamps.h"
#include "monitor/panel_look.h"
#include "polling/family_check.h"
#include "polling/poll_cycle.h"
#include "protocol/close_safe_off.h"
#include "protocol/frames.h"
#include "station/followers.h"
#include "station/station.h"
#include "ui_layout/monitor_layout.h"
#include "ui_layout/window_frame.h"
#include "values/edit_limits.h"
#include "values/value_formats.h"
#include "widgets/qt_canvas.h"
#include "widgets/qt_control_colours.h"
#include "widgets/qt_control_content.h"
#include "widgets/qt_fonts.h"
#include "widgets/qt_pictures.h"
#include "widgets/qt_placement.h"
#include "widgets/qt_window_title.h"

namespace {

// Poll period in milliseconds. It is also the value that restarts Timer1 after an edit has stopped
// it with an interval of 0.
constexpr int kPollMs = 2000;
constexpr int kTotalizerTickMs = 10;
constexpr int kSafeOffSpacingMs = 600;
constexpr Rgb kLoadBox{220, 220, 220};
constexpr Rgb kLoadPanel{240, 240, 240};
constexpr Rgb kGreyCaption{150, 150, 150};

constexpr Rgb kWindowBack{255, 255, 255};
constexpr Rgb kPanelFrame{100, 100, 100};
constexpr Rgb kValueFrame{255, 255, 255};

// The alarm's name goes in the panel's bottom band, below the SUM box, where no control is.
constexpr ControlRect kAlarmPanel{0, 0, kMonitorPanelWidth, kMonitorPanelHeight};
// In panel coordinates, 20 pixels in from either side, hence the width less 40.
constexpr ControlRect kAlarmNameStrip{20, 262, kMonitorPanelWidth - 40, kAlarmNameHeight};

// Focus that Qt gives for a reactivated window, or that code sets with OtherFocusReason, yields
// false, so eventFilter does not take it for the operator leaving an edit.
bool OperatorGaveFocus(Qt::FocusReason reason) {
  return reason == Qt::MouseFocusReason || reason == Qt::TabFocusReason ||
         reason == Qt::BacktabFocusReason || reason == Qt::ShortcutFocusReason;
}

std::string TextOf(const QLineEdit* box) {
  return box->text().toStdString();
}

void SetText(QLineEdit* box, const std::string& text) {
  ShowText(box, QString::fromStdString(text));
}

}  // namespace

Frm_Channel_Monitor::Frm_Channel_Monitor(Station& station, QString model_name, QWidget* parent)
    : QWidget(parent),
      station(station),
      ModelName(std::move(model_name)),
      Timer1([this] { Timer1_Timer(); }, this),
      Timer2([this] { Timer2_Timer(); }, this),
      Timer3([this] { Timer3_Timer(); }, this),
      Timer_SUM([this] { Timer_SUM_Timer(); }, this) {
  // The order matters: Form_Load clears, colours and hides widgets that BuildControls has to
  // create first.
  BuildControls();
  InstallHandOver();
  Form_Load();
}

Frm_Channel_Monitor::~Frm_Channel_Monitor() {
  // Both callbacks hold a pointer to this window, and the station is only referenced here. Empty
  // functions take their place so that a later call does not reach a destroyed window.
  station.SetMonitorTimersEnabled = [](bool) {};
  station.ArmMonitorRefresh = [] {};
}

void Frm_Channel_Monitor::BuildControls() {
  SetStationTitle(this, station, "Channel Monitor");
  Surface = new QtPictureBox(this);
  Surface->SetBackColor({255, 255, 255});

  Image1 = new QLabel(Surface);
  Image1->setPixmap(LogoPicture());
  for (int k = 0; k < 2; ++k) {
    Label1[k] = new QLabel(Surface);
    Label1[k]->setFont(Tahoma(20.25));
  }
  Label1[1]->setText("Channel Monitor");
  Lab_PortStatus = new QtPortStatus(station, Surface);
  SetForeColor(Label1[1], {255, 128, 0});

  const char* captions[] = {"", "History View", "Set"};
  // The buttons count from 1, matching the index BT_Click tests: 1 opens the history, 2 sends the
  // edited value. Slot 0 is left unused.
  for (int k = 1; k <= 2; ++k) {
    BTBOX[k] = new QtPictureBox(Surface);
    BT[k] = new QPushButton(captions[k], BTBOX[k]);
    BT[k]->setCursor(HandCursor());
    connect(BT[k], &QPushButton::clicked, this, [this, k] { BT_Click(k); });
  }
  BT[1]->setFont(Tahoma(9.75, true));
  // The "Set" box appears only during an edit: StartEdit places and shows it, HideSetBox takes it
  // away.
  BTBOX[2]->hide();

  // Picture 0 is the look of a button that can be pressed, 1 of one that cannot: a stopped
  // totalizer shows play 0 and stop 1, a running one play 1 and stop 0.
  IMG_PLAY = {PlayPicture(0), PlayPicture(1)};
  IMG_STOP = {StopPicture(0), StopPicture(1)};

  auto label = [](QWidget* parent, const char* caption) {
    auto* l = new QLabel(caption, parent);
    return l;
  };
  auto value_box = [](QtPictureBox* frame, Rgb fore, double points) {
    auto* box = new QLineEdit(frame);
    box->setFrame(false);
    // The frame shows only the box's upper part, so the text sits at the top to be seen centred.
    box->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    box->setFont(Tahoma(points));
    SetForeColor(box, fore);
    return box;
  };
  for (int i = 0; i < kChannelCount; ++i) {
    Label_CH[i] = label(Surface, "");
    Label_CH[i]->setFont(Tahoma(12, true));
    SetForeColor(Label_CH[i], {128, 128, 128});
    Pic_CH[i] = new QtPictureBox(Surface);
    QtPictureBox* panel = Pic_CH[i];
    Pic_PV[i] = new QtPictureBox(panel);
    Pic_SV[i] = new QtPictureBox(panel);
    Pic_FV[i] = new QtPictureBox(panel);
    Pic_SUM[i] = new QtPictureBox(panel);
    Text_PV[i] = value_box(Pic_PV[i], {255, 192, 192}, 21.75);
    Text_SV[i] = value_box(Pic_SV[i], {128, 255, 128}, 21.75);
    Text_FV[i] = value_box(Pic_FV[i], {255, 255, 128}, 18);
    Text_SUM[i] = value_box(Pic_SUM[i], {255, 255, 255}, 18);
    Label_PV[i] = label(panel, "PV");
    Label_SV[i] = label(panel, "SV");
    Label_FV[i] = label(panel, "FullScale Value");
    Label_SUM[i] = label(panel, "SUM");
    Label_Sum_Time[i] = label(panel, "0:00:00");
    Lab_Unit[i] = label(panel, "");
    Label_LED1[i] = label(panel, "REMOTE");
    Label_LED2[i] = label(panel, "RELAY");
    Label_LED3[i] = label(panel, "SAFE");
    Label_LED4[i] = label(panel, "FLOW");
    for (QLabel* led : {Label_LED1[i], Label_LED2[i], Label_LED3[i]}) {
      led->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    }
    Label_LED4[i]->setCursor(HandCursor());
    IMG_BT_PLAY[i] = label(panel, "");
    IMG_BT_PLAY[i]->setPixmap(IMG_PLAY[0]);
    IMG_BT_STOP[i] = label(panel, "");
    IMG_BT_STOP[i]->setPixmap(IMG_STOP[1]);
    IMG_BT_RESET[i] = label(panel, "");
    IMG_BT_RESET[i]->setPixmap(ResetPicture());
    for (QLabel* image : {IMG_BT_PLAY[i], IMG_BT_STOP[i], IMG_BT_RESET[i]}) {
      image->setScaledContents(true);
      image->setCursor(HandCursor());
    }
    IMG_BT_STOP[i]->setCursor(Qt::ArrowCursor);

    // Only controls in this list, and the panel below, reach eventFilter. A new clickable control
    // needs an entry here as well as a branch there.
    for (QObject* watched : std::initializer_list<QObject*>{
             Text_PV[i], Text_SV[i], Text_FV[i], Text_SUM[i], Label_LED1[i], Label_LED4[i],
             IMG_BT_PLAY[i], IMG_BT_STOP[i], IMG_BT_RESET[i]}) {
      watched->installEventFilter(this);
    }
    Pic_CH[i]->installEventFilter(this);
    Pic_CH[i]->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Pic_CH[i], &QWidget::customContextMenuRequested, this, [this, i](const QPoint& at) {
      QMenu menu(Pic_CH[i]);
      QAction* alarms = menu.addAction("Alarms...");
      // exec returns null when the menu is dismissed, which matches no action. OpenAlarms is a
      // callback that may be unset, in which case choosing the entry does nothing.
      if (menu.exec(Pic_CH[i]->mapToGlobal(at)) == alarms && OpenAlarms) OpenAlarms(i);
    });
  }
}

// Maps the operator's clicks, key releases and focus changes on the channel controls to their
// handlers. A disabled control takes no clicks, as on the operator's screen.
bool Frm_Channel_Monitor::eventFilter(QObject* watched, QEvent* event) {
  auto* widget = qobject_cast<QWidget*>(watched);
  if (widget == nullptr) return false;
  const bool click = event->type() == QEvent::MouseButtonPress &&
                     static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton &&
                     widget->isEnabled();
  // Releases, not presses: by then the box has taken the character, so the limit handlers see the
  // text as it now stands.
  const bool key_up = event->type() == QEvent::KeyRelease;
  // Qt also moves the focus by itself (a window activated again, a focused control hidden); only
  // focus the operator gave with the mouse or a key ends an edit.
  const bool focus = event->type() == QEvent::FocusIn &&
                     OperatorGaveFocus(static_cast<QFocusEvent*>(event)->reason());
  if (!click && !key_up && !focus) return false;
  for (int i = 0; i < kChannelCount; ++i) {
    // Qt passes a press that a child label ignores on to the panel, so a press here need not be on
    // bare panel. Only a point on the outline acknowledges. The position is relative to the panel,
    // as is kAlarmPanel.
    if (click && watched == Pic_CH[i]) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      if (OnAlarmOutline(kAlarmPanel, at.x(), at.y())) AlarmOutline_Click(i);
    }
    if (watched == Text_PV[i]) {
      if (focus) Text_PV_GotFocus(i);
      if (click) Text_PV_Click(i);
    } else if (watched == Text_SV[i]) {
      if (click) Text_SV_Click(i);
      if (key_up) Text_SV_KeyUp(i);
    } else if (watched == Text_FV[i]) {
      if (click) Text_FV_Click(i);
      if (key_up) Text_FV_KeyUp(i);
    } else if (watched == Text_SUM[i]) {
      if (focus) Text_SUM_GotFocus(i);
    } else if (click && watched == Label_LED1[i]) {
      Label_LED1_Click(i);
    } else if (click && watched == Label_LED4[i]) {
      Label_LED4_Click(i);
    } else if (click && watched == IMG_BT_PLAY[i]) {
      IMG_BT_PLAY_Click(i);
    } else if (click && watched == IMG_BT_STOP[i]) {
      IMG_BT_STOP_Click(i);
    } else if (click && watched == IMG_BT_RESET[i]) {
      IMG_BT_RESET_Click(i);
    }
  }
  // The event is never swallowed: the boxes still need it to move the caret, take the focus and
  // accept typing.
  return false;
}

void Frm_Channel_Monitor::Form_Load() {
  station.MonitorActive = true;
  resize(kMonitorWidth - kWindowFrameWidth, kMonitorHeight - kWindowFrameHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  for (int i = 0; i < kChannelCount; ++i) {
    for (QLineEdit* box : {Text_PV[i], Text_SV[i], Text_FV[i], Text_SUM[i]}) {
      box->clear();
      box->setReadOnly(true);
      SetBackColor(box, kLoadBox);
    }
    for (QtPictureBox* frame : {Pic_PV[i], Pic_SV[i], Pic_FV[i], Pic_SUM[i]}) {
      frame->SetBackColor(kLoadBox);
    }
    Lab_Unit[i]->setFont(Tahoma(12));
    Lab_Unit[i]->clear();
    Pic_CH[i]->SetBackColor(kLoadPanel);
    // Forgets the recorded drawing, since the new back colour has wiped it; otherwise DrawPanel
    // could skip a drawing that is no longer there.
    panel_drawn_[i].reset();
    for (QLabel* image : {IMG_BT_PLAY[i], IMG_BT_STOP[i], IMG_BT_RESET[i]}) image->hide();
    station.Channels[i].Scale = 1;
  }
  ApplyModel();
  // Timer2 and Timer3 get no interval here. They fire once each time they are armed, Timer2 by a
  // poll and Timer3 by ArmMonitorRefresh.
  Timer1.SetInterval(kPollMs);
  Timer_SUM.SetInterval(kTotalizerTickMs);
  // Its tick counts only changes of the wall-clock second; a hundred idle wake-ups a second would
  // cost more than the whole poll.
  Timer_SUM.WakeOnSecondChange();
  // 0 is no edit, 1 an SV edit and 2 a full-scale edit. EditChannel keeps its last value after an
  // edit, and EndEdit uses it as an index even when the mode is 0.
  EditMode = 0;
}

void Frm_Channel_Monitor::ApplyModel() {
  Label1[0]->setText(ModelName);
  // Form_Resize has to follow a change of model, because it draws the frame round this box only if
  // the box is not hidden and also shows or hides the upper lamps.
  BTBOX[1]->setVisible(station.MODEL_NO == 1);
}

void Frm_Channel_Monitor::ShowModel(QString model_name) {
  ModelName = std::move(model_name);
  // The layout shrinks the font to fit the name it finds; a new name starts from the full size.
  Label1[0]->setFont(Tahoma(20.25));
  ApplyModel();
  Form_Resize();
}

void Frm_Channel_Monitor::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
}

// Shown again, as after a restore from minimized: panels that went absent meanwhile get the
// layout's grey lamps, which the refresh never draws.
void Frm_Channel_Monitor::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  Form_Resize();
}

void Frm_Channel_Monitor::changeEvent(QEvent* event) {
  QWidget::changeEvent(event);
  if (event->type() != QEvent::WindowStateChange) return;
  const auto* change = static_cast<QWindowStateChangeEvent*>(event);
  // Reacts only to leaving the minimized state; a change of size arrives through resizeEvent by
  // itself.
  if ((change->oldState() & Qt::WindowMinimized) && !isMinimized()) Form_Resize();
}

// Places every control from the computed layouts, then draws frames, lamps and alarms anew.
// Besides real resizes it runs after edits, flow commands and model changes, to bring the drawing
// back in line with the state.
void Frm_Channel_Monitor::Form_Resize() {
  const bool upper_lamps = station.MODEL_NO == 1;
  const MonitorWindowLayout window = LayoutMonitorWindow(width(), kMonitorPanelWidth);
  const MonitorPanelLayout panel = LayoutMonitorPanel(kMonitorPanelWidth);

  Surface->setGeometry(0, 0, width(), height());
  Surface->lower();
  // Wipes the frames drawn for the previous layout; without this they would remain at their old
  // places when a box moves or is hidden.
  Surface->Canvas().Clear(kWindowBack);

  Place(Image1, window.Image1);
  Place(Label1[0], window.Label1_Model);
  Place(Label1[1], window.Label1_Title);
  Place(Lab_PortStatus, window.Lab_PortStatus);
  // The model name must end before the title starts.
  Label1[0]->setFont(FittingFont(Label1[0]->font(), Label1[0]->text(), Label1[0]->width()));
  Place(BTBOX[1], window.BTBOX_History);
  for (int k = 1; k <= 2; ++k) {
    // Read back from the widget because the "Set" box has no place in the window layout: StartEdit
    // positions it. Its button and frame then follow wherever it stands.
    const QRect box = BTBOX[k]->geometry();
    Place(BT[k], ButtonInBox({box.left(), box.top(), box.width(), box.height()}));
    // isHidden rather than isVisible: before the window itself is shown every child counts as not
    // visible, and the history box would lose its frame in that layout.
    if (!BTBOX[k]->isHidden()) {
      Frame(Surface->Canvas(), BTBOX[k], {box.left(), box.top(), box.width(), box.height()},
            kPanelFrame);
    }
  }

  for (int i = 0; i < kChannelCount; ++i) {
    Place(Pic_CH[i], window.Pic_CH[i]);
    Place(Label_CH[i], window.Label_CH[i]);
    Label_CH[i]->setText(QString("Channel - %1").arg(i + 1));

    Place(Label_LED1[i], panel.Label_LED1);
    Place(Label_LED2[i], panel.Label_LED2);
    Place(Label_LED3[i], panel.Label_LED3);
    Place(Label_LED4[i], panel.Label_LED4);
    Place(Pic_PV[i], panel.Pic_PV);
    Place(Label_PV[i], panel.Label_PV);
    Place(Pic_SV[i], panel.Pic_SV);
    Place(Label_SV[i], panel.Label_SV);
    Place(Lab_Unit[i], panel.Lab_Unit);
    Place(Pic_FV[i], panel.Pic_FV);
    Place(Label_FV[i], panel.Label_FV);
    Place(Pic_SUM[i], panel.Pic_SUM);
    Place(Label_SUM[i], panel.Label_SUM);
    Place(Label_Sum_Time[i], panel.Label_Sum_Time);
    Place(IMG_BT_RESET[i], panel.IMG_BT_RESET);
    Place(IMG_BT_STOP[i], panel.IMG_BT_STOP);
    Place(IMG_BT_PLAY[i], panel.IMG_BT_PLAY);
    Place(Text_PV[i], ValueBoxInFrame(panel.Pic_PV));
    Place(Text_SV[i], ValueBoxInFrame(panel.Pic_SV));
    Place(Text_FV[i], ValueBoxInFrame(panel.Pic_FV));
    Place(Text_SUM[i], ValueBoxInFrame(panel.Pic_SUM));

    Label_LED1[i]->setText("REMOTE");
    Label_LED2[i]->setText("RELAY");
    Label_LED3[i]->setText("SAFE");
    Label_LED4[i]->setText("FLOW");
    SetForeColor(Label_LED4[i], {0, 0, 0});
    SetForeColor(Lab_Unit[i], {200, 50, 50});

    Frame(Surface->Canvas(), Pic_CH[i], window.Pic_CH[i], kPanelFrame);
    // What follows is the layout look of the lamps, not the refresh look, so the record is dropped
    // and the next refresh draws the panel in full.
    panel_drawn_[i].reset();
    for (QLabel* label : {Label_LED1[i], Label_LED2[i], Label_LED3[i]}) {
      label->setVisible(upper_lamps);
    }
    ::Canvas& lamps = Pic_CH[i]->Canvas();
    DrawPanelLamps(lamps, LampLook::Layout, station.MODEL_NO, station.Channels[i], panel);
    Frame(Pic_CH[i]->Canvas(), Pic_PV[i], panel.Pic_PV, kValueFrame);
    Frame(Pic_CH[i]->Canvas(), Pic_SV[i], panel.Pic_SV, kValueFrame);
    Frame(Pic_CH[i]->Canvas(), Pic_FV[i], panel.Pic_FV, kValueFrame);
    Frame(Pic_CH[i]->Canvas(), Pic_SUM[i], panel.Pic_SUM, kValueFrame);
    // Last, so that the outline and name lie over the lamps and frames just drawn.
    DrawAlarms(i);
  }
}

void Frm_Channel_Monitor::Timer1_Timer() {
  // A tick that arrives while a poll, or the message about its failure, is still in progress is
  // dropped instead of starting a second poll inside the first.
  if (polling_) return;
  polling_ = true;
  try {
    // The poll and the handling of its answer are split: a delay other than 0 arms Timer2 to parse
    // that much later, while 0 leaves Timer2 as it was.
    if (int delay = FamilyCheckedPoll(station); delay != 0) Timer2.SetInterval(delay);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Timer1_Timer", error));
    if (error.number == kErrEndProgram) station.platform.EndProgram();
  }
  // Reached after a reported RunTimeError too, so one failed poll does not block the following
  // ones.
  polling_ = false;
}

void Frm_Channel_Monitor::Timer2_Timer() {
  // Makes the timer a one-shot. It is stopped before the parse so that it cannot fire again while
  // a message is open; the next poll arms it anew.
  Timer2.SetInterval(0);
  try {
    const FamilyRead read = FamilyCheckedParse(station);
    if (read.report) TellReport(station, true);
    if (read.other_family) station.OfferModel(*read.other_family);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Timer2_Timer", error));
    if (error.number == kErrEndProgram) station.platform.EndProgram();
  }
  // Runs after a failed parse as well, so the panels still follow whatever the station holds.
  Data_Refresh();
}

// A refresh without a poll, requested through ArmMonitorRefresh. It stops its own timer first, so
// one request gives one refresh.
void Frm_Channel_Monitor::Timer3_Timer() {
  Timer3.SetInterval(0);
  Data_Refresh();
}

void Frm_Channel_Monitor::Data_Refresh() {
  try {
    const MonitorPanelLayout layout = LayoutMonitorPanel(kMonitorPanelWidth);
    for (int i = 0; i < kChannelCount; ++i) {
      const std::optional<Rgb> back = ApplyPanelLook(i);
      if (station.Channels[i].Present) {
        DrawPanel(i, back, layout);
      } else if (back) {
        // An absent channel gets only its back colour, with no lamps or frames. That wipes the
        // panel, so the recorded drawing is dropped too.
        Pic_CH[i]->SetBackColor(*back);
        panel_drawn_[i].reset();
      }
    }
    // A pass of its own after the panels, because setting a panel's back colour wipes any outline
    // on it.
    for (int i = 0; i < kChannelCount; ++i) DrawAlarms(i);
    // Comes after all drawing, so an error thrown here finds the panels already refreshed.
    SendSafeOnToFirstUnsafeChannel(station);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Data_Refresh", error));
  }
}

// The panel's new back colour, which wipes its drawing, is left to the caller.
std::optional<Rgb> Frm_Channel_Monitor::ApplyPanelLook(int i) {
  // The edit mode counts for one channel only: with EditMode 1 and EditChannel 2, channel 2 is
  // styled as in an SV edit while the others get 0.
  const int edit = EditChannel == i ? EditMode : 0;
  const PanelLook look = MonitorPanelLook(station.Channels[i], Totalizers.PanelSumRunning[i], edit);
  const std::array<QLineEdit*, 4> boxes{Text_PV[i], Text_SV[i], Text_FV[i], Text_SUM[i]};
  for (int b = 0; b < 4; ++b) {
    SetBackColor(boxes[b], look.boxes[b].back);
    boxes[b]->setEnabled(look.boxes[b].enabled);
    // No text means the box keeps what it shows, so a look can leave a value being typed alone.
    if (look.boxes[b].text) SetText(boxes[b], *look.boxes[b].text);
  }
  Label_LED4[i]->setEnabled(look.flow_label_enabled);
  SetForeColor(Label_SUM[i], look.sum_label);
  SetForeColor(Label_Sum_Time[i], look.sum_time_label);
  IMG_BT_PLAY[i]->setVisible(look.totalizer_visible);
  IMG_BT_STOP[i]->setVisible(look.totalizer_visible);
  IMG_BT_RESET[i]->setVisible(look.totalizer_visible);
  IMG_BT_PLAY[i]->setEnabled(look.play_enabled);
  IMG_BT_STOP[i]->setEnabled(look.stop_enabled);
  IMG_BT_RESET[i]->setEnabled(look.reset_enabled);
  // The look carries an index into the picture pair, or nothing when the picture is to stay.
  if (look.play_look) ShowPicture(IMG_BT_PLAY[i], IMG_PLAY[*look.play_look]);
  if (look.stop_look) ShowPicture(IMG_BT_STOP[i], IMG_STOP[*look.stop_look]);
  if (look.unit) Lab_Unit[i]->setText(QString::fromStdString(*look.unit));
  return look.panel_back;
}

// A present channel's panel wiped to `back` (when given), its lamps and the black frames round its
// boxes. The same drawing on a wiped panel as last time is not made again; one made over what was
// there is not kept, as its smoothed lamp edges build on the last ones.
void Frm_Channel_Monitor::DrawPanel(int i, std::optional<Rgb> back,
                                    const MonitorPanelLayout& layout) {
  const ChannelState& channel = station.Channels[i];
  std::optional<PanelDrawing> drawing;
  if (back) {
    // Holds everything that decides the result: back colour, model and the three lamp flags.
    // Anything new that DrawPanelLamps depends on must be added, or the comparison below will skip
    // a redraw that is needed.
    drawing =
        PanelDrawing{*back, station.MODEL_NO, channel.RelayOn, channel.SafeOn, channel.FlowOn};
    if (panel_drawn_[i] == drawing) return;
    Pic_CH[i]->SetBackColor(*back);
  }
  ::Canvas& panel = Pic_CH[i]->Canvas();
  const QtCanvas::Batch batch(panel);
  DrawPanelLamps(panel, LampLook::Refresh, station.MODEL_NO, channel, layout);
  const std::pair<QtPictureBox*, ControlRect> frames[] = {{Pic_PV[i], layout.Pic_PV},
                                                          {Pic_SV[i], layout.Pic_SV},
                                                          {Pic_FV[i], layout.Pic_FV},
                                                          {Pic_SUM[i], layout.Pic_SUM}};
  for (const auto& [frame, place] : frames) Frame(panel, frame, place, {0, 0, 0});
  // Without a back colour this stores an empty record, which equals no real drawing, so the next
  // wiped panel is drawn in full.
  panel_drawn_[i] = drawing;
}

void Frm_Channel_Monitor::InstallHandOver() {
  // Lets other windows stop and restart the monitor through the station, without knowing this
  // class. The captured pointer is why the destructor replaces both functions.
  station.SetMonitorTimersEnabled = [this](bool enabled) {
    if (enabled) {
      ResumeAfterOtherWindow();
    } else {
      PauseForOtherWindow();
    }
  };
  station.ArmMonitorRefresh = [this] {
    // The shortest delay: the refresh runs from the timer shortly afterwards, not inside the
    // caller. A window that is not visible arms nothing.
    if (isVisible()) Timer3.SetInterval(1);
  };
}

// Switches the timers off without touching their intervals, so resuming needs no periods and does
// not by itself restart polling that an edit stopped with interval 0.
void Frm_Channel_Monitor::PauseForOtherWindow() {
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  Timer_SUM.SetEnabled(false);
}

void Frm_Channel_Monitor::ResumeAfterOtherWindow() {
  Timer1.SetEnabled(true);
  Timer2.SetEnabled(true);
  Timer_SUM.SetEnabled(true);
}

void Frm_Channel_Monitor::BT_Click(int index) {
  if (!MonitorAcceptsClick(station)) return;
  if (index == 1) {
    // The timers stay off for as long as the OpenHistoryView call runs. When it returns, the
    // window is brought back to its normal state and laid out before they start again.
    PauseForOtherWindow();
    if (OpenHistoryView) OpenHistoryView();
    setWindowState(windowState() &
                   ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
    Form_Resize();
    ResumeAfterOtherWindow();
  } else if (index == 2) {
    // The mode decides which box is sent. It is locked first, then its text goes out for
    // EditChannel; with mode 0 nothing is sent.
    if (EditMode == 1) {
      Text_SV[EditChannel]->setReadOnly(true);
      CTRL_SV_SET(station, EditChannel, TextOf(Text_SV[EditChannel]));
    } else if (EditMode == 2) {
      Text_FV[EditChannel]->setReadOnly(true);
      CTRL_FV_SET(station, EditChannel, TextOf(Text_FV[EditChannel]));
    }
    HideSetBox();
    EditMode = 0;
    // StartEdit had set this interval to 0; without this line polling would stay stopped after the
    // value is sent.
    Timer1.SetInterval(kPollMs);
    Form_Resize();
  }
}

void Frm_Channel_Monitor::OpenChannel(int i) {
  if (!MonitorAcceptsClick(station)) return;
  // The timers stop before the view opens, so no poll competes with it for the port. When a view
  // is opened this method does not restart them; that is left to SetMonitorTimersEnabled.
  PauseForOtherWindow();
  station.MonitorActive = false;
  // ViewChannel counts from 1 while the callback takes the index from 0: for i = 2 the station
  // holds 3 and OpenChannelView receives 2.
  station.ViewChannel = static_cast<int16_t>(i + 1);
  if (OpenChannelView) {
    OpenChannelView(i);
  } else {
    // No view to hand the port to: take control back at once so polling goes on.
    ResumeAfterOtherWindow();
    station.MonitorActive = true;
  }
}

void Frm_Channel_Monitor::Label_LED1_Click(int i) {
  OpenChannel(i);
}

void Frm_Channel_Monitor::Text_PV_Click(int i) {
  OpenChannel(i);
}

void Frm_Channel_Monitor::Label_LED4_Click(int i) {
  if (!MonitorAcceptsClick(station)) return;
  // The flag belongs to the station, not to a channel, so a pending command on one channel makes
  // the "FLOW" labels of the others ignore clicks as well.
  if (station.FlowCommandPending) return;
  station.FlowCommandPending = true;
  // Keeps polls and parses out while the command is sent. Timer_SUM is left running, so the
  // totalizer times go on counting.
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  // Greys the caption while the command is under way; Form_Resize at the end makes it black again.
  SetForeColor(Label_LED4[i], kGreyCaption);
  ChannelState& channel = station.Channels[i];
  bool flow_on;
  if (channel.FlowOn) {
    CTRL_FLOW_OFF(station, static_cast<int16_t>(i));
    flow_on = false;
  } else {
    // The full scale may not be edited while flow is on, as Text_FV_Click enforces, so an edit
    // open on this channel is dropped unsent before the flow starts.
    if (i == EditChannel) EndEdit();
    CTRL_FLOW_ON(station, static_cast<int16_t>(i));
    flow_on = true;
  }
  // Recorded at once so that the layout below already shows the new state instead of waiting for
  // the next poll.
  channel.FlowOn = flow_on;
  Timer1.SetEnabled(true);
  Timer2.SetEnabled(true);
  // Drops a parse still due from a poll made before the command, whose answer could carry the old
  // flow state. The next poll then comes a full period later.
  Timer2.SetInterval(0);
  Timer1.SetInterval(kPollMs);
  Form_Resize();
}

// Ends an edit without sending it; the box goes back to showing the controller's value.
void Frm_Channel_Monitor::EndEdit() {
  // Locks both boxes whatever the mode, so calling this with no edit open does no harm. It does
  // not restart polling; its callers see to that.
  Text_SV[EditChannel]->setReadOnly(true);
  Text_FV[EditChannel]->setReadOnly(true);
  EditMode = 0;
  HideSetBox();
}

// Hiding the focused "Set" button would make Qt hand the focus on to the next box as if the
// operator had tabbed there; the window's own surface takes it first.
void Frm_Channel_Monitor::HideSetBox() {
  if (BTBOX[2]->isAncestorOf(QApplication::focusWidget())) Surface->setFocus(Qt::OtherFocusReason);
  BTBOX[2]->hide();
}

void Frm_Channel_Monitor::StartEdit(int16_t mode, int i) {
  // Stops polling and any parse still due for the length of the edit, so that no poll traffic or
  // refresh it causes disturbs the typing.
  Timer1.SetInterval(0);
  Timer2.SetInterval(0);
  // A box left open by an earlier edit goes back to read-only.
  Text_SV[EditChannel]->setReadOnly(true);
  Text_FV[EditChannel]->setReadOnly(true);
  EditMode = mode;
  // Changed only after the old channel's boxes are locked. Going from an edit on channel 0 to
  // channel 2, the lines above lock the boxes of 0 and the ones below open one of 2.
  EditChannel = static_cast<int16_t>(i);
  QLineEdit* box = mode == 1 ? Text_SV[i] : Text_FV[i];
  box->setReadOnly(false);
  const MonitorPanelLayout panel = LayoutMonitorPanel(kMonitorPanelWidth);
  // The "Set" box lies on the window's surface, not in the panel, so its place is worked out from
  // the panel's position in the window and the value box's position in the panel.
  const ControlRect place =
      SetBoxForEdit(LayoutMonitorWindow(width(), kMonitorPanelWidth).Pic_CH[i],
                    mode == 1 ? panel.Pic_SV : panel.Pic_FV);
  BTBOX[2]->setGeometry(place.left, place.top, place.width, place.height);
  BTBOX[2]->show();
  BTBOX[2]->raise();
  // Needs EditMode and EditChannel already set, since they choose the boxes' look. Form_Resize
  // then places the button in the "Set" box and draws the frame round it.
  Data_Refresh();
  Form_Resize();
}

void Frm_Channel_Monitor::Text_SV_Click(int i) {
  if (!MonitorAcceptsClick(station)) return;
  if (!station.Channels[i].Present) return;
  StartEdit(1, i);
}

void Frm_Channel_Monitor::Text_FV_Click(int i) {
  if (!MonitorAcceptsClick(station)) return;
  // An absent channel cannot be edited, and unlike the SV the full scale is also refused while the
  // flow is on.
  if (!station.Channels[i].Present || station.Channels[i].FlowOn) return;
  StartEdit(2, i);
}

void Frm_Channel_Monitor::Text_SV_KeyUp(int i) {
  // The limit is worked out from the full scale shown in the same panel, not from the station's
  // value. When no replacement comes back the box is left untouched.
  if (auto limited = LimitSetValueText(TextOf(Text_SV[i]), TextOf(Text_FV[i]))) {
    SetText(Text_SV[i], *limited);
  }
}

void Frm_Channel_Monitor::Text_FV_KeyUp(int i) {
  if (auto limited = LimitFullScaleText(TextOf(Text_FV[i]))) SetText(Text_FV[i], *limited);
}

// The index is ignored because the open edit may be on any channel: giving the focus to the PV or
// SUM box of one panel abandons an edit in another. The refresh then restores the usual look.
void Frm_Channel_Monitor::Text_PV_GotFocus(int) {
  EndEdit();
  // An edit stops polling; without this the monitor would stay frozen after the edit is left.
  if (Timer1.Interval() == 0) Timer1.SetInterval(kPollMs);
  Data_Refresh();
  Form_Resize();
}

void Frm_Channel_Monitor::Text_SUM_GotFocus(int i) {
  Text_PV_GotFocus(i);
}

void Frm_Channel_Monitor::IMG_BT_PLAY_Click(int i) {
  if (!MonitorAcceptsClick(station)) return;
  // A second press while running sends nothing. The seconds are not reset here, so starting again
  // after a stop goes on from the time shown.
  if (Totalizers.PanelSumRunning[i]) return;
  // Picture and cursor change right away rather than at the next refresh, which may be most of a
  // poll period off.
  IMG_BT_PLAY[i]->setPixmap(IMG_PLAY[1]);
  IMG_BT_PLAY[i]->setCursor(Qt::ArrowCursor);
  IMG_BT_STOP[i]->setPixmap(IMG_STOP[0]);
  IMG_BT_STOP[i]->setCursor(HandCursor());
  Totalizers.PanelSumRunning[i] = true;
  CTRL_SUM_PLAY(station, static_cast<int16_t>(i));
}

void Frm_Channel_Monitor::IMG_BT_STOP_Click(int i) {
  if (!MonitorAcceptsClick(station)) return;
  if (!Totalizers.PanelSumRunning[i]) return;
  IMG_BT_PLAY[i]->setPixmap(IMG_PLAY[0]);
  IMG_BT_PLAY[i]->setCursor(HandCursor());
  IMG_BT_STOP[i]->setPixmap(IMG_STOP[1]);
  IMG_BT_STOP[i]->setCursor(Qt::ArrowCursor);
  // Timer_SUM_Timer stops rewriting this channel's time from here on, so the label keeps the last
  // value until play or reset.
  Totalizers.PanelSumRunning[i] = false;
  CTRL_SUM_STOP(station, static_cast<int16_t>(i));
}

void Frm_Channel_Monitor::IMG_BT_RESET_Click(int i) {
  if (!MonitorAcceptsClick(station)) return;
  Totalizers.PanelSumSeconds[i] = 0;
  // Written here because Timer_SUM_Timer updates the labels of running totalizers only; a stopped
  // one would keep its old time. The running flag is untouched, so a running totalizer counts on
  // from zero.
  Label_Sum_Time[i]->setText(QString::fromStdString(FormatHMS(0)));
  CTRL_SUM_RESET(station, static_cast<int16_t>(i));
}

void Frm_Channel_Monitor::Timer_SUM_Timer() {
  // Gives false while the clock's second is unchanged: for ticks at seconds 41, 41 and 42, the
  // second one returns here and the third goes on to the labels.
  if (!CountTotalizerSecond(Totalizers, station.platform.Now().second)) return;
  for (int i = 0; i < kChannelCount; ++i) {
    if (Totalizers.PanelSumRunning[i]) {
      Label_Sum_Time[i]->setText(QString::fromStdString(FormatHMS(Totalizers.PanelSumSeconds[i])));
    }
  }
}

void Frm_Channel_Monitor::QueryUnload() {
  // Stops polls and parses first, so that none falls between the closing commands below.
  Timer1.SetEnabled(false);
  Timer2.SetEnabled(false);
  if (station.MSComm1.PortOpen()) {
    // Must come before the port is closed, as the commands go out through it. The first function
    // limits them to present channels, the second supplies the pause of kSafeOffSpacingMs.
    SendCloseSafeOffs(
        station, [this](int16_t i) { return station.Channels[i].Present; },
        [this] { station.platform.Sleep(kSafeOffSpacingMs); });
    try {
      station.MSComm1.SetPortOpen(false);
    } catch (const RunTimeError&) {
      // The program ends either way; the system frees the port with it.
    }
    station.PortWanted = false;
  }
  station.platform.EndProgram();
}

void Frm_Channel_Monitor::closeEvent(QCloseEvent* event) {
  // Closing the monitor ends the whole program: QueryUnload calls EndProgram whether or not the
  // port was open.
  event->accept();
  QueryUnload();
}

void Frm_Channel_Monitor::AlarmOutline_Click(int i) {
  // Changes only the alarm board; the outline on the panel follows when DrawAlarms next runs.
  AcknowledgeAlarms(station.Alarms, i);
}

// Drawn over the refreshed panel, so it stands until the next refresh redraws it; an ended one is
// painted over once (an absent panel is not refreshed).
void Frm_Channel_Monitor::DrawAlarms(int i) {
  const std::string name = ShownAlarmName(station.Alarms.States[i]);
  // For a name followed by two empty ones, the first call draws, the second paints over with the
  // back colour and clears alarm_shown_, and the third returns here.
  if (name.empty() && !alarm_shown_[i]) return;
  alarm_shown_[i] = !name.empty();
  // The panel no longer matches its recorded drawing, so the record is dropped. While an alarm is
  // shown, each refresh therefore redraws the panel beneath it.
  panel_drawn_[i].reset();
  ::Canvas& panel = Pic_CH[i]->Canvas();
  DrawAlarmOutline(panel, kAlarmPanel, !name.empty(), Pic_CH[i]->BackColor());
  DrawAlarmName(panel, kAlarmNameStrip, name, Pic_CH[i]->BackColor());
}
