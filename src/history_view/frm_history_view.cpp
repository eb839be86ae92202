// SPDX-License-Identifier: MIT
#include "history_view/frm_history_view.h"

#include <QApplication>
#include <QCloseEvent>
#include <QEventLoop>
#include <QFocusEvent>
#include <QFontDatabase>
#include <QMouseEvent>
#include <QRegularExpressionValidator>

#include "alarms/alarm_evaluation.h"
#include "alarms/alarm_outline.h"
#include "common/messages.h"
#include "common/number_text.h"
#include "history_view/all_channel_logging.h"
#include "history_view/history_graph.h"
#include "history_view/view_scale.h"
#include "polling/poll_cycle.h"
#include "protocol/frames.h"
#include "protocol/report_parser.h"
#include "station/followers.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/main_settings_file.h"
#include "storage/program_files.h"
#include "storage/ramps_file.h"
#include "trend/trend_drawing.h"
#include "ui_layout/monitor_layout.h"
#include "widgets/qt_control_colours.h"
#include "widgets/qt_fonts.h"
#include "widgets/qt_pictures.h"
#include "widgets/qt_placement.h"
#include "widgets/qt_window_title.h"

namespace {

// Runs the history view window: it builds the controls, lays them out, paints frames and alarms,
// and works on the Station and HistoryViewState it shares with the rest of the program. Timer_Flow
// reads the reports after the load or a Flow command, while Timer_Logging polls and arms
// Timer_Receive, which takes the sample and may send a command. Editor changes go straight into
// the station's programs. A layout pass clears the graph, so Form_Resize is followed by
// Draw_History_Graph. Message boxes and event processing can let the window close in mid-method,
// which is why closing_ is tested after them.
constexpr int kReportDelayMs = 800;
constexpr int kLoggingTickMs = 20;
constexpr int kFlowBeepHz = 800;
constexpr int kFlowBeepMs = 100;
// At most 21 waits of 100 ms, 2.1 s in all, which outlasts the two 800 ms ticks (1.6 s) that end a
// flow sequence.
constexpr int kPreambleWaits = 21;
constexpr int kPreambleWaitMs = 100;
// The check box's caption beside its tick mark.
constexpr int kCheck2TextRoom = 68;
// "OFF" inside a flow box, between the box's own margins.
constexpr int kFlowTextRoom = 19;
constexpr double kSmallestFlowText = 6;
// An alarm's outline and name stand this far from the buttons, in the gaps the layout leaves.
constexpr int kAlarmGap = 5;
constexpr Rgb kWindowBack{255, 255, 255};
constexpr Rgb kGraphBack{22, 49, 99};
constexpr Rgb kGraphFrame{0, 0, 0};
constexpr Rgb kBoxFrame{100, 100, 100};
// Also the back of a Flow button whose channel has its flow off, not just of a channel left out of
// the graph.
constexpr Rgb kUnselected{150, 150, 150};
constexpr Rgb kLoggingIdle{200, 220, 200};
constexpr Rgb kLoggingRuns{0, 255, 0};
constexpr Rgb kScaleIdle{150, 170, 150};
constexpr Rgb kScaleSelected{0, 255, 0};
constexpr Rgb kStepText{150, 50, 50};
constexpr Rgb kRowBack{255, 255, 255};
constexpr Rgb kOnBack{100, 150, 255};
constexpr Rgb kOffBack{255, 100, 100};
constexpr Rgb kOnFrame{40, 40, 150};
constexpr Rgb kOffFrame{150, 40, 40};
constexpr Rgb kSaveFrame{255, 255, 255};
constexpr Rgb kButtonBoxBack{240, 240, 240};

// A button shows its back colour flat and as given inside the frame its box draws.
QPushButton* BoxedButton(const QString& caption, QtPictureBox* box, const QFont& font) {
  auto* button = new QPushButton(caption, box);
  button->setFont(font);
  button->setFlat(true);
  button->setAutoFillBackground(true);
  button->setAutoDefault(false);
  button->setCursor(HandCursor());
  return button;
}

// The length limit holds for typing only: a longer value from the program file stays whole.
void LimitTyping(QLineEdit* box, int length) {
  // A maximum length on the box would also cut a text set by code, and the change signal would
  // then write the shortened value into the step.
  box->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QString(".{0,%1}").arg(length)), box));
}

void SetText(QLineEdit* box, const std::string& text) {
  box->setText(QString::fromStdString(text));
}

std::string TextOf(const QLineEdit* box) {
  return box->text().toStdString();
}

// The button is a child of its box, so its rectangle is relative to the box's corner and not to
// the window.
void PlaceButtonInBox(QPushButton* button, QtPictureBox* box, const ControlRect& at) {
  Place(box, at);
  Place(button, ButtonInBox(at));
}

}  // namespace

Frm_History_View::Frm_History_View(Station& station, HistoryViewState& state, QWidget& monitor,
                                   QWidget* parent)
    : QWidget(parent),
      station(station),
      state(state),
      monitor(monitor),
      Timer_Flow([this] { Timer_Flow_Timer(); }, this),
      Timer_Logging([this] { Timer_Logging_Timer(); }, this),
      Timer_Receive([this] { Timer_Receive_Timer(); }, this) {
  // The logging tick acts only when the wall-clock second changes.
  Timer_Logging.WakeOnSecondChange();
  // The order matters: the editor panel is a child of the graph box made by BuildControls, and
  // Form_Load sets texts, fonts and colours on the controls of both.
  BuildControls();
  BuildTimerSetPanel();
  Form_Load();
}

