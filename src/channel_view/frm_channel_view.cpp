// SPDX-License-Identifier: MIT
#include "channel_view/frm_channel_view.h"

#include <QCloseEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QScreen>
#include <tuple>

#include "alarms/alarm_evaluation.h"
#include "alarms/alarm_outline.h"
#include "channel_view/channel_graph.h"
#include "channel_view/control_panel.h"
#include "channel_view/logging_table.h"
#include "channel_view/totalizer_check.h"
#include "common/messages.h"
#include "common/number_text.h"
#include "polling/poll_cycle.h"
#include "station/station.h"
#include "storage/data_logging_file.h"
#include "storage/logging_journal.h"
#include "storage/logging_store.h"
#include "storage/main_settings_file.h"
#include "storage/program_files.h"
#include "storage/ramps_file.h"
#include "trend/trend_drawing.h"
#include "values/value_formats.h"
#include "widgets/qt_canvas.h"
#include "widgets/qt_control_colours.h"
#include "widgets/qt_control_content.h"
#include "widgets/qt_pictures.h"
#include "widgets/qt_placement.h"
#include "widgets/qt_window_title.h"

namespace {

constexpr int kLoggingTickMs = 20;
constexpr int kReceiveDelayMs = 500;
constexpr int kSumTickMs = 50;
constexpr Rgb kOnButtonBack{120, 200, 170};
constexpr Rgb kOffButtonBack{250, 150, 150};

// Qt moves the focus by itself when a window is left and entered again; only focus the operator
// moves counts as entering or leaving a box.
bool OperatorMovedFocus(const QEvent* event) {
  const Qt::FocusReason reason = static_cast<const QFocusEvent*>(event)->reason();
  return reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason;
}

QString Q(const std::string& text) {
  return QString::fromStdString(text);
}

// Every tick rewrites the status boxes and the table; a text that stays costs no repaint.
template <typename Control>
void Show(Control* control, const std::string& text) {
  ShowText(control, Q(text));
}

std::string S(const QString& text) {
  return text.toStdString();
}

}  // namespace

Frm_Channel_View::Frm_Channel_View(Station& station, ChannelViewState& state, QWidget& monitor)
    : station(station),
      state(state),
      monitor(monitor),
      Timer_Logging([this] { Run([this] { Timer_Logging_Timer(); }); }, this),
      Timer_Receive([this] { Run([this] { Timer_Receive_Timer(); }); }, this),
      Timer_SUM([this] { Run([this] { Timer_SUM_Timer(); }); }, this) {
  SetStationTitle(this, station, "Single Channel View");
  setMinimumSize(kChannelViewMinWidth, kChannelViewMinHeight);
  BuildControls();
  Form_Load();
}

void Frm_Channel_View::Form_Load() {
  BG->move(0, 0);
  resize(kChannelViewMinWidth, kChannelViewMinHeight);
  if (QScreen* screen = QGuiApplication::primaryScreen()) {
    move(screen->availableGeometry().center() - rect().center());
  }
  FillChannelColorTable(station);
  setWindowIcon(monitor.windowIcon());
  Lab_Title->setText(QString("Channel %1").arg(station.ViewChannel));
  station.Logging.StartStamp = StartStampText(station.platform.Now());
  Lab_StartTime->setText(Q(StartTimeText(station.Logging.StartStamp)));
  const FlowSelectorLook selector = FlowSelectorAtLoad();
  BT_ONOFF->setText(Q(selector.caption));
  SetBackColor(BT_ONOFF, selector.back);
  PrepareRows();
  LoadTimerSetSingleFile(station);
  LoadRampsFileTold(station);
  state.Ramp = {};
  Sequence_Refresh();
  Data_Refresh();
  Text_Setting[0]->setText(Text_Status[kStatusSV]->text());
  Text_Setting[1]->setText(Text_Status[kStatusFullScale]->text());
  try {
    Text_Sum[0]->setText(Q(FormatExponent(CheckValue(station))));
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Form_Load", error));
  }
  Text_Sum[1]->setText(Q(FormatHMS(state.SumSeconds)));
  ShowSumPictures(false);
  Timer_SUM.SetInterval(kSumTickMs);
  // What the tick looks at changes only with the wall-clock second, a receive tick (the total) or a
  // click (the run, "Auto Stop"); it sleeps to the next second and runs at once after the others.
  Timer_SUM.WakeOnSecondChange();
  Timer_Logging.SetInterval(0);
  // Only the change of the wall-clock second makes a poll; the ticks in between find nothing to do.
  Timer_Logging.WakeOnSecondChange();
  Logging_State(0);
  // Before the first stop with more than 30 samples there is nothing to page through.
  for (QPushButton* button : BT_BB) SetButtonLook(button, false, PagingLookAfterReset().back);
  // A unit code the list has no entry for shows no entry rather than a wrong one.
  const int channel = station.ViewChannel - 1;
  const int unit =
      channel >= 0 && channel < kChannelCount ? station.Channels[channel].UnitCode : -1;
  Combo->setCurrentIndex(unit >= 0 && unit < Combo->count() ? unit : -1);
  Sequence.repeat = std::to_string(station.REPEATNO);
  TXT_REPEAT->setText(Q(Sequence.repeat));
}

