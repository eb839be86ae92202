// SPDX-License-Identifier: MIT
// The Single Channel View's controls: built once at each opening, and placed and framed at each
// pass of its layout.
#include "channel_view/frm_channel_view.h"

#include <QFontMetrics>
#include <QRegularExpressionValidator>

#include "channel_view/control_panel.h"
#include "channel_view/logging_table.h"
#include "station/station.h"
#include "storage/logging_journal.h"
#include "ui_layout/monitor_layout.h"
#include "widgets/qt_control_colours.h"
#include "widgets/qt_pictures.h"
#include "widgets/qt_placement.h"

namespace {

namespace design = channel_view_design;

// Back colours of the surfaces. kWindowBack and kTitleBack are used twice, when the boxes are
// built and again when Form_Resize clears their canvases, so both uses must keep naming the same
// constant or the colour would change at the first layout pass.
constexpr Rgb kWindowBack{170, 180, 190};
constexpr Rgb kTitleBack{60, 80, 110};
constexpr Rgb kPanelBack{210, 210, 210};
constexpr Rgb kSubPanelBack{200, 200, 200};
constexpr Rgb kListBack{235, 235, 235};
constexpr Rgb kGraphBack{39, 69, 101};
constexpr Rgb kEntryBack{255, 255, 255};
constexpr Rgb kStatusBack{70, 70, 70};
constexpr Rgb kStatusFore{255, 255, 255};
// Used for a button's box and for the button's own face, so the two read as one surface inside the
// outline. The ">> Set" buttons replace only the face with kSetButtonBack; their boxes keep this
// colour.
constexpr Rgb kButtonBack{224, 224, 224};
constexpr Rgb kSetButtonBack{140, 190, 240};
constexpr Rgb kRowBack{255, 255, 255};

// Outline colours of the layout pass.
constexpr Rgb kDarkOutline{100, 100, 100};
constexpr Rgb kRowButtonOutline{250, 250, 250};
constexpr Rgb kWhiteOutline{255, 255, 255};
// Equal to kPanelBack, the back of PicBG_Timer on which it is drawn, so in endless mode the
// outline of the repeat box melts into the panel. A change to one of the two colours needs the
// same change to the other.
constexpr Rgb kRepeatModeOutline{210, 210, 210};
constexpr Rgb kPanelOutline{120, 120, 120};
constexpr Rgb kStatusOutline{180, 180, 180};
constexpr Rgb kSubPanelOutline{190, 190, 190};
constexpr Rgb kEntryOutline{150, 150, 150};
constexpr Rgb kBlackOutline{0, 0, 0};

// PrepareRows gives kHoursFore to the hours, minutes and seconds boxes alike, and kSetValueFore to
// the SV and Flow boxes.
constexpr Rgb kHoursFore{150, 50, 50};
constexpr Rgb kSetValueFore{20, 100, 80};

// Lengths count typed characters of whatever kind, since LimitTyping does not ask for digits.
// Three for the hours lets 999 be typed; two for the repeat count lets 99 be typed.
constexpr int kHoursLength = 3;
constexpr int kMinutesLength = 2;
constexpr int kSecondsLength = 2;
constexpr int kSetValueLength = 5;
constexpr int kRepeatLength = 2;

// Index k picks the title and its design rectangles together, so a title moved here must have its
// place moved in the design arrays too, as must the code that fills Text_Status[k].
const char* const kStatusTitles[] = {"Flow PV",       "Flow SV", "Full Scale",
                                     "Flow (On/Off)", "Unit",    "SUM"};
const char* const kSettingCaptions[] = {"Flow Setting (SV)", "Full Scale Setting", "Unit Setting"};
const char* const kColumnCaptions[] = {"Hour", "Min", "Sec", "SV", "Flow"};
// The position in this list is the index BT_BB_Click receives, from 0 for "<<" to 3 for ">>".
const char* const kPagingCaptions[] = {"<<", "<", ">", ">>"};

// The size is set with setPointSizeF because callers pass fractions such as 9.75 and 14.25, which
// the integer setter would lose.
QFont Tahoma(double points, bool bold = false) {
  QFont font("Tahoma");
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The sequence rows' boxes are only 25 pixels wide; where Tahoma is missing a condensed face keeps
// "OFF" whole.
QFont RowFont() {
  // Takes the 9 point size from Tahoma() and then replaces the family with a list, which Qt tries
  // in order.
  QFont font = Tahoma(9);
  font.setFamilies({"Tahoma", "DejaVu Sans Condensed", "Nimbus Sans Narrow"});
  return font;
}

// The graph's labels are padded with blanks to line up on the right, which needs a fixed pitch.
QFont GraphFont() {
  QFont font;
  // The same face is listed under its Korean and its English name, since a system may register
  // either. The style hint and the fixed pitch below steer Qt's choice when none of the listed
  // families is installed.
  font.setFamilies({QString::fromUtf8("굴림체"), "GulimChe", "DejaVu Sans Mono", "Liberation Mono",
                    "monospace"});
  font.setStyleHint(QFont::Monospace);
  font.setFixedPitch(true);
  font.setPointSizeF(9.75);
  return font;
}

// The maximum length holds for typing only; what the program writes into the box stays whole.
void LimitTyping(QLineEdit* box, int length) {
  // With length 2 the pattern becomes ".{0,2}", so a third typed character is refused. A validator
  // is used because setMaxLength would also cut text passed to setText. The box is the validator's
  // parent and deletes it.
  box->setValidator(
      new QRegularExpressionValidator(QRegularExpression(QString(".{0,%1}").arg(length)), box));
}

// Vertical centring is added to whatever alignment the caller passes, so callers give only the
// horizontal part. The 9 point font is a default that some callers replace afterwards.
QLabel* NewLabel(QWidget* parent, const QString& caption, Qt::Alignment align = Qt::AlignLeft) {
  auto* label = new QLabel(caption, parent);
  label->setFont(Tahoma(9));
  label->setAlignment(align | Qt::AlignVCenter);
  return label;
}

// The parent passed in owns the box, as Qt parents do, so the raw pointers kept in the window need
// no delete. The box has no useful geometry until the caller places it.
QtPictureBox* NewBox(QWidget* parent, Rgb back) {
  auto* box = new QtPictureBox(parent);
  box->SetBackColor(back);
  return box;
}

// A text box that fills its frame.
QLineEdit* NewEntry(QtPictureBox* frame) {
  // Qt's own frame is switched off because the outline is drawn on the canvas around the picture
  // box; both together would show a double border.
  auto* box = new QLineEdit(frame);
  box->setFrame(false);
  box->setFont(Tahoma(9));
  return box;
}

}  // namespace

// Makes the button a child of its box, so that hiding the box hides the button as well. The button
// is not placed here: Form_Resize sizes it from the box's place in each layout pass.
QPushButton* Frm_Channel_View::ButtonIn(QtPictureBox* box, const QString& caption) {
  auto* button = new QPushButton(caption, box);
  button->setFont(Tahoma(9));
  button->setCursor(ChannelViewCursor());
  button->setAutoDefault(false);
  // Flat, the button shows its back colour as given inside the outline its box draws.
  button->setFlat(true);
  // Only a starting colour; a caller may override it after the call, as BuildControlPanel does for
  // BT_SET.
  SetBackColor(button, kButtonBack);
  return button;
}

// Creates BG first, because the builders called below hang their controls on it. It has to run
// before the first Form_Resize, which uses the control pointers without checking them.
void Frm_Channel_View::BuildControls() {
  BG = NewBox(this, kWindowBack);
  BuildTitleArea();
  Image1 = new QLabel(BG);
  Image1->setPixmap(ChannelViewPicture());
  Lab_PortStatus = new QtPortStatus(station, BG);
  // The status line is given functions instead of finished texts, so each call works from the
  // station's state at that moment. They capture this, and the line is a descendant of this
  // window.
  Lab_JournalStatus = new QtStatusLine(
      station, [this] { return JournalStatusText(station); },
      [this] { return JournalFailureNotice(station); }, BG);
  const char* bottom[] = {"Close", "Save Data", "Monitor Down"};
  for (int k = 0; k < 3; ++k) {
    BTBOX[k] = NewBox(BG, kButtonBack);
    BT[k] = ButtonIn(BTBOX[k], bottom[k]);
    // k is captured by value because the loop variable is gone by the time of a click. Run counts
    // nested handlers: if a second one starts while the first waits in a message box, running_
    // goes 1, 2, 1, 0, and a close in between deletes the window only at 0.
    connect(BT[k], &QPushButton::clicked, this, [this, k] { Run([this, k] { BT_Click(k); }); });
  }
  // The order matches shown_tab_: 0 is the table, 1 the time sequence.
  const char* tabs[] = {"Logging Data", "Time Sequence"};
  for (int k = 0; k < 2; ++k) {
    Tab_BTBOX[k] = NewBox(BG, kButtonBack);
    BT_Tab[k] = ButtonIn(Tab_BTBOX[k], tabs[k]);
    connect(BT_Tab[k], &QPushButton::clicked, this,
            [this, k] { Run([this, k] { BT_Tab_Click(k); }); });
  }
  BuildControlPanel();
  BuildGraph();
  BuildTimeSequence();
  BuildTable();
}

void Frm_Channel_View::BuildTitleArea() {
  PicBG_Title = NewBox(BG, kTitleBack);
  Lab_Title = new QLabel(PicBG_Title);
  Lab_Title->setFont(Tahoma(14.25, true));
  SetForeColor(Lab_Title, {255, 255, 255});
  Lab_StartTime = NewLabel(PicBG_Title, "");
  Lab_LoggingTime = NewLabel(PicBG_Title, "");
  for (QLabel* label : {Lab_StartTime, Lab_LoggingTime}) {
    // StartTimeWidth measures with this label's font, so changing the size here also changes the
    // width handed to the layout.
    label->setFont(Tahoma(9.75));
    SetForeColor(label, {220, 230, 240});
  }
  // Index 0 starts logging and index 1 resets the data; BT_LOGGING_Click tells them apart by this
  // index alone.
  const char* captions[] = {"Data Logging Start", "Reset Logging Data"};
  for (int k = 0; k < 2; ++k) {
    LOGGING_BTBOX[k] = NewBox(PicBG_Title, kButtonBack);
    BT_LOGGING[k] = ButtonIn(LOGGING_BTBOX[k], captions[k]);
    connect(BT_LOGGING[k], &QPushButton::clicked, this,
            [this, k] { Run([this, k] { BT_LOGGING_Click(k); }); });
  }
}

// The three sub-panels move with the window and get their places in Form_Resize. What lies inside
// them has fixed design places relative to its sub-panel, so it is placed once here, except for
// the button faces, which the layout pass fits into their boxes.
void Frm_Channel_View::BuildControlPanel() {
  Pic_Panel = NewBox(BG, kPanelBack);
  Lab_Panel = NewLabel(BG, "Control Panel");
  Pic_Status = NewBox(Pic_Panel, kSubPanelBack);
  // Sends the panel's events, mouse presses among them, through the window's eventFilter first,
  // since no click signal is connected for it.
  Pic_Status->installEventFilter(this);
  Pic_Setting = NewBox(Pic_Panel, kSubPanelBack);
  Pic_Sum = NewBox(Pic_Panel, kSubPanelBack);
  Lab_Status = NewLabel(Pic_Panel, "Receive Status");
  Lab_Setting = NewLabel(Pic_Panel, "Setting");
  Lab_Sum = NewLabel(Pic_Panel, "Total Flow Sum Check Function");

  for (int k = 0; k < 6; ++k) {
    Lab_Title_Status[k] = NewLabel(Pic_Status, kStatusTitles[k]);
    Place(Lab_Title_Status[k], design::Lab_Title_Status[k]);
    Pic_Text_Status[k] = NewBox(Pic_Status, kStatusBack);
    Place(Pic_Text_Status[k], design::Pic_Text_Status[k]);
    Text_Status[k] = NewEntry(Pic_Text_Status[k]);
    Text_Status[k]->setReadOnly(true);
    Text_Status[k]->setAlignment(Qt::AlignCenter);
    Text_Status[k]->setFont(Tahoma(9.75, true));
    SetBackColor(Text_Status[k], kStatusBack);
    SetForeColor(Text_Status[k], kStatusFore);
    // The entry's place is derived from the same design rectangle as its frame, so moving the
    // frame in the design moves both.
    Place(Text_Status[k], BoxInFrame(design::Pic_Text_Status[k]));
  }

  // Three captions and three ">> Set" buttons, for flow, full scale and unit in that order, which
  // is also the index passed to BT_SET_Click. Only the first two have a text box; the third takes
  // its value from the Combo below.
  for (int k = 0; k < 3; ++k) {
    Lab_Setting_Entry[k] = NewLabel(Pic_Setting, kSettingCaptions[k]);
    Place(Lab_Setting_Entry[k], design::Lab_Setting[k]);
    SET_BTBOX[k] = NewBox(Pic_Setting, kButtonBack);
    Place(SET_BTBOX[k], design::SET_BTBOX[k]);
    BT_SET[k] = ButtonIn(SET_BTBOX[k], ">> Set");
    SetBackColor(BT_SET[k], kSetButtonBack);
    connect(BT_SET[k], &QPushButton::clicked, this,
            [this, k] { Run([this, k] { BT_SET_Click(k); }); });
  }
  for (int k = 0; k < 2; ++k) {
    Pic_Text_Setting[k] = NewBox(Pic_Setting, kEntryBack);
    Place(Pic_Text_Setting[k], design::Pic_Text_Setting[k]);
    Text_Setting[k] = NewEntry(Pic_Text_Setting[k]);
    Text_Setting[k]->setAlignment(Qt::AlignCenter);
    Place(Text_Setting[k], BoxInFrame(design::Pic_Text_Setting[k]));
  }
  ONOFF_BTBOX = NewBox(Pic_Setting, kButtonBack);
  Place(ONOFF_BTBOX, design::ONOFF_BTBOX);
  BT_ONOFF = ButtonIn(ONOFF_BTBOX, "ON");
  BT_ONOFF->setFont(Tahoma(9, true));
  connect(BT_ONOFF, &QPushButton::clicked, this, [this] { Run([this] { BT_ONOFF_Click(); }); });
  BG_COMBO = NewBox(Pic_Setting, kEntryBack);
  Place(BG_COMBO, design::BG_COMBO);
  Combo = new QComboBox(BG_COMBO);
  Combo->setFont(Tahoma(9));
  // The item order fixes the combo's indexes: 0 for sccm, 1 for slpm, 2 for per. Code that works
  // with the index depends on it, so new units belong at the end.
  Combo->addItems({"sccm", "slpm", "per"});
  Combo->setCursor(ChannelViewCursor());
  Combo->installEventFilter(this);
  Place(Combo, BoxInFrame(design::BG_COMBO));

  Lab_Sum_Check = NewLabel(Pic_Sum, "Total Flow Check");
  Place(Lab_Sum_Check, design::Lab_Sum_Check);
  for (int k = 0; k < 2; ++k) {
    Pic_Text_Sum[k] = NewBox(Pic_Sum, kEntryBack);
    Place(Pic_Text_Sum[k], design::Pic_Text_Sum[k]);
    Text_Sum[k] = NewEntry(Pic_Text_Sum[k]);
    Text_Sum[k]->setAlignment(Qt::AlignCenter);
    Place(Text_Sum[k], BoxInFrame(design::Pic_Text_Sum[k]));
  }
  // Box 0 is where the operator types; box 1 only displays, starting at a zero time, and the
  // program still writes to it with setText.
  Text_Sum[1]->setReadOnly(true);
  Text_Sum[1]->setText("0:00:00");
  // QLineEdit has no signal for gaining the focus, so focus changes have to be picked up through
  // the event filter.
  Text_Sum[0]->installEventFilter(this);
  Check1 = new QCheckBox("Auto Stop", Pic_Sum);
  Check1->setFont(Tahoma(9));
  Check1->setCursor(ChannelViewCursor());
  // toggled fires on a change of state by the program as well as by a click, so a setChecked that
  // alters the box also runs SumTickNow.
  connect(Check1, &QCheckBox::toggled, this, [this] { Run([this] { SumTickNow(); }); });
  Place(Check1, design::Check1);
  Lab_Sum_Control = NewLabel(Pic_Sum, "Flow Sum Control");
  Place(Lab_Sum_Control, design::Lab_Sum_Control);
  IMG_PLAY = {PlayPicture(0), PlayPicture(1)};
  IMG_STOP = {StopPicture(0), StopPicture(1)};
  // A QLabel has no clicked signal, so these three act as buttons through the event filter
  // installed below. Only RESET gets a fixed picture here; PLAY and STOP each have two looks and
  // stay without one until a look is chosen.
  IMG_BT_PLAY = new QLabel(Pic_Sum);
  IMG_BT_STOP = new QLabel(Pic_Sum);
  IMG_BT_RESET = new QLabel(Pic_Sum);
  IMG_BT_RESET->setPixmap(ResetPicture());
  Place(IMG_BT_PLAY, design::IMG_BT_PLAY);
  Place(IMG_BT_STOP, design::IMG_BT_STOP);
  Place(IMG_BT_RESET, design::IMG_BT_RESET);
  for (QLabel* image : {IMG_BT_PLAY, IMG_BT_STOP, IMG_BT_RESET}) {
    image->setCursor(ChannelViewCursor());
    image->installEventFilter(this);
  }
}

void Frm_Channel_View::BuildGraph() {
  BB = NewBox(BG, kGraphBack);
  BB->setFont(GraphFont());
  Lab_Graph = NewLabel(BG, "Graph");
  Check2 = new QCheckBox("SV Line View", BG);
  Check2->setFont(Tahoma(9));
  // The window is built afresh at each opening, so the SV line starts switched on every time,
  // whatever was chosen before.
  Check2->setChecked(true);
  for (int k = 0; k < 4; ++k) {
    BTBOX_BB[k] = NewBox(BG, kButtonBack);
    BT_BB[k] = ButtonIn(BTBOX_BB[k], kPagingCaptions[k]);
    connect(BT_BB[k], &QPushButton::clicked, this,
            [this, k] { Run([this, k] { BT_BB_Click(k); }); });
  }
}

// The controls at the top of the panel have fixed design places and are placed here. The row boxes
// are only created; PlaceRows positions them, because their places come from the layout.
void Frm_Channel_View::BuildTimeSequence() {
  Lab_Time = NewLabel(BG, "Time Sequence");
  PicBG_Timer = NewBox(BG, kPanelBack);
  BTBOX_SAVE = NewBox(PicBG_Timer, kButtonBack);
  BT_SAVE = ButtonIn(BTBOX_SAVE, "Save");
  BTBOX_CLEAR = NewBox(PicBG_Timer, kButtonBack);
  BT_CLEAR = ButtonIn(BTBOX_CLEAR, "Clear");
  BTBOX_REPEAT = NewBox(PicBG_Timer, kButtonBack);
  BT_REPEAT = ButtonIn(BTBOX_REPEAT, "Count");
  connect(BT_SAVE, &QPushButton::clicked, this, [this] { Run([this] { BT_SAVE_Click(); }); });
  connect(BT_CLEAR, &QPushButton::clicked, this, [this] { Run([this] { BT_CLEAR_Click(); }); });
  connect(BT_REPEAT, &QPushButton::clicked, this, [this] { Run([this] { BT_REPEAT_Click(); }); });
  BOX_REPEAT = NewBox(PicBG_Timer, kEntryBack);
  TXT_REPEAT = NewEntry(BOX_REPEAT);
  TXT_REPEAT->setAlignment(Qt::AlignCenter);
  LimitTyping(TXT_REPEAT, kRepeatLength);
  // textEdited fires for the operator's typing but not for setText, so text the program shows is
  // not written back into Sequence. The handler only stores a string and cannot wait in a message
  // box, so it does without Run.
  connect(TXT_REPEAT, &QLineEdit::textEdited, this,
          [this](const QString& text) { Sequence.repeat = text.toStdString(); });
  BTBOX_RAMPS = NewBox(PicBG_Timer, kButtonBack);
  BT_RAMPS = ButtonIn(BTBOX_RAMPS, QString::fromUtf8("Ramps\u2026"));
  connect(BT_RAMPS, &QPushButton::clicked, this, [this] { Run([this] { BT_RAMPS_Click(); }); });
  Place(BTBOX_SAVE, design::BTBOX_SAVE);
  Place(BTBOX_CLEAR, design::BTBOX_CLEAR);
  Place(BTBOX_REPEAT, design::BTBOX_REPEAT);
  Place(BTBOX_RAMPS, design::BTBOX_RAMPS);
  Place(BOX_REPEAT, design::BOX_REPEAT);
  Place(TXT_REPEAT, BoxInFrame(design::BOX_REPEAT));

  const ControlRect columns[] = {design::BOX_HH, design::BOX_MM, design::BOX_SS, design::BOX_SV,
                                 design::BOX_FLOW};
  for (int k = 0; k < 5; ++k) {
    Lab_Column[k] = NewLabel(PicBG_Timer, kColumnCaptions[k], Qt::AlignHCenter);
    // The heading reaches 4 pixels past its column's box on both sides, leaving room for the words
    // while keeping the centre. A box 25 wide at left 40 has its centre at 52.5; its heading runs
    // from 36 with width 33, again centred on 52.5.
    Lab_Column[k]->setGeometry(columns[k].left - 4, design::kColumnTitleTop, columns[k].width + 8,
                               16);
  }
  for (int i = 0; i < kStepCount; ++i) {
    Lab_NUM[i] = NewLabel(PicBG_Timer, "", Qt::AlignRight);
    // Holds the addresses of the member pointers, not their values, so that the loop below can
    // store the new controls in row i of each array.
    const std::array<std::pair<QtPictureBox**, QLineEdit**>, 5> boxes{
        {{&BOX_HH[i], &TXT_HH[i]},
         {&BOX_MM[i], &TXT_MM[i]},
         {&BOX_SS[i], &TXT_SS[i]},
         {&BOX_SV[i], &TXT_SV[i]},
         {&BOX_FLOW[i], &TXT_FLOW[i]}}};
    for (const auto& [frame, box] : boxes) {
      *frame = NewBox(PicBG_Timer, kRowBack);
      *box = NewEntry(*frame);
      (*box)->setAlignment(Qt::AlignCenter);
    }
    BT_ON_BOX[i] = NewBox(PicBG_Timer, kButtonBack);
    BT_ON[i] = ButtonIn(BT_ON_BOX[i], "On");
    BT_OFF_BOX[i] = NewBox(PicBG_Timer, kButtonBack);
    BT_OFF[i] = ButtonIn(BT_OFF_BOX[i], "Off");
    connect(BT_ON[i], &QPushButton::clicked, this,
            [this, i] { Run([this, i] { BT_ON_Click(i); }); });
    connect(BT_OFF[i], &QPushButton::clicked, this,
            [this, i] { Run([this, i] { BT_OFF_Click(i); }); });
    const std::pair<QLineEdit*, TimeBox> times[] = {
        {TXT_HH[i], TimeBox::Hours}, {TXT_MM[i], TimeBox::Minutes}, {TXT_SS[i], TimeBox::Seconds}};
    // The init-capture "which = which" is needed because C++17 does not let a lambda capture a
    // structured binding by its plain name. The three time boxes share one handler, which learns
    // from this value which box was edited.
    for (const auto& [box, which] : times) {
      connect(box, &QLineEdit::textEdited, this,
              [this, i, which = which] { Run([this, i, which] { TXT_Time_Change(i, which); }); });
    }
    // Typing goes straight into the row's stored text, unchecked at this point. The filter
    // installed next lets the window see the box lose the focus.
    connect(TXT_SV[i], &QLineEdit::textEdited, this,
            [this, i](const QString& text) { Sequence.rows[i].SV = text.toStdString(); });
    TXT_SV[i]->installEventFilter(this);
  }
}

void Frm_Channel_View::BuildTable() {
  Lab_Data = NewLabel(BG, "Logging Data");
  PicBG_Data = NewBox(BG, kListBack);
  // One row more than the samples, because row 0 holds the headings: 30 samples make 31 rows. The
  // four columns follow the order of TableColumn.
  Data_Table = new QtTextTable(kLogTableRows + 1, 4, kListBack, PicBG_Data);
  const char* headings[] = {"No.", "Time", "SV", "PV"};
  // Written once only. PlaceTable blanks texts from row 1 on, so the headings survive each layout
  // pass.
  for (int k = 0; k < 4; ++k) Data_Table->SetText(0, k, headings[k]);
}

// Load: the window's controls set for the channel the monitor chose.

void Frm_Channel_View::PrepareRows() {
  // One length per box in the order of the array below; 0 means no limit, which leaves the Flow
  // box without a validator.
  const std::array<int, 5> lengths{kHoursLength, kMinutesLength, kSecondsLength, kSetValueLength,
                                   0};
  for (int i = 0; i < kStepCount; ++i) {
    const std::array<QLineEdit*, 5> boxes{TXT_HH[i], TXT_MM[i], TXT_SS[i], TXT_SV[i], TXT_FLOW[i]};
    for (int k = 0; k < 5; ++k) {
      boxes[k]->setFont(RowFont());
      if (lengths[k] > 0) LimitTyping(boxes[k], lengths[k]);
      // Boxes 0 to 2 are the time, 3 and 4 the SV and Flow.
      SetForeColor(boxes[k], k < 3 ? kHoursFore : kSetValueFore);
    }
    TXT_FLOW[i]->clear();
  }
}

void Frm_Channel_View::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // Each size change runs the full layout pass, which also blanks the samples and the graph, so
  // these have to be drawn again afterwards.
  Form_Resize();
}