// Creates the window's controls once, as children of Surface. Apart from the logo and the two
// headings, their places come from Form_Resize, so a new control must be placed there too.
void Frm_History_View::BuildControls() {
  SetStationTitle(this, station, "History View");
  Surface = new QtPictureBox(this);
  Surface->SetBackColor(kWindowBack);
  // Taking the focus on a click lets a click on the bare window end the edit of an SV box.
  Surface->setFocusPolicy(Qt::ClickFocus);
  Surface->installEventFilter(this);

  Image1 = new QLabel(Surface);
  Image1->setPixmap(LogoPicture());
  Place(Image1, kHistoryImage1);
  Label1[0] = new QLabel("KVX-1000", Surface);
  Label1[1] = new QLabel("History View", Surface);
  for (QLabel* label : Label1) label->setFont(Tahoma(20.25));
  // The model name must end before the title starts; the title is as wide as its text.
  Place(Label1[0], kHistoryModelLabel);
  Label1[0]->setFont(FittingFont(Label1[0]->font(), "KVX-1000", kHistoryModelLabel.width));
  Label1[1]->move(kHistoryTitleLabel.left, kHistoryTitleLabel.top);
  Label1[1]->adjustSize();
  SetForeColor(Label1[1], {255, 128, 0});

  // The position of a caption is the index BT_Click switches on: 0 starts or stops logging, 1
  // closes, 2 clears the timer set.
  const char* bt_captions[3] = {"Date Logging Start", "Close", "Timer Set Clear"};
  for (int k = 0; k < 3; ++k) {
    BTBOX[k] = new QtPictureBox(Surface);
    BTBOX[k]->SetBackColor(kButtonBoxBack);
    BT[k] = BoxedButton(bt_captions[k], BTBOX[k], Tahoma(9.75, true));
    SetBackColor(BT[k], {224, 224, 224});
    connect(BT[k], &QPushButton::clicked, this, [this, k] { BT_Click(k); });
  }

  BB = new QtPictureBox(Surface);
  BB->SetBackColor(kGraphBack);
  // Form_Resize hands the graph's present place to the layout, so the box needs a size before the
  // first pass.
  BB->resize(1000, 600);
  QFont fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
  fixed.setPointSizeF(9.75);
  BB->setFont(fixed);

  Check2 = new QCheckBox("SV Line View", Surface);
  Check2->setChecked(true);
  Check2->setFont(FittingFont(Tahoma(8.25), Check2->text(), kCheck2TextRoom));
  Label2 = new QLabel(Surface);
  Label2->setFont(Tahoma(9.75, true));
  SetForeColor(Label2, {20, 40, 90});
  Label3 = new QLabel(Surface);
  Label3->setFont(Tahoma(8.25));
  SetForeColor(Label3, {255, 0, 0});
  Lab_PortStatus = new QtPortStatus(station, Surface);
  // The line is given functions rather than texts, so it can ask for the journal's present state
  // whenever it refreshes.
  Lab_JournalStatus = new QtStatusLine(
      station, [this] { return JournalStatusText(station); },
      [this] { return JournalFailureNotice(station); }, Surface);

  IMG_Clock1 = ClockPicture(0);
  IMG_Clock2 = ClockPicture(1);
  IMG_LOOP = LoopMarkPicture();
  IMG_WHITE = WhiteMarkPicture();
  for (int i = 0; i < kChannelCount; ++i) {
    BTBOX_CH[i] = new QtPictureBox(Surface);
    BT_CH[i] = BoxedButton("", BTBOX_CH[i], Tahoma(9, true));
    connect(BT_CH[i], &QPushButton::clicked, this, [this, i] { BT_CH_Click(i); });
    BTBOX_FLOW[i] = new QtPictureBox(Surface);
    BT_FLOW[i] = BoxedButton("Flow", BTBOX_FLOW[i], Tahoma(8.25, true));
    connect(BT_FLOW[i], &QPushButton::clicked, this, [this, i] { BT_FLOW_Click(i); });
    IMG_Time_Set[i] = new QLabel(Surface);
    IMG_Time_Set[i]->setCursor(HandCursor());
    // A QLabel has no clicked signal; its mouse presses reach IMG_Time_Set_Click through
    // eventFilter.
    IMG_Time_Set[i]->installEventFilter(this);
  }
  for (int k = 0; k < kScaleButtonCount; ++k) {
    BTBOX_X[k] = new QtPictureBox(Surface);
    // The caption and the click handler take the scale from the same function, so a button cannot
    // show one value and set another.
    BT_X[k] =
        BoxedButton(QString("MAX %1").arg(ViewXOfScaleButton(k)), BTBOX_X[k], Tahoma(9, true));
    connect(BT_X[k], &QPushButton::clicked, this, [this, k] { BT_X_Click(k); });
  }
}

