// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <cstdint>

#include "history_view/flow_request.h"
#include "history_view/history_view_state.h"
#include "history_view/timer_set_editor.h"
#include "ui_layout/history_view_layout.h"
#include "widgets/qt_picture_box.h"
#include "widgets/qt_port_status.h"
#include "widgets/qt_ramps_dialog.h"
#include "widgets/qt_status_line.h"
#include "widgets/qt_window_timer.h"

class QEventLoop;
struct Station;

// The all-channel working window of the KVX-1000 family: channel selection, a timed program per
// channel, flow switches, all-channel logging and one trend of every selected channel. Modal over
// the monitor, whose window it gets as `monitor` to give it back its normal state.
class Frm_History_View : public QWidget {
  Q_OBJECT
 public:
  Frm_History_View(Station& station, HistoryViewState& state, QWidget& monitor,
                   QWidget* parent = nullptr);

  // Shows the window modal and returns once it has closed.
  void ShowModal();

  void Form_Load();
  void Form_Resize();
  void QueryUnload();
  void Form_Unload();
  void Draw_History_Graph();

  void BT_Click(int index);
  void BT_CH_Click(int i);
  void BT_FLOW_Click(int i);
  void BT_X_Click(int k);
  void Timer_Flow_Timer();
  void Timer_Logging_Timer();
  void Timer_Receive_Timer();

  // A click on an alarmed row's outline acknowledges its alarms.
  void AlarmOutline_Click(int x, int y);
  // The timer-set editor.
  void IMG_Time_Set_Click(int i);
  void TXT_HH_Change(int r);
  void TXT_MM_Change(int r);
  void TXT_SS_Change(int r);
  void TXT_SV_Change(int r);
  void TXT_FLOW_Change(int r);
  void TXT_HH_KeyUp(int r);
  void TXT_MM_KeyUp(int r);
  void TXT_SS_KeyUp(int r);
  void TXT_SV_LostFocus(int r);
  void BT_ON_Click(int r);
  void BT_OFF_Click(int r);
  void BOX_LOOP_Click(int r);
  void BT_SAVE_Click();
  void BT_CLOSE_Click();
  // "Ramps…": the ramp times of the channel the editor shows, in a dialog taken at its OK.
  void BT_RAMPS_Click();

  Station& station;
  HistoryViewState& state;
  QWidget& monitor;

  // Window-level state: the Flow request and the second of the last logging request.
  FlowRequest Flow;
  int16_t LastPollSecond = 0;

  // What the window draws on directly: the frames round the graph and the button boxes.
  QtPictureBox* Surface;
  QLabel* Image1;
  std::array<QLabel*, 2> Label1{};
  std::array<QtPictureBox*, 3> BTBOX{};
  std::array<QPushButton*, 3> BT{};  // 0 logging start/stop, 1 "Close", 2 "Timer Set Clear"
  QtPictureBox* BB;
  QCheckBox* Check2;
  QLabel* Label2;
  QLabel* Label3;
  QtPortStatus* Lab_PortStatus;
  // "Not crash-safe since …" while the journal cannot be written; its box once a run.
  QtStatusLine* Lab_JournalStatus;
  std::array<QtPictureBox*, 8> BTBOX_CH{}, BTBOX_FLOW{};
  std::array<QPushButton*, 8> BT_CH{}, BT_FLOW{};
  std::array<QLabel*, 8> IMG_Time_Set{};
  std::array<QtPictureBox*, 6> BTBOX_X{};
  std::array<QPushButton*, 6> BT_X{};
  QPixmap IMG_Clock1, IMG_Clock2, IMG_LOOP, IMG_WHITE;

  // The timer-set panel, a child of the graph.
  QtPictureBox* Timer_Set_BG;
  QLabel* Lab_Setting;
  QLabel *Lab_HH, *Lab_MM, *Lab_SS, *Lab_SV, *Lab_Flow, *Lab_Loop;
  template <typename T>
  using PerRow = std::array<T*, kHistoryRows>;
  PerRow<QLabel> Lab_NUM{};
  PerRow<QtPictureBox> BOX_HH{}, BOX_MM{}, BOX_SS{}, BOX_SV{}, BOX_FLOW{}, BOX_LOOP{};
  PerRow<QtPictureBox> BT_ON_BOX{}, BT_OFF_BOX{};
  PerRow<QLineEdit> TXT_HH{}, TXT_MM{}, TXT_SS{}, TXT_SV{}, TXT_FLOW{};
  PerRow<QPushButton> BT_ON{}, BT_OFF{};
  PerRow<QLabel> LOOP_MARK{};  // the picture BOX_LOOP shows
  QtPictureBox *BT_SAVE_BOX, *BT_CLOSE_BOX, *BT_RAMPS_BOX;
  QPushButton *BT_SAVE, *BT_CLOSE, *BT_RAMPS;
  QPointer<QtRampsDialog> Ramps_Dialog;  // while it is open

  WindowTimer Timer_Flow;
  WindowTimer Timer_Logging;
  WindowTimer Timer_Receive;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void BuildControls();
  void BuildTimerSetPanel();
  void ButtonPreamble();
  void ColourButtons();
  // Each alarmed channel's row of buttons outlined in red, the alarms named below the rows.
  void DrawAlarms();
  // Round the channel's row of buttons, in the gaps the layout leaves.
  ControlRect AlarmOutlineRect(int i) const;
  void LayOutTimerSetPanel();
  void HideTimerSetPanel();
  void ShowClock(int i, bool editing);
  void ShowFlowText(int r, const std::string& text);
  void ShowLoopMarks();
  void ShowScaleButton(int k);
  void StartLogging();
  void StopLogging();
  void SetFlowPointers(const QCursor& cursor);
  void ServeFlowRequestNow();
  void StepChanged(StepField field, int r, const QLineEdit* box);
  void LimitTime(QLineEdit* box, int limit);
  void TimerSetClear();
  // The editor's row numbers, marked where a step ramps.
  void ShowRampMarks();
  SequenceStep& Step(int r);

  QEventLoop* modal_loop_ = nullptr;
  bool logging_tick_busy_ = false;  // a tick's error message is up; further ticks wait for it
  // The close has begun: a handler that finds it after processing events sends nothing more.
  bool closing_ = false;
};
