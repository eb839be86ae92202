// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "review/qt_run_plot_widget.h"
#include "review/run_events.h"
#include "review/run_file.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QPushButton;
class QTabWidget;
class QTableWidget;
struct Platform;

// "Run Review": saved runs as tabs, each a picture that moves like a plot viewer, with a cursor
// that reads time and values, a range whose statistics are shown, a second run laid over it, and
// the picture and the range exported.
class Frm_Run_Review : public QWidget {
  Q_OBJECT

 public:
  explicit Frm_Run_Review(Platform& platform, QWidget* parent = nullptr);
  ~Frm_Run_Review() override;

  // Each handler tells the operator what went wrong through the platform; false then.
  bool OpenFile(const std::filesystem::path& path);
  bool OpenOverlay(const std::filesystem::path& path);
  bool ExportPicture(const std::filesystem::path& path);
  bool ExportRangeCsv(const std::filesystem::path& path);

  void BT_Open_Click();
  void BT_Overlay_Click();
  void BT_Fit_Click();
  void BT_Export_Click();
  void BT_Export_Range_Click();

  // The open tab's picture, none without a file.
  RunPlotWidget* CurrentPlot() const;

  QPushButton* BT_Open;
  QPushButton* BT_Overlay;
  QPushButton* BT_Fit;
  QPushButton* BT_Export;
  QPushButton* BT_Export_Range;
  QComboBox* Combo_Axis;
  std::array<QCheckBox*, 8> Check_Channel;
  QCheckBox* Check_SV;
  QTabWidget* Tabs;
  QLabel* Lab_Cursor;
  QLabel* Lab_Note;
  QTableWidget* Table_Stats;

 private:
  struct OpenRun {
    RunData run;
    RunEvents events;
    std::optional<RunData> overlay;
    RunPlotWidget* plot = nullptr;
  };

  std::optional<RunData> ReadWithProgress(const std::filesystem::path& path);
  OpenRun* Current() const;
  void ApplyChoices();
  void ShowCursor();
  void ShowStats();
  void ShowNote();
  std::filesystem::path DataFolder();

  Platform& platform_;
  std::vector<std::unique_ptr<OpenRun>> runs_;
};