// The panel is a child of the graph box, which places it over the curves, and it starts hidden
// until a clock picture is clicked.
void Frm_History_View::BuildTimerSetPanel() {
  Timer_Set_BG = new QtPictureBox(BB);
  Timer_Set_BG->hide();
  Lab_Setting = new QLabel(Timer_Set_BG);
  Lab_Setting->setFont(Tahoma(12, true));
  auto title = [this](const char* caption, bool bold) {
    auto* label = new QLabel(caption, Timer_Set_BG);
    label->setFont(Tahoma(8.25, bold));
    return label;
  };
  Lab_HH = title("Hour", false);
  Lab_MM = title("Min", false);
  Lab_SS = title("Sec", false);
  Lab_SV = title("SV", true);
  Lab_Flow = title("Flow", true);
  Lab_Loop = title("Loop", false);

  BT_SAVE_BOX = new QtPictureBox(Timer_Set_BG);
  BT_SAVE = BoxedButton("Save", BT_SAVE_BOX, Tahoma(8.25, true));
  connect(BT_SAVE, &QPushButton::clicked, this, [this] { BT_SAVE_Click(); });
  BT_CLOSE_BOX = new QtPictureBox(Timer_Set_BG);
  BT_CLOSE = BoxedButton("Close", BT_CLOSE_BOX, Tahoma(8.25, true));
  SetBackColor(BT_CLOSE, {224, 224, 224});
  connect(BT_CLOSE, &QPushButton::clicked, this, [this] { BT_CLOSE_Click(); });
  BT_RAMPS_BOX = new QtPictureBox(Timer_Set_BG);
  BT_RAMPS = BoxedButton(QString::fromUtf8("Ramps\u2026"), BT_RAMPS_BOX, Tahoma(7.5));
  SetBackColor(BT_RAMPS, {224, 224, 224});
  connect(BT_RAMPS, &QPushButton::clicked, this, [this] { BT_RAMPS_Click(); });

  // Makes one bordered entry: the box goes into the row array passed in and draws the frame's
  // inside, while the frameless line edit within it is returned for the caller's own array.
  auto text_box = [this](PerRow<QtPictureBox>& boxes, int r) {
    boxes[r] = new QtPictureBox(Timer_Set_BG);
    boxes[r]->SetBackColor(kRowBack);
    auto* box = new QLineEdit(boxes[r]);
    box->setFrame(false);
    box->setAlignment(Qt::AlignCenter);
    box->setTextMargins(0, 0, 0, 0);
    box->installEventFilter(this);
    return box;
  };
  for (int r = 0; r < kHistoryRows; ++r) {
    Lab_NUM[r] = new QLabel(Timer_Set_BG);
    Lab_NUM[r]->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    Lab_NUM[r]->setFont(Tahoma(8.25));
    TXT_HH[r] = text_box(BOX_HH, r);
    TXT_MM[r] = text_box(BOX_MM, r);
    TXT_SS[r] = text_box(BOX_SS, r);
    TXT_SV[r] = text_box(BOX_SV, r);
    TXT_FLOW[r] = text_box(BOX_FLOW, r);
    // textChanged is raised by setText as well as by typing, so code that fills a box also writes
    // the step. The channel being edited must therefore be set before the boxes are filled.
    connect(TXT_HH[r], &QLineEdit::textChanged, this, [this, r] { TXT_HH_Change(r); });
    connect(TXT_MM[r], &QLineEdit::textChanged, this, [this, r] { TXT_MM_Change(r); });
    connect(TXT_SS[r], &QLineEdit::textChanged, this, [this, r] { TXT_SS_Change(r); });
    connect(TXT_SV[r], &QLineEdit::textChanged, this, [this, r] { TXT_SV_Change(r); });
    connect(TXT_FLOW[r], &QLineEdit::textChanged, this, [this, r] { TXT_FLOW_Change(r); });

    BT_ON_BOX[r] = new QtPictureBox(Timer_Set_BG);
    BT_ON[r] = BoxedButton("On", BT_ON_BOX[r], Tahoma(6.75, true));
    SetBackColor(BT_ON[r], kOnBack);
    connect(BT_ON[r], &QPushButton::clicked, this, [this, r] { BT_ON_Click(r); });
    BT_OFF_BOX[r] = new QtPictureBox(Timer_Set_BG);
    BT_OFF[r] = BoxedButton("Off", BT_OFF_BOX[r], Tahoma(6.75, true));
    SetBackColor(BT_OFF[r], kOffBack);
    connect(BT_OFF[r], &QPushButton::clicked, this, [this, r] { BT_OFF_Click(r); });

    BOX_LOOP[r] = new QtPictureBox(Timer_Set_BG);
    BOX_LOOP[r]->SetBackColor(kRowBack);
    BOX_LOOP[r]->setCursor(HandCursor());
    BOX_LOOP[r]->installEventFilter(this);
    LOOP_MARK[r] = new QLabel(BOX_LOOP[r]);
    LOOP_MARK[r]->setScaledContents(true);
    // The mark covers the whole loop box; letting the mouse through leaves the click to the box
    // that eventFilter watches.
    LOOP_MARK[r]->setAttribute(Qt::WA_TransparentForMouseEvents);
  }
}

// Watches the controls that have no fitting signal of their own. It returns false in all cases, so
// the widget still handles the event itself: the key is typed and the focus moves as usual.
bool Frm_History_View::eventFilter(QObject* watched, QEvent* event) {
  const bool click = event->type() == QEvent::MouseButtonPress &&
                     static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton;
  const bool key_up = event->type() == QEvent::KeyRelease;
  // A window losing the activation (a message box, another program) takes no focus from the
  // operator's box; only a focus that moves within the window ends the edit of a value.
  const bool focus_out =
      event->type() == QEvent::FocusOut &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::ActiveWindowFocusReason &&
      static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason;
  if (!click && !key_up && !focus_out) return false;
  for (int i = 0; i < kChannelCount; ++i) {
    if (click && watched == IMG_Time_Set[i]) IMG_Time_Set_Click(i);
  }
  if (click && watched == Surface) {
    const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
    AlarmOutline_Click(at.x(), at.y());
  }
  for (int r = 0; r < kHistoryRows; ++r) {
    if (click && watched == BOX_LOOP[r]) BOX_LOOP_Click(r);
    // The release comes after the key has changed the text, so the limit is applied to the new
    // value and not to the one before it.
    if (key_up && watched == TXT_HH[r]) TXT_HH_KeyUp(r);
    if (key_up && watched == TXT_MM[r]) TXT_MM_KeyUp(r);
    if (key_up && watched == TXT_SS[r]) TXT_SS_KeyUp(r);
    if (focus_out && watched == TXT_SV[r]) TXT_SV_LostFocus(r);
  }
  return false;
}