void Frm_Channel_View::Sequence_Refresh() {
  try {
    ::Sequence_Refresh(station, state, Sequence);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Sequence_Refresh", error));
  }
  for (int i = 0; i < kStepCount; ++i) {
    TXT_FLOW[i]->setReadOnly(true);
    SetBackColor(BT_ON[i], kOnButtonBack);
    SetBackColor(BT_OFF[i], kOffButtonBack);
  }
  ShowSequence();
}

void Frm_Channel_View::RearmSequence() {
  try {
    ::RearmSequence(station, state, Sequence);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Sequence_Refresh", error));
  }
  ShowSequence();
}

void Frm_Channel_View::RunnerStep() {
  try {
    RunSequenceSecond(station, state, Sequence);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Timer_Receive_Timer", error));
  }
  ShowSequence();
}

bool Frm_Channel_View::SequenceWaiting() {
  return ::SequenceWaiting(Sequence) || state.Ramp.active;
}

void Frm_Channel_View::ShowSequence() {
  for (int i = 0; i < kStepCount; ++i) {
    ShowRow(i);
    ShowRampMark(i);
  }
  Show(TXT_REPEAT, Sequence.repeat);
}

// A row's texts as the core holds them, its state by the colour of its four boxes and frames.
void Frm_Channel_View::ShowRow(int i) {
  const SequenceRow& row = Sequence.rows[i];
  const Rgb back = RowBack(row.state);
  const std::array<std::tuple<QLineEdit*, QtPictureBox*, const std::string*>, 4> boxes{
      {{TXT_HH[i], BOX_HH[i], &row.HH},
       {TXT_MM[i], BOX_MM[i], &row.MM},
       {TXT_SS[i], BOX_SS[i], &row.SS},
       {TXT_SV[i], BOX_SV[i], &row.SV}}};
  for (const auto& [box, frame, text] : boxes) {
    Show(box, *text);
    SetBackColor(box, back);
    if (frame->BackColor() != back) frame->SetBackColor(back);
    box->setEnabled(row.enabled);
  }
  Show(TXT_FLOW[i], row.FLOW);
  const FlowLook flow = FlowBoxLook(row.FLOW);
  SetBackColor(TXT_FLOW[i], flow.back);
  SetForeColor(TXT_FLOW[i], flow.fore);
}

void Frm_Channel_View::ShowRampMark(int i) {
  const int k = station.ViewChannel - 1;
  const int32_t seconds = k >= 0 && k < kChannelCount ? station.Ramps[k][i] : 0;
  ShowRowNumber(Lab_NUM[i], i, seconds);
}

void Frm_Channel_View::ShowRepeatMode() {
  const bool repeat = station.REPEATMO == 1;
  BT_REPEAT->setText(repeat ? "Repeat" : "Count");
  BOX_REPEAT->setVisible(!repeat);
}

void Frm_Channel_View::ShowTab() {
  PicBG_Data->setVisible(shown_tab_ == 0);
  PicBG_Timer->setVisible(shown_tab_ == 1);
}

