// SPDX-License-Identifier: MIT
#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPointer>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <optional>

#include "channel_view/channel_graph.h"
#include "channel_view/channel_view_state.h"
#include "channel_view/receive_tick.h"
#include "channel_view/sequence_runner.h"
#include "station/program_table.h"
#include "ui_layout/channel_view_layout.h"
#include "widgets/qt_picture_box.h"
#include "widgets/qt_port_status.h"
#include "widgets/qt_ramps_dialog.h"
#include "widgets/qt_status_line.h"
#include "widgets/qt_text_table.h"
#include "widgets/qt_window_timer.h"

struct Station;

// One channel of the controller: its status and settings, logging once a second with the table
// and the trend, the time sequence and the totalizer check. Opened modeless by the monitor, which
// hands it the port; built afresh at each opening, while `state` lives for the whole run. The
// monitor is reached only as a window (its states and icon).
class Frm_Channel_View : public QWidget, private ReceiveTickWindow {
  Q_OBJECT
 public:
  Frm_Channel_View(Station& station, ChannelViewState& state, QWidget& monitor);

  void Form_Load();
  void Form_Resize();
  void QueryUnload();
  void Form_Unload();
  void Data_Refresh() override;
  // The viewed channel's alarm: an outline on the status panel, the rule's name beside its title.
  void DrawAlarms();
  // A click on the outline acknowledges the channel's alarms.
  void AlarmOutline_Click(int x, int y);
  void Draw_Graph(int32_t last) override;
  void Draw_Table(int32_t n) override;
  void Logging_State(int16_t state);

  void Timer_Logging_Timer();
  void Timer_Receive_Timer();
  void BT_Click(int index);
  void BT_SET_Click(int index);
  void BT_ONOFF_Click();
  void BT_Tab_Click(int index);
  void BT_LOGGING_Click(int index);
  void BT_BB_Click(int index);
  void BT_SAVE_Click();
  void BT_CLEAR_Click();
  // "Ramps…": the viewed channel's ramp times in a dialog, taken at its OK.
  void BT_RAMPS_Click();
  void BT_REPEAT_Click();
  void BT_ON_Click(int i);
  void BT_OFF_Click(int i);
  void TXT_Time_Change(int i, TimeBox box);
  void TXT_SV_LostFocus(int i);
  void IMG_BT_PLAY_Click();
  void IMG_BT_STOP_Click();
  void IMG_BT_RESET_Click();
  void Text_Sum_GotFocus();
  void Text_Sum_LostFocus();
  void Timer_SUM_Timer();

  Station& station;
  ChannelViewState& state;
  QWidget& monitor;

  // The window's own drawing surface and the title area on it.
  QtPictureBox* BG;
  QtPictureBox* PicBG_Title;
  QLabel* Lab_Title;
  QLabel* Lab_StartTime;
  QLabel* Lab_LoggingTime;
  QtPortStatus* Lab_PortStatus;
  // "Not crash-safe since …" while the journal cannot be written; its box once a run.
  QtStatusLine* Lab_JournalStatus;
  std::array<QtPictureBox*, 2> LOGGING_BTBOX{};
  std::array<QPushButton*, 2> BT_LOGGING{};
  QLabel* Image1;
  std::array<QtPictureBox*, 3> BTBOX{};
  std::array<QPushButton*, 3> BT{};  // "Close", "Save Data", "Monitor Down"
  std::array<QtPictureBox*, 2> Tab_BTBOX{};
  std::array<QPushButton*, 2> BT_Tab{};

  // The control panel and its three sub-panels.
  QtPictureBox* Pic_Panel;
  QLabel* Lab_Panel;
  QtPictureBox* Pic_Status;
  QtPictureBox* Pic_Setting;
  QtPictureBox* Pic_Sum;
  QLabel* Lab_Status;
  QLabel* Lab_Setting;
  QLabel* Lab_Sum;
  std::array<QLabel*, 6> Lab_Title_Status{};
  std::array<QtPictureBox*, 6> Pic_Text_Status{};
  std::array<QLineEdit*, 6> Text_Status{};
  std::array<QLabel*, 3> Lab_Setting_Entry{};
  std::array<QtPictureBox*, 2> Pic_Text_Setting{};
  std::array<QLineEdit*, 2> Text_Setting{};
  QtPictureBox* ONOFF_BTBOX;
  QPushButton* BT_ONOFF;
  QtPictureBox* BG_COMBO;
  QComboBox* Combo;
  std::array<QtPictureBox*, 3> SET_BTBOX{};
  std::array<QPushButton*, 3> BT_SET{};
  QLabel* Lab_Sum_Check;
  std::array<QtPictureBox*, 2> Pic_Text_Sum{};
  std::array<QLineEdit*, 2> Text_Sum{};
  QCheckBox* Check1;
  QLabel* Lab_Sum_Control;
  QLabel* IMG_BT_PLAY;
  QLabel* IMG_BT_STOP;
  QLabel* IMG_BT_RESET;
  std::array<QPixmap, 2> IMG_PLAY;  // available look, unavailable look
  std::array<QPixmap, 2> IMG_STOP;