void Frm_History_View::ShowModal() {
  setWindowModality(Qt::ApplicationModal);
  show();
  // closeEvent is what ends the loop below. A window already closed when show returns would leave
  // that loop without anyone to quit it.
  if (!isVisible()) return;
  QEventLoop loop;
  modal_loop_ = &loop;
  loop.exec();
  // The loop lives on this method's stack, so the pointer must not outlast it; closeEvent takes
  // null to mean that no loop is running.
  modal_loop_ = nullptr;
}

void Frm_History_View::Form_Load() {
  resize(kHistoryWidth, kHistoryHeight);
  SetBackColor(BT[0], kLoggingIdle);
  state.TimerSetOpen = false;
  // The programs and ramps are read before the editor can be opened, since its boxes are filled
  // from the station's copies in memory.
  LoadTimerSetFile(station);
  LoadRampsFileTold(station);
  for (int i = 0; i < kChannelCount; ++i) ShowClock(i, false);
  for (int r = 0; r < kHistoryRows; ++r) {
    for (QLineEdit* box : {TXT_HH[r], TXT_MM[r], TXT_SS[r], TXT_SV[r], TXT_FLOW[r]}) {
      box->setFont(Tahoma(8.25));
      SetForeColor(box, kStepText);
      SetBackColor(box, kRowBack);
    }
    LimitTyping(TXT_HH[r], 3);
    LimitTyping(TXT_MM[r], 2);
    LimitTyping(TXT_SS[r], 2);
    LimitTyping(TXT_SV[r], 5);
    // Set after the loop above, which gives all five boxes of the row the same plain font.
    TXT_SV[r]->setFont(Tahoma(8.25, true));
    TXT_FLOW[r]->setFont(FittingFont(Tahoma(8.25, true), "OFF", kFlowTextRoom, kSmallestFlowText));
    // The flow text changes through the On and Off buttons, which keep text, colours and step
    // together; without the focus the box also takes no keys.
    TXT_FLOW[r]->setReadOnly(true);
    TXT_FLOW[r]->setFocusPolicy(Qt::NoFocus);
  }
  ShowScaleButton(SelectScaleButton(station.VIEW_X));
  for (int i = 0; i < kChannelCount; ++i) {
    // The view starts with the channels that are present; after that the selection belongs to the
    // operator's clicks on the channel buttons.
    state.ChannelSelected[i] = station.Channels[i].Present;
  }
  Label2->clear();
  Label3->clear();
  // With the port closed, or when the request throws, Timer_Flow stays at 0, so ButtonPreamble
  // finds no sequence to wait for.
  try {
    if (station.MSComm1.PortOpen()) {
      REQUEST_ALL_DATA(station);
      Timer_Flow.SetInterval(kReportDelayMs);
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Form_Load", error));
  }
}

// The layout pass clears the graph; it is drawn again at once wherever no redraw follows, so the
// scale and the curves never vanish beside the editor or after a resize.
void Frm_History_View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  Form_Resize();
  Draw_History_Graph();
}

// Places the controls and repaints what is drawn on the window itself: frames, button colours and
// alarms. It is also the general refresh after a change of state, so it runs at an unchanged size
// too.
void Frm_History_View::Form_Resize() {
  const HistoryWindowLayout w = LayoutHistoryWindow(width(), PlaceOf(BB));
  Surface->setGeometry(0, 0, width(), height());
  Surface->lower();
  ::Canvas& window = Surface->Canvas();
  // Clearing comes before the frames and alarms, which are painted on the same canvas and would be
  // wiped by a later clear.
  window.Clear(kWindowBack);

  for (int k = 0; k < 3; ++k) PlaceButtonInBox(BT[k], BTBOX[k], w.BTBOX[k]);
  Place(BB, w.BB);
  Place(Check2, w.Check2);
  Place(Label2, w.Label2);
  Place(Label3, w.Label3);
  Place(Lab_PortStatus, w.Lab_PortStatus);
  Place(Lab_JournalStatus, w.Lab_JournalStatus);
  Frame(window, BB, w.BB, kGraphFrame);
  for (int i = 0; i < kChannelCount; ++i) {
    PlaceButtonInBox(BT_CH[i], BTBOX_CH[i], w.BTBOX_CH[i]);
    PlaceButtonInBox(BT_FLOW[i], BTBOX_FLOW[i], w.BTBOX_FLOW[i]);
    Place(IMG_Time_Set[i], w.IMG_Time_Set[i]);
    Frame(window, BTBOX_CH[i], w.BTBOX_CH[i], kBoxFrame);
    Frame(window, BTBOX_FLOW[i], w.BTBOX_FLOW[i], kBoxFrame);
  }
  for (int k = 0; k < kScaleButtonCount; ++k) {
    PlaceButtonInBox(BT_X[k], BTBOX_X[k], w.BTBOX_X[k]);
    Frame(window, BTBOX_X[k], w.BTBOX_X[k], kBoxFrame);
  }
  for (int k = 0; k < 3; ++k) {
    // isHidden tells whether the box itself was hidden. isVisible would be false for all three
    // until the window is on screen, and their frames would be left out of an early pass.
    if (!BTBOX[k]->isHidden()) Frame(window, BTBOX[k], w.BTBOX[k], kBoxFrame);
  }

  // Filled first because both ColourButtons and the editor panel take their colours from this
  // table.
  FillChannelColorTable(station);
  ColourButtons();
  DrawAlarms();
  // The flag decides whether the panel shows, so a handler sets TimerSetOpen first and leaves the
  // rest to this pass.
  if (state.TimerSetOpen) {
    LayOutTimerSetPanel();
  } else {
    HideTimerSetPanel();
  }
}