void Frm_Channel_View::Data_Refresh() {
  try {
    const StatusLook look = ChannelStatus(station);
    for (int k = 0; k < 6; ++k) Show(Text_Status[k], look.texts[k]);
    SetBackColor(Text_Status[kStatusFlow], look.flow_back);
    SetForeColor(Text_Status[kStatusFlow], look.flow_fore);
    if (Pic_Text_Status[kStatusFlow]->BackColor() != look.flow_back) {
      Pic_Text_Status[kStatusFlow]->SetBackColor(look.flow_back);
    }
    DrawAlarms();
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ShortTrapMessage("Data_Refresh", error));
  }
}

// Also drawn by the layout pass, which traps no errors: a channel outside 1 to 8 (which the refresh
// reports) shows nothing.
void Frm_Channel_View::DrawAlarms() {
  const int channel = station.ViewChannel - 1;
  if (channel < 0 || channel >= kChannelCount) return;
  const AlarmBoard& alarms = station.Alarms;
  if (!ChannelWatched(alarms.Rules[channel], alarms.States[channel])) return;
  const std::string name = ShownAlarmName(alarms.States[channel]);
  const QRect status = Pic_Status->geometry();
  DrawAlarmOutline(Pic_Status->Canvas(), {0, 0, status.width(), status.height()}, !name.empty(),
                   Pic_Status->BackColor());
  // The name stands in the title band above the status panel, right of its title's text.
  constexpr int kNameInset = 150;
  const ControlRect strip{status.left() + kNameInset, status.top() - kAlarmNameHeight - 3,
                          status.width() - kNameInset, kAlarmNameHeight};
  DrawAlarmName(Pic_Panel->Canvas(), strip, name, Pic_Panel->BackColor());
}

void Frm_Channel_View::AlarmOutline_Click(int x, int y) {
  const int channel = station.ViewChannel - 1;
  if (channel < 0 || channel >= kChannelCount) return;
  if (OnAlarmOutline({0, 0, Pic_Status->width(), Pic_Status->height()}, x, y)) {
    AcknowledgeAlarms(station.Alarms, channel);
  }
}

void Frm_Channel_View::Draw_Graph(int32_t last) {
  try {
    ::Canvas& canvas = BB->Canvas();
    const ChannelGraphInputs inputs =
        GraphInputs(station, BB->width(), BB->height(), last, Check2->isChecked());
    // Drawn every second: a graph that only took one more sample is drawn again only in the
    // columns that sample can change, and all of it through one painter.
    std::optional<GraphColumns> columns;
    if (graph_drawn_) columns = ColumnsChangedByOneSample(*graph_drawn_, inputs);
    graph_drawn_.reset();
    const QtCanvas::Batch batch(
        canvas, columns ? QRect(columns->first, 0, columns->last - columns->first + 1, BB->height())
                        : QRect());
    DrawChannelGraph(canvas, station, BB->width(), BB->height(), last, Check2->isChecked());
    graph_drawn_ = inputs;
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Draw_Graph", error));
  }
}