// Measures the text as it stands now and adds 4 pixels of slack: a text 150 pixels wide gives 154,
// an empty one 4. The place is computed only in Form_Resize, so a longer text needs another pass
// to get its room.
int Frm_Channel_View::StartTimeWidth() const {
  return QFontMetrics(Lab_StartTime->font()).horizontalAdvance(Lab_StartTime->text()) + 4;
}

// The layout pass: places everything for the client size, chooses the mode, draws the outlines,
// numbers the rows and empties the table and the graph.
void Frm_Channel_View::Form_Resize() {
  const ChannelViewLayout l = LayoutChannelView(width(), height(), StartTimeWidth());
  Place(BG, l.BG);
  // Outlines are drawn on the canvas of the surface that holds a control, so the old ones must be
  // wiped here; otherwise they would remain at the places the controls have just left.
  BG->Canvas().Clear(kWindowBack);
  Place(PicBG_Title, l.PicBG_Title);
  PicBG_Title->Canvas().Clear(kTitleBack);

  // The tab buttons exist for narrow mode, where the table and the sequence take turns; in wide
  // mode both show side by side under their own labels. This comes before DrawFrames, which skips
  // the outline of a hidden tab button.
  for (QWidget* tab : Tab_BTBOX) tab->setVisible(!l.wide);
  Lab_Data->setVisible(l.wide);
  Lab_Time->setVisible(l.wide);
  if (l.wide) {
    PicBG_Data->show();
    PicBG_Timer->show();
  } else {
    ShowTab();
  }

  Place(Lab_Title, l.Lab_Title);
  Place(Lab_StartTime, l.Lab_StartTime);
  Place(Lab_LoggingTime, l.Lab_LoggingTime);
  Place(Image1, l.Image1);
  Place(Lab_PortStatus, l.Lab_PortStatus);
  Place(Lab_JournalStatus, l.Lab_JournalStatus);
  for (int k = 0; k < 2; ++k) Place(LOGGING_BTBOX[k], l.LOGGING_BTBOX[k]);
  for (int k = 0; k < 3; ++k) Place(BTBOX[k], l.BTBOX[k]);
  for (int k = 0; k < 2; ++k) Place(Tab_BTBOX[k], l.Tab_BTBOX[k]);
  Place(PicBG_Data, l.PicBG_Data);
  Place(Lab_Data, l.Lab_Data);
  Place(PicBG_Timer, l.PicBG_Timer);
  Place(Lab_Time, l.Lab_Time);
  Place(Pic_Panel, l.Pic_Panel);
  Place(Lab_Panel, l.Lab_Panel);
  Place(Pic_Status, l.Pic_Status);
  Place(Pic_Setting, l.Pic_Setting);
  Place(Pic_Sum, l.Pic_Sum);
  Place(Lab_Status, l.Lab_Status);
  Place(Lab_Setting, l.Lab_Setting);
  Place(Lab_Sum, l.Lab_Sum);
  Place(BB, l.BB);
  Place(Lab_Graph, l.Lab_Graph);
  Place(Check2, l.Check2);
  for (int k = 0; k < 4; ++k) Place(BTBOX_BB[k], l.BTBOX_BB[k]);
  PlaceRows(l);
  PlaceTable(l);

  // Every button fills its box so that only its face shows.
  const auto fill = [](QtPictureBox* box, QPushButton* button) {
    // Reads the box's present place, so the boxes must have been placed before this is called for
    // them.
    Place(button, ButtonInBox(PlaceOf(box)));
  };
  for (int k = 0; k < 2; ++k) fill(LOGGING_BTBOX[k], BT_LOGGING[k]);
  for (int k = 0; k < 3; ++k) {
    // isHidden tells whether this box itself was hidden. isVisible would also be false while the
    // window has not been shown yet, and the buttons would then miss their placing.
    if (!BTBOX[k]->isHidden()) fill(BTBOX[k], BT[k]);
  }
  for (int k = 0; k < 2; ++k) fill(Tab_BTBOX[k], BT_Tab[k]);
  for (int k = 0; k < 4; ++k) fill(BTBOX_BB[k], BT_BB[k]);
  for (int k = 0; k < 3; ++k) fill(SET_BTBOX[k], BT_SET[k]);
  fill(ONOFF_BTBOX, BT_ONOFF);
  fill(BTBOX_SAVE, BT_SAVE);
  fill(BTBOX_CLEAR, BT_CLEAR);
  fill(BTBOX_REPEAT, BT_REPEAT);
  fill(BTBOX_RAMPS, BT_RAMPS);
  for (int i = 0; i < kStepCount; ++i) {
    fill(BT_ON_BOX[i], BT_ON[i]);
    fill(BT_OFF_BOX[i], BT_OFF[i]);
  }

  ShowRepeatMode();
  // Comes last because it draws round the controls at their new places and depends on which of
  // them are hidden.
  DrawFrames(l);
}