// Drawn on the window after the layout pass cleared it, in the gaps the layout leaves round the
// channel and flow boxes and below the last row.
void Frm_History_View::DrawAlarms() {
  ::Canvas& window = Surface->Canvas();
  for (int i = 0; i < kChannelCount; ++i) {
    if (!ShownAlarmName(station.Alarms.States[i]).empty()) {
      DrawAlarmOutline(window, AlarmOutlineRect(i), true, kWindowBack);
    }
  }
  const std::string summary = AlarmSummaryText(station.Alarms);
  if (summary.empty()) return;
  // QRect::bottom and right name the last pixel inside, hence the added 1: a box with top 500 and
  // height 30 has bottom 529, and the name starts at 535.
  const QRect last = BTBOX_CH[kChannelCount - 1]->geometry();
  const QRect clock = IMG_Time_Set[kChannelCount - 1]->geometry();
  DrawAlarmName(window,
                {last.left(), last.bottom() + 1 + kAlarmGap, clock.right() + 1 - last.left(),
                 kAlarmNameHeight},
                summary, kWindowBack);
}

// Shared by drawing and clicking, so the two cannot disagree. A channel box at left 700, top 100,
// height 30 and a flow box ending at pixel 819 give left 695, top 95, width 130 and height 40: a
// gap of 5 on each side.
ControlRect Frm_History_View::AlarmOutlineRect(int i) const {
  const QRect ch = BTBOX_CH[i]->geometry();
  const QRect flow = BTBOX_FLOW[i]->geometry();
  return {ch.left() - kAlarmGap, ch.top() - kAlarmGap,
          flow.right() + 1 + kAlarmGap - (ch.left() - kAlarmGap), ch.height() + 2 * kAlarmGap};
}

void Frm_History_View::AlarmOutline_Click(int x, int y) {
  for (int i = 0; i < kChannelCount; ++i) {
    // The same test as in DrawAlarms, so a channel without a drawn outline takes no
    // acknowledgement.
    if (ShownAlarmName(station.Alarms.States[i]).empty()) continue;
    const ControlRect outline = AlarmOutlineRect(i);
    // The point is passed relative to the outline's own corner.
    if (OnAlarmOutline(outline, x - outline.left, y - outline.top)) {
      AcknowledgeAlarms(station.Alarms, i);
    }
  }
}

void Frm_History_View::ColourButtons() {
  for (int i = 0; i < kChannelCount; ++i) {
    const Rgb colour = station.ChannelColorTable[i];
    SetBackColor(BT_CH[i], state.ChannelSelected[i] ? colour : kUnselected);
    BT_CH[i]->setText(QString("CH %1").arg(i + 1));
    // The flow colour follows the channel table, not the click, so a button changes once the table
    // says that the flow has switched.
    SetBackColor(BT_FLOW[i], station.Channels[i].FlowOn ? colour : kUnselected);
  }
}

// Lays the editor over the graph in the colours of the channel being edited. Frames go on the
// panel's own canvas, as the window's canvas lies beneath it.
void Frm_History_View::LayOutTimerSetPanel() {
  const TimerSetPanelLayout p = LayoutTimerSetPanel();
  const Rgb colour = station.ChannelColorTable[state.TimerSetChannel];
  Place(Timer_Set_BG, p.Timer_Set_BG);
  Timer_Set_BG->SetBackColor(LightShade(colour));
  ::Canvas& panel = Timer_Set_BG->Canvas();
  SetBackColor(BT_SAVE, colour);

  Place(Lab_Setting, p.Lab_Setting);
  Place(Lab_HH, p.Lab_HH);
  Place(Lab_MM, p.Lab_MM);
  Place(Lab_SS, p.Lab_SS);
  Place(Lab_SV, p.Lab_SV);
  Place(Lab_Flow, p.Lab_Flow);
  Place(Lab_Loop, p.Lab_Loop);
  for (int r = 0; r < kHistoryRows; ++r) {
    Place(Lab_NUM[r], p.Lab_NUM[r]);
    const std::pair<QtPictureBox*, ControlRect> boxes[] = {
        {BOX_HH[r], p.BOX_HH[r]}, {BOX_MM[r], p.BOX_MM[r]},     {BOX_SS[r], p.BOX_SS[r]},
        {BOX_SV[r], p.BOX_SV[r]}, {BOX_FLOW[r], p.BOX_FLOW[r]}, {BOX_LOOP[r], p.BOX_LOOP[r]}};
    for (const auto& [box, at] : boxes) {
      Place(box, at);
      Frame(panel, box, at, kBoxFrame);
    }
    for (QLineEdit* text : {TXT_HH[r], TXT_MM[r], TXT_SS[r], TXT_SV[r], TXT_FLOW[r]}) {
      // The text's place is worked out from its parent box as it stands now, so the boxes must
      // have been placed by the loop above.
      Place(text, TextInBox(PlaceOf(text->parentWidget())));
    }
    Place(LOOP_MARK[r], {0, 0, p.BOX_LOOP[r].width, p.BOX_LOOP[r].height});
    PlaceButtonInBox(BT_ON[r], BT_ON_BOX[r], p.BT_ON_BOX[r]);
    PlaceButtonInBox(BT_OFF[r], BT_OFF_BOX[r], p.BT_OFF_BOX[r]);
    Frame(panel, BT_ON_BOX[r], p.BT_ON_BOX[r], kOnFrame);
    Frame(panel, BT_OFF_BOX[r], p.BT_OFF_BOX[r], kOffFrame);
  }
  PlaceButtonInBox(BT_SAVE, BT_SAVE_BOX, p.BT_SAVE_BOX);
  PlaceButtonInBox(BT_CLOSE, BT_CLOSE_BOX, p.BT_CLOSE_BOX);
  Frame(panel, BT_SAVE_BOX, p.BT_SAVE_BOX, kSaveFrame);
  Frame(panel, BT_CLOSE_BOX, p.BT_CLOSE_BOX, kBoxFrame);
  PlaceButtonInBox(BT_RAMPS, BT_RAMPS_BOX, p.BT_RAMPS_BOX);
  Frame(panel, BT_RAMPS_BOX, p.BT_RAMPS_BOX, kBoxFrame);
  ShowRampMarks();
  // Shown over the graph without hiding it first: hiding would take the focus from the box the
  // operator types in.
  Timer_Set_BG->show();
  Timer_Set_BG->raise();
}