void Frm_Channel_View::Draw_Table(int32_t n) {
  try {
    const int16_t channel = ViewedChannel(station);
    const std::vector<TableRow> rows =
        TableRows(station.Logging, channel, station.Channels[channel].Scale, n);
    for (const TableRow& row : rows) {
      Data_Table->SetText(row.row, kDataNo, Q(row.no));
      Data_Table->SetText(row.row, kDataTime, Q(row.time));
      if (row.sv) Data_Table->SetText(row.row, kDataSV, Q(*row.sv));
      if (row.pv) Data_Table->SetText(row.row, kDataPV, Q(*row.pv));
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Draw_Table", error));
  }
}

void Frm_Channel_View::SetButtonLook(QPushButton* button, bool enabled, Rgb back) {
  button->setEnabled(enabled);
  SetBackColor(button, back);
}

void Frm_Channel_View::Logging_State(int16_t logging) {
  const std::optional<LoggingLook> look = LoggingStateLook(logging, station.Logging.SampleCount);
  if (!look) return;
  BT_LOGGING[0]->setText(Q(look->switch_caption));
  SetBackColor(BT_LOGGING[0], look->switch_back);
  for (QPushButton* button : {BT_LOGGING[1], BT_SAVE, BT_CLEAR, BT[1]}) {
    SetButtonLook(button, look->others.enabled, look->others.back);
  }
  SetButtonLook(BT[2], true, look->monitor_back);
  if (look->paging) {
    for (QPushButton* button : BT_BB)
      SetButtonLook(button, look->paging->enabled, look->paging->back);
  }
}

// The poll tick, every 20 ms while logging: at most one poll per wall-clock second.
void Frm_Channel_View::Timer_Logging_Timer() {
  if (polling_) return;
  polling_ = true;
  try {
    const bool asked = LoggingPoll(station, state.LastPollSecond, LoggingRequests::OfFamily);
    if (asked && !closing_) Timer_Receive.SetInterval(kReceiveDelayMs);
    // The ticks sleep until the next change of the second. A second left without a poll (the port
    // is closed, or it began while the KVX-200 requests went out) gets the next tick at once. A
    // close that came while the requests went out has stopped them for good.
    if (!closing_ && state.LastPollSecond != station.platform.Now().second) {
      Timer_Logging.SetInterval(kLoggingTickMs);
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ShortTrapMessage("Timer_Logging_Timer", error));
    if (error.number == kErrEndProgram) station.platform.EndProgram();
  }
  polling_ = false;
}

void Frm_Channel_View::Timer_Receive_Timer() {
  Timer_Receive.SetInterval(0);
  ReceiveTick(station, state, *this);
  SumTickNow();
}

// The totalizer tick at once, as long as its timer runs.
void Frm_Channel_View::SumTickNow() {
  if (Timer_SUM.Running()) Timer_SUM_Timer();
}

void Frm_Channel_View::ShowLoggingTime(const std::string& text) {
  Lab_LoggingTime->setText(Q(text));
}

SettingEntries Frm_Channel_View::Entries() {
  return {S(Text_Setting[0]->text()), S(BT_ONOFF->text()), S(Text_Setting[1]->text()),
          static_cast<int16_t>(Combo->currentIndex())};
}

void Frm_Channel_View::SettingSent(SettingRequest request) {
  if (request == SettingRequest::SetValue) Text_Setting[0]->setReadOnly(false);
  if (request == SettingRequest::FullScale) Text_Setting[1]->setReadOnly(false);
  if (request == SettingRequest::Unit) combo_locked_ = false;
  GiveBackSetButtons();
}

void Frm_Channel_View::GiveBackSetButtons() {
  for (QPushButton* button : BT_SET) {
    button->setCursor(ChannelViewCursor());
    button->setEnabled(true);
  }
}

// A ">> Set" records its request for the next receive tick; the three buttons wait with it.
void Frm_Channel_View::BT_SET_Click(int index) {
  for (QPushButton* button : BT_SET) {
    button->setCursor(Qt::WaitCursor);
    button->setEnabled(false);
  }
  station.platform.DoEvents();
  // The window closed meanwhile: its requests were dropped, and one recorded now would go out at
  // the next opening's first tick.
  if (closing_) return;
  try {
    if (index == 0) {
      if (auto within = SetValueWithinFullScale(S(Text_Setting[0]->text()),
                                                S(Text_Status[kStatusFullScale]->text()))) {
        Text_Setting[0]->setText(Q(*within));
      }
      Text_Setting[0]->setReadOnly(true);
      state.SvSetPending = true;
    } else if (index == 1) {
      if (station.Channels[ViewedChannel(station)].FlowOn) {
        station.platform.ShowMessage("Please Turn Off Flow-Status");
        GiveBackSetButtons();
        return;
      }
      Text_Setting[1]->setReadOnly(true);
      state.FsSetPending = true;
    } else if (index == 2) {
      // No entry chosen: there is no unit to send.
      if (Combo->currentIndex() < 0) {
        GiveBackSetButtons();
        return;
      }
      combo_locked_ = true;
      state.UnitSetPending = true;
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("BT_SET_Click", error));
    GiveBackSetButtons();
  }
}

void Frm_Channel_View::BT_ONOFF_Click() {
  if (FlowSelectorLocked(state)) return;
  const FlowSelectorLook look = ToggledFlowSelector(S(BT_ONOFF->text()));
  BT_ONOFF->setText(Q(look.caption));
  SetBackColor(BT_ONOFF, look.back);
}

void Frm_Channel_View::BT_Click(int index) {
  if (index == 0) {
    close();
  } else if (index == 1) {
    std::string name = "CH" + std::to_string(station.ViewChannel);
    if (SaveDataLoggingFile(station, name)) {
      const std::filesystem::path saved = DataLoggingFilePath(station, name);
      LoggingRunSaved(station, saved);
      station.platform.ShowMessage(saved.string() + std::string(kCrLf) + std::string(kCrLf) +
                                   "Save Complete");
    }
  } else if (index == 2) {
    constexpr Qt::WindowStates kNotNormal =
        Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen;
    const bool monitor_normal = (monitor.windowState() & kNotNormal) == 0;
    if (monitor_normal) {
      monitor.setWindowState((monitor.windowState() & ~kNotNormal) | Qt::WindowMinimized);
      setWindowState(windowState() & ~kNotNormal);
      BT[2]->setText("Monitor Up");
    } else {
      monitor.setWindowState(monitor.windowState() & ~kNotNormal);
      setWindowState(windowState() & ~kNotNormal);
      BT[2]->setText("Monitor Down");
    }
  }
}

void Frm_Channel_View::BT_Tab_Click(int index) {
  shown_tab_ = index;
  ShowTab();
}

void Frm_Channel_View::BT_LOGGING_Click(int index) {
  LoggingBuffer& log = station.Logging;
  if (index == 0) {
    if (Timer_Logging.Interval() != 0) {
      Timer_Logging.SetInterval(0);
      Logging_State(0);
      state.PageEnd = log.SampleCount;
      HoldRamp(state.Ramp);
      StopLoggingRun(station);
    } else {
      Timer_Logging.SetInterval(kLoggingTickMs);
      Logging_State(-1);
      if (log.SampleCount == 0) {
        log.StartStamp = StartStampText(station.platform.Now());
        Lab_StartTime->setText(Q(StartTimeText(log.StartStamp)));
      }
      TellOfRecovery(station, OpenLoggingRun(station, "CH" + std::to_string(station.ViewChannel)));
    }
  } else if (index == 1) {
    DropLoggingRun(station);
    ResetLoggingBuffer(station);
    state.Ramp.active = false;
    Sequence_Refresh();
    Lab_LoggingTime->setText(Q(ResetLoggingTimeText()));
    RearmSequence();
    const ButtonLook paging = PagingLookAfterReset();
    for (QPushButton* button : BT_BB) SetButtonLook(button, paging.enabled, paging.back);
    Form_Resize();
  }
}

void Frm_Channel_View::BT_BB_Click(int index) {
  state.PageEnd =
      PageEndAfter(static_cast<PagingButton>(index), state.PageEnd, station.Logging.SampleCount);
  Draw_Graph(state.PageEnd - 1);
  Draw_Table(state.PageEnd);
}

void Frm_Channel_View::TXT_Time_Change(int i, TimeBox box) {
  const std::array<QLineEdit*, 3> boxes{TXT_HH[i], TXT_MM[i], TXT_SS[i]};
  try {
    TypeTime(Sequence.rows[i], box, S(boxes[static_cast<int>(box)]->text()));
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("TXT_Change", error));
  }
  ShowRow(i);
}