void Frm_Channel_View::PlaceRows(const ChannelViewLayout& l) {
  for (int i = 0; i < kStepCount; ++i) {
    const SequenceRowLayout& row = l.rows[i];
    Place(Lab_NUM[i], row.Lab_NUM);
    // Writes the row's number, so a change in a step's ramp also shows after a layout pass.
    ShowRampMark(i);
    // Pairs each frame and text box with its place from this row's layout, so one loop can place
    // all five. The On and Off boxes follow separately, since Form_Resize fits their buttons
    // later.
    const std::array<std::tuple<QtPictureBox*, QLineEdit*, ControlRect>, 5> boxes{
        {{BOX_HH[i], TXT_HH[i], row.BOX_HH},
         {BOX_MM[i], TXT_MM[i], row.BOX_MM},
         {BOX_SS[i], TXT_SS[i], row.BOX_SS},
         {BOX_SV[i], TXT_SV[i], row.BOX_SV},
         {BOX_FLOW[i], TXT_FLOW[i], row.BOX_FLOW}}};
    for (const auto& [frame, box, place] : boxes) {
      Place(frame, place);
      Place(box, RowBoxInFrame(place));
    }
    Place(BT_ON_BOX[i], row.BT_ON_BOX);
    Place(BT_OFF_BOX[i], row.BT_OFF_BOX);
  }
}