// Hiding the panel that holds the focus would make Qt hand it on as if the operator had tabbed
// away; the window's own surface takes it first, so an SV box ends its edit as on any move.
void Frm_History_View::HideTimerSetPanel() {
  if (Timer_Set_BG->isAncestorOf(QApplication::focusWidget())) {
    // eventFilter counts this reason as a move within the window, so TXT_SV_LostFocus clamps the
    // value while the panel's channel is still the current one.
    Surface->setFocus(Qt::OtherFocusReason);
  }
  Timer_Set_BG->hide();
}

void Frm_History_View::Draw_History_Graph() {
  ::Canvas& canvas = BB->Canvas();
  // Lives to the end of the method and so spans the whole drawing.
  const QtCanvas::Batch batch(canvas);
  ::Draw_History_Graph(canvas, BB->width(), BB->height(), station, state.ChannelSelected,
                       Check2->isChecked());
}

// Lets a running report sequence finish before a main button acts. The wait processes events,
// since the Timer_Flow tick that sets the interval to 0 has to run in the meantime; when the waits
// are used up, the button acts regardless.
void Frm_History_View::ButtonPreamble() {
  for (QPushButton* button : BT) {
    button->setCursor(Qt::WaitCursor);
    station.platform.DoEvents();
  }
  for (int k = 0; k < kPreambleWaits && Timer_Flow.Interval() != 0; ++k) {
    station.platform.DoEvents();
    station.platform.Sleep(kPreambleWaitMs);
  }
  for (QPushButton* button : BT) button->setCursor(HandCursor());
}

void Frm_History_View::BT_Click(int index) {
  ButtonPreamble();
  // The events processed in the preamble may have closed the window, and nothing may be started or
  // saved on it then.
  if (closing_) return;
  switch (index) {
    case 0:
      // The timer's interval is itself the mark of logging. It is read after the preamble, during
      // which another click may have started or stopped the run.
      if (Timer_Logging.Interval() == 0) {
        StartLogging();
      } else {
        StopLogging();
      }
      break;
    case 1:
      close();
      break;
    case 2:
      TimerSetClear();
      break;
    default:
      break;
  }
}

// QueryUnload settles the run while the window still stands, and the modal loop is released last,
// so ShowModal returns only after the cleanup.
void Frm_History_View::closeEvent(QCloseEvent* event) {
  QueryUnload();
  event->accept();
  Form_Unload();
  if (modal_loop_ != nullptr) modal_loop_->quit();
}

// The timers stop and a waiting Flow request goes before the operator is told anything: a message
// box's event loop would go on ticking them, and a closing window sends nothing more.
void Frm_History_View::QueryUnload() {
  closing_ = true;
  // Read before the timers are stopped, since the interval is the sole sign here that a run is
  // going.
  const bool logging = Timer_Logging.Interval() != 0;
  Timer_Logging.SetInterval(0);
  Timer_Receive.SetInterval(0);
  Timer_Flow.SetInterval(0);
  Flow.FlowRequestPending = false;
  if (logging) StopLoggingRun(station);
  // The samples must be kept before the buffer is emptied by the next call.
  KeepUnsavedRunOnClose(station);
  ResetLoggingBuffer(station);
  station.SetMonitorTimersEnabled(false);
  station.MonitorActive = true;
  // Only the minimized bit is removed, so a maximized monitor comes back maximized.
  monitor.setWindowState(monitor.windowState() & ~Qt::WindowMinimized);
}

void Frm_History_View::Form_Unload() {
  ResetLoggingBuffer(station);
}

void Frm_History_View::BT_CH_Click(int i) {
  // Changes what is shown and what the next logging start will schedule; the schedule of a run
  // already going is not rebuilt here.
  state.ChannelSelected[i] = !state.ChannelSelected[i];
  Form_Resize();
  Draw_History_Graph();
}

void Frm_History_View::ShowScaleButton(int k) {
  for (int b = 0; b < kScaleButtonCount; ++b) {
    SetBackColor(BT_X[b], b == k ? kScaleSelected : kScaleIdle);
  }
}

// The scale is written to the settings file at once, and as it affects the graph alone no layout
// pass is needed.
void Frm_History_View::BT_X_Click(int k) {
  ShowScaleButton(k);
  station.VIEW_X = ViewXOfScaleButton(k);
  SaveMainSettingFile(station);
  Draw_History_Graph();
}

// All the Flow buttons change together because one request at a time is served, whichever channel
// it is for.
void Frm_History_View::SetFlowPointers(const QCursor& cursor) {
  for (QPushButton* button : BT_FLOW) button->setCursor(cursor);
}

void Frm_History_View::BT_FLOW_Click(int i) {
  const bool logging = Timer_Logging.Interval() != 0;
  const FlowClick click =
      BeginFlowRequest(Flow, station.Channels, static_cast<int16_t>(i), logging);
  if (click == FlowClick::Beep) {
    station.platform.Beep(kFlowBeepHz, kFlowBeepMs);
    return;
  }
  SetFlowPointers(Qt::WaitCursor);
  // The wait pointer stays until a receive tick reports the request as served, which may take
  // several ticks while the port does not take it.
  if (click == FlowClick::NextReceive) return;
  ServeFlowRequestNow();
}

void Frm_History_View::ServeFlowRequestNow() {
  // On success the pointers keep waiting until the second Timer_Flow tick. On failure no tick will
  // follow, so they are given back here.
  if (SendFlowRequestNow(station, Flow, [this] { return closing_; })) {
    Timer_Flow.SetInterval(kReportDelayMs);
  } else {
    SetFlowPointers(HandCursor());
  }
}