  // The trend graph and its paging buttons.
  QtPictureBox* BB;
  QLabel* Lab_Graph;
  QCheckBox* Check2;
  std::array<QtPictureBox*, 4> BTBOX_BB{};
  std::array<QPushButton*, 4> BT_BB{};

  // The time sequence: the rows' texts and states, and their controls.
  SequenceRows Sequence;
  QLabel* Lab_Time;
  QtPictureBox* PicBG_Timer;
  QtPictureBox* BTBOX_SAVE;
  QPushButton* BT_SAVE;
  QtPictureBox* BTBOX_CLEAR;
  QPushButton* BT_CLEAR;
  QtPictureBox* BTBOX_REPEAT;
  QPushButton* BT_REPEAT;
  QtPictureBox* BOX_REPEAT;
  QLineEdit* TXT_REPEAT;
  QtPictureBox* BTBOX_RAMPS;
  QPushButton* BT_RAMPS;
  QPointer<QtRampsDialog> Ramps_Dialog;  // while it is open
  std::array<QLabel*, 5> Lab_Column{};   // "Hour", "Min", "Sec", "SV", "Flow"
  template <typename T>
  using PerRow = std::array<T*, kStepCount>;
  PerRow<QLabel> Lab_NUM{};
  PerRow<QtPictureBox> BOX_HH{}, BOX_MM{}, BOX_SS{}, BOX_SV{}, BOX_FLOW{};
  PerRow<QLineEdit> TXT_HH{}, TXT_MM{}, TXT_SS{}, TXT_SV{}, TXT_FLOW{};
  PerRow<QtPictureBox> BT_ON_BOX{}, BT_OFF_BOX{};
  PerRow<QPushButton> BT_ON{}, BT_OFF{};

  // The logged-data table: row 0 holds the headings, rows 1 to 30 the samples, in the columns
  // No., Time, SV and PV.
  QLabel* Lab_Data;
  QtPictureBox* PicBG_Data;
  enum TableColumn { kDataNo, kDataTime, kDataSV, kDataPV };
  QtTextTable* Data_Table;

  WindowTimer Timer_Logging;
  WindowTimer Timer_Receive;
  WindowTimer Timer_SUM;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  // Row i's number, marked when its step ramps.
  void ShowRampMark(int i);
  // The receive tick's window steps.
  void ShowLoggingTime(const std::string& text) override;
  SettingEntries Entries() override;
  void SettingSent(SettingRequest request) override;
  void RunnerStep() override;
  bool SequenceWaiting() override;
  bool Closing() override { return closing_; }

  void BuildControls();
  void BuildTitleArea();
  void BuildControlPanel();
  void BuildGraph();
  void BuildTimeSequence();
  void BuildTable();
  QPushButton* ButtonIn(QtPictureBox* box, const QString& caption);
  void PrepareRows();
  void SetButtonLook(QPushButton* button, bool enabled, Rgb back);
  void GiveBackSetButtons();
  void ShowTab();
  void DrawFrames(const ChannelViewLayout& layout);
  void DrawRepeatFrame();
  void PlaceRows(const ChannelViewLayout& layout);
  void PlaceTable(const ChannelViewLayout& layout);
  void ShowRepeatMode();
  void Sequence_Refresh();
  void RearmSequence();
  void ShowSequence();
  void ShowRow(int i);
  void ShowSumPictures(bool running);
  void SwitchTotalizer(bool run);
  void SumTickNow();
  void ToggleRowFlowAndShow(int i, const std::string& flow);
  int StartTimeWidth() const;

  // Runs an operator's or a timer's handler. A close that comes while a handler waits inside it (a
  // message box, processed events) deletes the window only once that handler has returned.
  template <typename Handler>
  void Run(Handler handler) {
    ++running_;
    handler();
    if (--running_ == 0 && closed_) deleteLater();
  }

  int running_ = 0;
  bool closed_ = false;
  // The close has begun: a handler that finds it after processing events sends nothing more.
  bool closing_ = false;
  bool polling_ = false;  // a poll's error message is up; further ticks wait for it
  bool combo_locked_ = false;
  int shown_tab_ = 0;  // in narrow mode: 0 the table, 1 the time sequence
  // What the graph last showed in whole, when nothing else has drawn on it since.
  std::optional<ChannelGraphInputs> graph_drawn_;
};