void Frm_Channel_View::PlaceTable(const ChannelViewLayout& l) {
  // The bound is inclusive because row 0 is the headings: with 30 sample rows, i runs from 0 to
  // 30.
  for (int i = 0; i <= kLogTableRows; ++i) {
    const TableRowLayout& row = l.table[i];
    // The headings in bold and centred, the samples on the right, as their labels were.
    const QFont font = Tahoma(9, i == 0);
    // The conditional binds more loosely than "|", so the vertical centring belongs to the sample
    // rows only; AlignCenter already includes it for the headings.
    const Qt::Alignment align = i == 0 ? Qt::AlignCenter : Qt::AlignRight | Qt::AlignVCenter;
    const ControlRect places[] = {row.Lab_Data_No, row.Lab_Data_Time, row.Lab_Data_SV,
                                  row.Lab_Data_PV};
    for (int k = 0; k < 4; ++k) {
      Data_Table->SetCell(i, k, places[k], font, align);
      // Samples are blanked but headings kept, since BuildTable wrote those only once.
      if (i > 0) Data_Table->SetText(i, k, "");
    }
  }
}

// The outlines round panels, boxes and buttons. Each outline clears what was drawn on the control
// it surrounds, so containers come before what they hold; the graph is left empty.
void Frm_Channel_View::DrawFrames(const ChannelViewLayout& l) {
  Canvas& bg = BG->Canvas();
  for (int k = 0; k < 3; ++k) {
    // A hidden button gets no outline, which would otherwise stand on the background round
    // nothing.
    if (!BTBOX[k]->isHidden()) Frame(bg, BTBOX[k], l.BTBOX[k], kDarkOutline);
  }
  for (int k = 0; k < 2; ++k) {
    if (!Tab_BTBOX[k]->isHidden()) Frame(bg, Tab_BTBOX[k], l.Tab_BTBOX[k], kDarkOutline);
  }
  Frame(bg, PicBG_Data, l.PicBG_Data, kDarkOutline);
  Frame(bg, PicBG_Timer, l.PicBG_Timer, kDarkOutline);
  Frame(bg, Pic_Panel, l.Pic_Panel, kPanelOutline);
  Frame(bg, BB, l.BB, kBlackOutline);
  graph_drawn_.reset();  // the frame emptied the graph
  for (int k = 0; k < 4; ++k) Frame(bg, BTBOX_BB[k], l.BTBOX_BB[k], kWhiteOutline);
  // These two boxes are children of the title area, so their outlines go on its canvas and not on
  // the window's.
  for (int k = 0; k < 2; ++k) {
    Frame(PicBG_Title->Canvas(), LOGGING_BTBOX[k], l.LOGGING_BTBOX[k], kWhiteOutline);
  }

  // Pic_Panel was framed above, which cleared its canvas; only now can the outlines of its
  // sub-panels be drawn on it. The same holds one level down for the boxes inside each sub-panel.
  Canvas& panel = Pic_Panel->Canvas();
  Frame(panel, Pic_Status, l.Pic_Status, kStatusOutline);
  Frame(panel, Pic_Setting, l.Pic_Setting, kSubPanelOutline);
  Frame(panel, Pic_Sum, l.Pic_Sum, kSubPanelOutline);
  for (int k = 0; k < 6; ++k) {
    Frame(Pic_Status->Canvas(), Pic_Text_Status[k], design::Pic_Text_Status[k], kBlackOutline);
  }
  Canvas& setting = Pic_Setting->Canvas();
  for (int k = 0; k < 2; ++k) {
    Frame(setting, Pic_Text_Setting[k], design::Pic_Text_Setting[k], kEntryOutline);
  }
  Frame(setting, BG_COMBO, design::BG_COMBO, kEntryOutline);
  Frame(setting, ONOFF_BTBOX, design::ONOFF_BTBOX, kDarkOutline);
  for (int k = 0; k < 3; ++k) Frame(setting, SET_BTBOX[k], design::SET_BTBOX[k], kWhiteOutline);
  for (int k = 0; k < 2; ++k) {
    Frame(Pic_Sum->Canvas(), Pic_Text_Sum[k], design::Pic_Text_Sum[k], kEntryOutline);
  }

  Canvas& timer = PicBG_Timer->Canvas();
  Frame(timer, BTBOX_SAVE, design::BTBOX_SAVE, kWhiteOutline);
  Frame(timer, BTBOX_CLEAR, design::BTBOX_CLEAR, kWhiteOutline);
  Frame(timer, BTBOX_REPEAT, design::BTBOX_REPEAT, kWhiteOutline);
  Frame(timer, BTBOX_RAMPS, design::BTBOX_RAMPS, kWhiteOutline);
  // Kept as a method of its own because its colour depends on the repeat mode, so it can be
  // redrawn without the other frames.
  DrawRepeatFrame();
  for (int i = 0; i < kStepCount; ++i) {
    const SequenceRowLayout& row = l.rows[i];
    Frame(timer, BOX_HH[i], row.BOX_HH, kDarkOutline);
    Frame(timer, BOX_MM[i], row.BOX_MM, kDarkOutline);
    Frame(timer, BOX_SS[i], row.BOX_SS, kDarkOutline);
    Frame(timer, BOX_SV[i], row.BOX_SV, kDarkOutline);
    Frame(timer, BOX_FLOW[i], row.BOX_FLOW, kDarkOutline);
    Frame(timer, BT_ON_BOX[i], row.BT_ON_BOX, kRowButtonOutline);
    Frame(timer, BT_OFF_BOX[i], row.BT_OFF_BOX, kRowButtonOutline);
  }
  // Has to follow the framing of Pic_Status, which wipes that panel; an alarm outline drawn
  // earlier would be lost with each layout pass.
  DrawAlarms();
}

// The repeat control's look follows the stored mode: 1 repeats endlessly, anything else counts.
void Frm_Channel_View::DrawRepeatFrame() {
  Frame(PicBG_Timer->Canvas(), BOX_REPEAT, design::BOX_REPEAT,
        station.REPEATMO == 1 ? kRepeatModeOutline : kWhiteOutline);
}