// Serves both the load's report and a Flow command's. The first tick leaves the timer running, so
// a report not complete after 800 ms gets a second reading at about 1600 ms.
void Frm_History_View::Timer_Flow_Timer() {
  if (FlowTimerTick(Flow)) {
    Timer_Flow.SetInterval(0);
    SetFlowPointers(HandCursor());
  }
  if (ParseAllChannelReport(station)) TellReport(station, true);
  Form_Resize();
  Draw_History_Graph();
}

// ---- All-channel logging ----

void Frm_History_View::StartLogging() {
  // From here on the nonzero interval tells the other handlers that logging runs: Flow clicks wait
  // for the receive tick and the editor does not open.
  Timer_Logging.SetInterval(kLoggingTickMs);
  SetBackColor(BT[0], kLoggingRuns);
  BT[0]->setText("Data Logging Stop");
  // Told once the schedule is built: the logging ticks that run under the box send its steps.
  TellOfRecovery(station, StartAllChannelLogging(station, state));
}

// A receive tick still armed would put a sample into the buffer just emptied; it is cancelled. The
// Flow click it was to serve came a moment ago and was asked for: it is served now, as outside
// logging, rather than left to a later start.
void Frm_History_View::StopLogging() {
  Timer_Logging.SetInterval(0);
  Timer_Receive.SetInterval(0);
  StopLoggingRun(station);
  SetBackColor(BT[0], kLoggingIdle);
  BT[0]->setText("Data Logging Start");
  if (Flow.FlowRequestPending) {
    // Serving the request processes window events, so the window may close meanwhile. QueryUnload
    // has then dealt with the samples and emptied the buffer, and saving again would be wrong.
    ServeFlowRequestNow();
    if (closing_) return;
  }
  station.platform.ShowMessage(SaveAllChannelLog(station));
  ResetLoggingBuffer(station);
  Label2->clear();
}