void Frm_Channel_View::TXT_SV_LostFocus(int i) {
  SequenceRow& row = Sequence.rows[i];
  try {
    if (auto within = SetValueWithinFullScale(row.SV, S(Text_Status[kStatusFullScale]->text()))) {
      row.SV = *within;
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("TXT_SV_LostFocus", error));
  }
  ShowRow(i);
}

void Frm_Channel_View::BT_ON_Click(int i) {
  ToggleRowFlowAndShow(i, "ON");
}

void Frm_Channel_View::BT_OFF_Click(int i) {
  ToggleRowFlowAndShow(i, "OFF");
}

void Frm_Channel_View::ToggleRowFlowAndShow(int i, const std::string& flow) {
  try {
    ToggleRowFlow(Sequence.rows[i], flow);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("BT_Flow_Click", error));
  }
  ShowRow(i);
}

void Frm_Channel_View::BT_REPEAT_Click() {
  station.REPEATMO = RepeatModeAfterClick(S(BT_REPEAT->text()));
  ShowRepeatMode();
  DrawRepeatFrame();
}

// "Save": the rows as they read now, counted-down times included, become the channel's program.
void Frm_Channel_View::BT_SAVE_Click() {
  try {
    StoreSequence(station, Sequence);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("BT_SAVE_Click", error));
    return;
  }
  SaveMainSettingFile(station);
  SaveTimerSetSingleFile(station);
  SaveRampsFileTold(station);
  Sequence_Refresh();
}

