// SPDX-License-Identifier: MIT
#pragma once

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>
#include <array>
#include <functional>
#include <optional>
#include <string>

#include "protocol/frames.h"
#include "station/station.h"
#include "ui_layout/window_frame.h"
#include "widgets/qt_canvas.h"
#include "widgets/qt_picture_box.h"
#include "widgets/qt_trace_box.h"
#include "widgets/qt_window_timer.h"

// The first window: prepares the folders and settings, picks the port, opens and closes it with the
// safe-state commands, and holds the hidden trace controls the other windows write into.
class Frm_Main : public QWidget {
  Q_OBJECT
 public:
  explicit Frm_Main(Station& station, QWidget* parent = nullptr);
  ~Frm_Main() override;

  void Form_Load();
  void BT_Click(int index);
  // The close box: leaves SAFE on every channel if the port is open, then ends the program.
  void QueryUnload();
  void Timer_Beep_Timer();
  // Watches the port once a second and shows a lost controller on the port button.
  void Timer_Port_Timer();
  // Tells a loss in a box, from a timer of its own: Qt never runs a timer's tick again while an
  // earlier tick of it waits in a box, and the watch must go on under the box.
  void Timer_Loss_Timer();
  // Places the controls for the inner width and frames the button and text boxes.
  void Form_Resize();
  // Copies the station's trace texts into the hidden trace controls, and its publishing and alarm
  // states into the status line.
  void SyncTraces();

  // The window's persistent drawing: the background picture and the control frames.
  Canvas& Drawing() { return drawing_; }
  const QImage& Surface() const { return surface_; }

  std::array<QtPictureBox*, 3> BT_BOX{};
  std::array<QPushButton*, 3> BT{};
  std::array<QtPictureBox*, 2> TEXT_BOX{};
  std::array<QLineEdit*, 2> Text{};
  QComboBox* Combo1;
  QComboBox* Combo2;
  std::array<QLabel*, 3> Label{};
  QLabel* Lab_Ver;
  QLabel* Label_Name;
  // The status line: the publisher's state and the alarms' count.
  QLabel* Lab_Status;
  // The device the port in Combo1 reaches.
  QLabel* Lab_Device;
  QtTraceBox* Text_Debug2;
  QtTraceBox* Text_Debug;
  QLabel* Label1;
  QLabel* Lab_Debug;
  WindowTimer Timer_Beep;
  WindowTimer Timer1;
  WindowTimer Timer_Loss;

  // Shows the Channel Monitor; wired by main() so this window needs no monitor header.
  std::function<void()> ShowMonitor = [] {};
  // Shows the model in the other windows, after this one's caption (ShowModel); wired by main().
  std::function<void()> ShowModelElsewhere = [] {};

  // Every window's model name and title, from the model list: at the open and after a switch.
  void ShowModel();
  // The controller answered as `model`: asks the operator, and with a yes becomes that family.
  void OfferModel(int16_t model);

  // What port n reaches, looked up afresh (adapters come and go); wired by main().
  std::function<std::string(int port)> PortDevice = [](int) { return std::string(); };
  // Shows in Lab_Device what the port in Combo1 reaches now.
  void ShowPortDevice();

 protected:
  void closeEvent(QCloseEvent* event) override;
  void paintEvent(QPaintEvent* event) override;
  void resizeEvent(QResizeEvent* event) override;

 private:
  void PortOpenOrClose();
  void OpenPort();
  void ClosePort();
  bool SendSafeOn(int16_t first);
  void SendSafeOff();
  void ResumeSafeOn();
  // "Port Close", or "Lost" with the time while the controller is gone.
  std::string OpenCaption() const;
  void ShowOpenLook();
  void SetPortButtonLook(const char* caption, Rgb back, bool enabled);
  void SelectStoredEntries();

  Station& station_;
  QImage surface_;
  QtCanvas drawing_{&surface_, this};
  QTimer trace_refresh_;
  QTimer device_refresh_;
  // The first channel of a SAFE ON sequence that waits for the lost controller.
  std::optional<int16_t> safe_on_from_;
  bool loss_box_up_ = false;
  int announced_losses_ = 0;
};

// The window's inner size: 800 x 451 outside with a fixed dialog border and caption.
inline constexpr int kMainWidth = 800 - kWindowFrameWidth;
inline constexpr int kMainHeight = 451 - kWindowFrameHeight;