void Frm_History_View::Timer_Logging_Timer() {
  // A poll or a message box may run an event loop that fires this timer again; the nested tick
  // leaves without polling.
  if (logging_tick_busy_) return;
  logging_tick_busy_ = true;
  try {
    // The poll says whether a report is to be awaited, and the sample is taken 800 ms later. The
    // closing test keeps a window closed during the poll from arming the timer that QueryUnload
    // just stopped.
    if (LoggingPoll(station, LastPollSecond, LoggingRequests::AllChannel) && !closing_) {
      Timer_Receive.SetInterval(kReportDelayMs);
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Timer_Logging_Timer", error));
    // The program ends after the message, so the operator can read why.
    if (error.number == kErrEndProgram) station.platform.EndProgram();
  }
  // Also reached after a caught RunTimeError, so one failed poll does not block the following
  // ticks.
  logging_tick_busy_ = false;
}

void Frm_History_View::Timer_Receive_Timer() {
  // Makes the timer fire once for each request. It is stopped before the work, so a message box
  // shown below cannot let it tick again.
  Timer_Receive.SetInterval(0);
  try {
    const AllChannelTickResult tick =
        AllChannelReceiveTick(station, state.Schedule, Flow, [this] { return closing_; });
    // A closed window has already emptied its buffer and stopped its timers, so the tick leaves
    // labels, layout and monitor refresh alone.
    if (closing_) return;
    Label2->setText(QString::fromStdString(tick.status));
    if (tick.flow_served) SetFlowPointers(HandCursor());
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Timer_Receive_Timer", error));
  }
  // Runs after an error as well, so the view shows whatever part of the report and sample was
  // taken.
  Form_Resize();
  Draw_History_Graph();
  station.ArmMonitorRefresh();
}

// ---- The timer-set editor ----

SequenceStep& Frm_History_View::Step(int r) {
  return station.Programs[state.TimerSetChannel][r];
}

void Frm_History_View::ShowClock(int i, bool editing) {
  IMG_Time_Set[i]->setPixmap(editing ? IMG_Clock2 : IMG_Clock1);
}

void Frm_History_View::ShowFlowText(int r, const std::string& text) {
  // Setting the text raises TXT_FLOW_Change, so showing a flow text also stores it in the step.
  SetText(TXT_FLOW[r], text);
  const TextColours colours = FlowTextColours(text);
  SetForeColor(TXT_FLOW[r], colours.fore);
  SetBackColor(TXT_FLOW[r], colours.back);
  BOX_FLOW[r]->SetBackColor(colours.back);
}

void Frm_History_View::ShowLoopMarks() {
  for (int r = 0; r < kHistoryRows; ++r) {
    LOOP_MARK[r]->setPixmap(Step(r).LO ? IMG_LOOP : IMG_WHITE);
  }
}

void Frm_History_View::IMG_Time_Set_Click(int i) {
  // The editor opens only while logging is stopped.
  if (Timer_Logging.Interval() != 0) return;
  // Hidden while TimerSetChannel still names the old channel: a focused SV box ends its edit now,
  // and its value is clamped to that channel's full scale and stored in its step.
  HideTimerSetPanel();
  // Must come before the boxes are filled, because each change is written to the step of this
  // channel.
  state.TimerSetChannel = static_cast<int16_t>(i);
  Lab_Setting->setText(QString::fromStdString(TimerSetTitle(state.TimerSetChannel)));
  state.TimerSetOpen = true;
  for (int c = 0; c < kChannelCount; ++c) ShowClock(c, c == i);
  for (int r = 0; r < kHistoryRows; ++r) {
    // Each text raises its box's change, which writes the same value back into the step.
    const StepTexts texts = TextsOfStep(Step(r));
    SetText(TXT_HH[r], texts.HH);
    SetText(TXT_MM[r], texts.MM);
    SetText(TXT_SS[r], texts.SS);
    SetText(TXT_SV[r], texts.SV);
    ShowFlowText(r, texts.FL);
  }
  ShowLoopMarks();
  Timer_Set_BG->show();
  Form_Resize();
  Draw_History_Graph();
}

void Frm_History_View::StepChanged(StepField field, int r, const QLineEdit* box) {
  SetStepField(Step(r), field, TextOf(box));
}

void Frm_History_View::TXT_HH_Change(int r) {
  StepChanged(StepField::HH, r, TXT_HH[r]);
}

void Frm_History_View::TXT_MM_Change(int r) {
  StepChanged(StepField::MM, r, TXT_MM[r]);
}

void Frm_History_View::TXT_SS_Change(int r) {
  StepChanged(StepField::SS, r, TXT_SS[r]);
}

void Frm_History_View::TXT_SV_Change(int r) {
  StepChanged(StepField::SV, r, TXT_SV[r]);
}

void Frm_History_View::TXT_FLOW_Change(int r) {
  // The step holds the flow as text, so it is stored as shown, without SetStepField.
  Step(r).FL = TextOf(TXT_FLOW[r]);
}

void Frm_History_View::LimitTime(QLineEdit* box, int limit) {
  const std::string text = LimitedTimeText(TextOf(box), limit);
  // Setting the text moves the cursor to the end, so an unchanged value is left alone and the
  // operator can go on typing in the middle.
  if (text != TextOf(box)) SetText(box, text);
}

// The limit hangs on the key and not on the text change, so values filled in from the program are
// shown as they are stored.
void Frm_History_View::TXT_HH_KeyUp(int r) {
  LimitTime(TXT_HH[r], kHourLimit);
}

void Frm_History_View::TXT_MM_KeyUp(int r) {
  LimitTime(TXT_MM[r], kMinuteLimit);
}

// Seconds share the limit of the minutes.
void Frm_History_View::TXT_SS_KeyUp(int r) {
  LimitTime(TXT_SS[r], kMinuteLimit);
}

// Clamped when the edit ends and not at each key, so that a number can pass through any value
// while it is being typed.
void Frm_History_View::TXT_SV_LostFocus(int r) {
  const double full_scale = station.Channels[state.TimerSetChannel].FullScale;
  const std::string text = ClampedSetValueText(TextOf(TXT_SV[r]), full_scale);
  if (text != TextOf(TXT_SV[r])) SetText(TXT_SV[r], text);
}

void Frm_History_View::BT_ON_Click(int r) {
  ShowFlowText(r, FlowTextAfterOn(TextOf(TXT_FLOW[r])));
}

void Frm_History_View::BT_OFF_Click(int r) {
  const std::string flow = FlowTextAfterOff(TextOf(TXT_FLOW[r]));
  ShowFlowText(r, flow);
  // Switching a step's flow off also sets its SV to 0. It goes through the text box, whose change
  // signal carries the 0 into the step.
  if (flow == "OFF") SetText(TXT_SV[r], "0");
}

void Frm_History_View::BOX_LOOP_Click(int r) {
  ToggleLoopMark(station.Programs[state.TimerSetChannel], r);
  // The toggle is given the channel's whole program, so the marks of all rows are drawn anew and
  // not just the one clicked.
  ShowLoopMarks();
}

void Frm_History_View::BT_SAVE_Click() {
  // Hiding first moves the focus out of an SV box, so the clamped value is in the step before the
  // file is written.
  HideTimerSetPanel();
  SaveTimerSetFile(station);
  SaveRampsFileTold(station);
  state.TimerSetOpen = false;
  ShowClock(state.TimerSetChannel, false);
  Form_Resize();
  Draw_History_Graph();
}

// Saves nothing to the files, but does not undo either: the edits were stored in the station's
// program as they were typed.
void Frm_History_View::BT_CLOSE_Click() {
  state.TimerSetOpen = false;
  HideTimerSetPanel();
  Form_Resize();
  Draw_History_Graph();
}

void Frm_History_View::TimerSetClear() {
  // Comes before the clearing, as a focused SV box may write its clamped value into the step on
  // losing the focus.
  HideTimerSetPanel();
  // Acts on the channel last chosen in the editor, whether or not the panel is open now.
  ClearChannelProgram(station.Programs[state.TimerSetChannel]);
  station.Ramps[state.TimerSetChannel] = {};
  SaveTimerSetFile(station);
  SaveRampsFileTold(station);
  state.TimerSetOpen = false;
  for (int i = 0; i < kChannelCount; ++i) ShowClock(i, false);
  Form_Resize();
  Draw_History_Graph();
}

void Frm_History_View::BT_RAMPS_Click() {
  // Copied and captured by value, so the ramps go back to the channel the dialog was opened for.
  const int16_t channel = state.TimerSetChannel;
  Ramps_Dialog =
      new QtRampsDialog(this, TimerSetTitle(channel) + " Ramps", station.Programs[channel],
                        station.Ramps[channel], [this, channel](const ChannelRamps& ramps) {
                          station.Ramps[channel] = ramps;
                          ShowRampMarks();
                        });
  Ramps_Dialog->setAttribute(Qt::WA_DeleteOnClose);
  // open returns at once; the ramps arrive later through the callback, in memory only until Save
  // writes their file.
  Ramps_Dialog->open();
}

// Hands each row's ramp to its number label, so it must run again after the channel, the panel or
// the ramps change.
void Frm_History_View::ShowRampMarks() {
  const ChannelRamps& ramps = station.Ramps[state.TimerSetChannel];
  for (int r = 0; r < kHistoryRows; ++r) ShowRowNumber(Lab_NUM[r], r, ramps[r]);
}
