// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QLineEdit>
#include <QPixmap>
#include <QPushButton>
#include <QString>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>

#include "monitor/panel_totalizers.h"
#include "station/rgb.h"
#include "ui_layout/monitor_layout.h"
#include "widgets/qt_picture_box.h"
#include "widgets/qt_port_status.h"
#include "widgets/qt_window_timer.h"

struct Station;

// The eight-channel working window: polls the controller, shows each channel in a panel and takes
// the operator's SV, FS, flow and totalizer commands.
class Frm_Channel_Monitor : public QWidget {
  Q_OBJECT
 public:
  Frm_Channel_Monitor(Station& station, QString model_name, QWidget* parent = nullptr);
  ~Frm_Channel_Monitor() override;

  // The windows this one opens; main() wires them. While unset the click only pauses and resumes
  // polling. OpenChannelView gets the channel index 0 to 7 (ViewChannel is already set).
  std::function<void(int)> OpenChannelView;
  std::function<void()> OpenHistoryView;
  // The "Alarms" dialog of a channel (0 to 7), from the panel's context menu.
  std::function<void(int)> OpenAlarms;

  void Form_Load();
  void Form_Resize();
  // The model's name, the History View button and the lamps, after the model was switched.
  void ShowModel(QString model_name);
  void Timer1_Timer();
  void Timer2_Timer();
  void Timer3_Timer();
  void Timer_SUM_Timer();
  void Data_Refresh();
  void BT_Click(int index);
  void Label_LED1_Click(int i);
  void Text_PV_Click(int i);
  void Label_LED4_Click(int i);
  void Text_SV_Click(int i);
  void Text_FV_Click(int i);
  void Text_SV_KeyUp(int i);
  void Text_FV_KeyUp(int i);
  void Text_PV_GotFocus(int i);
  void Text_SUM_GotFocus(int i);
  void IMG_BT_PLAY_Click(int i);
  void IMG_BT_STOP_Click(int i);
  void IMG_BT_RESET_Click(int i);
  void QueryUnload();
  // A click on a channel's alarm outline acknowledges its alarms.
  void AlarmOutline_Click(int i);
  void DrawAlarms(int i);

  Station& station;
  QString ModelName;

  // Window state.
  int16_t EditMode = 0;  // 0 none, 1 SV of EditChannel, 2 its FS
  int16_t EditChannel = 0;
  PanelTotalizers Totalizers;

  // What the window draws on directly: the frames round the panels and button boxes.
  QtPictureBox* Surface;

  QLabel* Image1;
  std::array<QLabel*, 2> Label1{};
  QtPortStatus* Lab_PortStatus;
  std::array<QtPictureBox*, 3> BTBOX{};  // 1 "History View", 2 "Set"
  std::array<QPushButton*, 3> BT{};
  std::array<QPixmap, 2> IMG_PLAY;  // enabled look, disabled look
  std::array<QPixmap, 2> IMG_STOP;

  template <typename T>
  using PerChannel = std::array<T*, 8>;
  PerChannel<QLabel> Label_CH{};
  PerChannel<QtPictureBox> Pic_CH{}, Pic_PV{}, Pic_SV{}, Pic_FV{}, Pic_SUM{};
  PerChannel<QLineEdit> Text_PV{}, Text_SV{}, Text_FV{}, Text_SUM{};
  PerChannel<QLabel> Label_PV{}, Label_SV{}, Label_FV{}, Label_SUM{}, Label_Sum_Time{}, Lab_Unit{};
  PerChannel<QLabel> Label_LED1{}, Label_LED2{}, Label_LED3{}, Label_LED4{};
  PerChannel<QLabel> IMG_BT_PLAY{}, IMG_BT_STOP{}, IMG_BT_RESET{};

  WindowTimer Timer1;
  WindowTimer Timer2;
  WindowTimer Timer3;
  WindowTimer Timer_SUM;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;
  void changeEvent(QEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;
  void showEvent(QShowEvent* event) override;

 private:
  void BuildControls();
  void ApplyModel();
  std::optional<Rgb> ApplyPanelLook(int i);
  void DrawPanel(int i, std::optional<Rgb> back, const MonitorPanelLayout& layout);
  void EndEdit();
  void HideSetBox();
  void InstallHandOver();
  void StartEdit(int16_t mode, int i);
  void OpenChannel(int i);
  void PauseForOtherWindow();
  void ResumeAfterOtherWindow();

  bool polling_ = false;               // a poll's error message is up; further ticks wait for it
  std::array<bool, 8> alarm_shown_{};  // a panel's alarm outline is drawn

  // What a refresh last drew a present channel's panel from; none once anything else drew on it.
  // A refresh from the same would draw the same pixels again, so it draws nothing.
  struct PanelDrawing {
    Rgb back;
    int16_t model = 0;
    bool relay = false;
    bool safe = false;
    bool flow = false;
    friend bool operator==(const PanelDrawing&, const PanelDrawing&) = default;
  };
  std::array<std::optional<PanelDrawing>, 8> panel_drawn_{};
};