void Frm_Channel_View::BT_CLEAR_Click() {
  try {
    ClearProgram(station);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("BT_CLEAR_Click", error));
    return;
  }
  station.Ramps[ViewedChannel(station)] = {};
  SaveTimerSetSingleFile(station);
  SaveRampsFileTold(station);
  Sequence_Refresh();
}

void Frm_Channel_View::BT_RAMPS_Click() {
  const int16_t channel = ViewedChannel(station);
  Ramps_Dialog = new QtRampsDialog(this, "Ramps of channel " + std::to_string(channel + 1),
                                   station.Programs[channel], station.Ramps[channel],
                                   [this, channel](const ChannelRamps& ramps) {
                                     station.Ramps[channel] = ramps;
                                     ShowSequence();
                                   });
  Ramps_Dialog->setAttribute(Qt::WA_DeleteOnClose);
  Ramps_Dialog->open();
}

// The start and stop pictures as a click leaves them: the one to press shows its available look
// and the view's pointer.
void Frm_Channel_View::ShowSumPictures(bool running) {
  IMG_BT_PLAY->setPixmap(IMG_PLAY[running ? 1 : 0]);
  IMG_BT_STOP->setPixmap(IMG_STOP[running ? 0 : 1]);
  IMG_BT_PLAY->setCursor(running ? QCursor(Qt::ArrowCursor) : ChannelViewCursor());
  IMG_BT_STOP->setCursor(running ? ChannelViewCursor() : QCursor(Qt::ArrowCursor));
}

void Frm_Channel_View::IMG_BT_PLAY_Click() {
  SwitchTotalizer(true);
}

void Frm_Channel_View::IMG_BT_STOP_Click() {
  SwitchTotalizer(false);
}

// PLAY on a running totalizer and STOP on a stopped one do nothing.
void Frm_Channel_View::SwitchTotalizer(bool run) {
  if (state.SumRunning == run) return;
  ShowSumPictures(run);
  try {
    if (run) {
      SumPlay(station, state);
    } else {
      SumStop(station, state);
    }
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(
        ErrMessage(run ? "IMG_BT_PLAY_Click" : "IMG_BT_STOP_Click", error));
  }
  SumTickNow();
}

void Frm_Channel_View::IMG_BT_RESET_Click() {
  try {
    SumReset(station, state);
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("IMG_BT_RESET_Click", error));
  }
  Text_Sum[1]->setText(Q(FormatHMS(0)));
  SumTickNow();
}

void Frm_Channel_View::Text_Sum_GotFocus() {
  try {
    Text_Sum[0]->setText(Q(NumberText(CheckValue(station))));
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Text_Sum_GotFocus", error));
  }
}

// Leaving the check value: read leniently, shown in exponent form, kept in MainSetting.Set.
void Frm_Channel_View::Text_Sum_LostFocus() {
  try {
    double& check = CheckValue(station);
    check = TextToNumber(S(Text_Sum[0]->text()));
    Text_Sum[0]->setText(Q(FormatExponent(check)));
  } catch (const RunTimeError& error) {
    station.platform.ShowMessage(ErrMessage("Text_Sum_LostFocus", error));
    return;
  }
  SaveMainSettingFile(station);
}

// Every 50 ms: the auto stop, the run time per change of the wall-clock second, and the looks.
void Frm_Channel_View::Timer_SUM_Timer() {
  SumTick tick;
  try {
    tick = TotalizerTick(station, state, Check1->isChecked(), station.platform.Now().second);
  } catch (const RunTimeError& error) {
    Timer_SUM.SetInterval(0);
    station.platform.ShowMessage(ErrMessage("Timer_SUM_Timer", error));
    return;
  }
  if (tick.auto_stopped) {
    Check1->setChecked(false);
    ShowSumPictures(false);
    // This tick still shows the running look; the next, 50 ms on, the stopped one.
    Timer_SUM.SetInterval(kSumTickMs);
  }
  if (tick.counted) Text_Sum[1]->setText(Q(FormatHMS(state.SumSeconds)));
  const SumLook look = SumLookOf(tick.running);
  SetForeColor(Text_Sum[1], look.run_time_fore);
  IMG_BT_PLAY->setEnabled(look.play_enabled);
  IMG_BT_STOP->setEnabled(look.stop_enabled);
  ShowPicture(IMG_BT_PLAY, IMG_PLAY[look.play_look]);
  ShowPicture(IMG_BT_STOP, IMG_STOP[look.stop_look]);
}

// Clicks on the totalizer pictures, the check value's focus, a sequence set value's focus loss; a
// locked unit list takes no clicks, keys or wheel turns, yet keeps its look.
bool Frm_Channel_View::eventFilter(QObject* watched, QEvent* event) {
  const QEvent::Type type = event->type();
  auto* widget = qobject_cast<QWidget*>(watched);
  if (type == QEvent::MouseButtonPress && widget != nullptr && widget->isEnabled() &&
      static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
    if (watched == IMG_BT_PLAY) Run([this] { IMG_BT_PLAY_Click(); });
    if (watched == IMG_BT_STOP) Run([this] { IMG_BT_STOP_Click(); });
    if (watched == IMG_BT_RESET) Run([this] { IMG_BT_RESET_Click(); });
    if (watched == Pic_Status) {
      const QPoint at = static_cast<QMouseEvent*>(event)->position().toPoint();
      AlarmOutline_Click(at.x(), at.y());
    }
  }
  if ((type == QEvent::FocusIn || type == QEvent::FocusOut) && OperatorMovedFocus(event)) {
    if (watched == Text_Sum[0]) {
      Run([this, type] {
        if (type == QEvent::FocusIn) {
          Text_Sum_GotFocus();
        } else {
          Text_Sum_LostFocus();
        }
      });
    }
    for (int i = 0; i < kStepCount; ++i) {
      if (watched == TXT_SV[i] && type == QEvent::FocusOut) Run([this, i] { TXT_SV_LostFocus(i); });
    }
  }
  if (watched == Combo && combo_locked_) {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::KeyPress:
      case QEvent::Wheel:
        return true;
      default:
        break;
    }
  }
  return QWidget::eventFilter(watched, event);
}

// Closing, whichever way: the port goes back to the monitor. The timers stop and a request still
// waiting is dropped before the operator is told anything: a message box's event loop would go on
// ticking them. The window lets its samples go; those never saved are kept in a recovered file.
void Frm_Channel_View::QueryUnload() {
  closing_ = true;
  const bool logging = Timer_Logging.Interval() != 0;
  Timer_Logging.SetInterval(0);
  Timer_Receive.SetInterval(0);
  Timer_SUM.SetInterval(0);
  DropPendingSettings(state);
  if (logging) StopLoggingRun(station);
  KeepUnsavedRunOnClose(station);
  ResetLoggingBuffer(station);
  station.SetMonitorTimersEnabled(true);
  station.MonitorActive = true;
  monitor.setWindowState(monitor.windowState() &
                         ~(Qt::WindowMinimized | Qt::WindowMaximized | Qt::WindowFullScreen));
}

void Frm_Channel_View::Form_Unload() {
  ResetLoggingBuffer(station);
}

void Frm_Channel_View::closeEvent(QCloseEvent* event) {
  event->accept();
  if (closed_) return;
  QueryUnload();
  Form_Unload();
  closed_ = true;
  if (running_ == 0) deleteLater();
}
