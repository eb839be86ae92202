// SPDX-License-Identifier: MIT
#pragma once

#include <QWidget>
#include <array>
#include <filesystem>
#include <memory>
#include <optional>
#include <vector>

#include "review/qt_review_dialogs.h"
#include "review/qt_run_plot_widget.h"
#include "review/range_table.h"
#include "review/run_events.h"
#include "review/run_file.h"
#include "review/run_reading.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPushButton;
class QSplitter;
class QTabWidget;
class QTableWidget;
class QTimer;
struct Platform;

// "Run Review": saved runs as tabs, each a picture that moves like a plot viewer, with a cursor
// that reads time and values, two measuring cursors, a range whose statistics are shown, a second
// run laid over it, the picture and the range exported or printed, and a file that grows followed.
// The choices of the view, the recent files and the window's place are kept between runs.
class Frm_Run_Review : public QWidget {
  Q_OBJECT

 public:
  explicit Frm_Run_Review(Platform& platform, ReviewDialogs& dialogs = QtReviewDialogs(),
                          QWidget* parent = nullptr);
  ~Frm_Run_Review() override;

  // Each handler tells the operator what went wrong through the platform; false then.
  bool OpenFile(const std::filesystem::path& path);
  bool OpenOverlay(const std::filesystem::path& path);
  bool ExportPicture(const std::filesystem::path& path);
  bool ExportRangeCsv(const std::filesystem::path& path);
  // The range table, its heading first: tab-separated on the clipboard, or a CSV file.
  void CopyTable();
  bool ExportTableCsv(const std::filesystem::path& path);
  // The table's selected cells, with the heading of their columns, tab-separated; all without a
  // selection.
  void CopySelectedCells();
  bool Reload();
  void SetOverlayOffset(double seconds);
  void SetFollow(bool on);

  void BT_Open_Click();
  void BT_Overlay_Click();
  void BT_Fit_Click();
  void BT_Export_Click();
  void BT_Export_Range_Click();
  void BT_Export_Table_Click();
  void Print_Click();
  void Offset_Click();
  void Timer_Follow_Timer();

  // The open tab's picture, none without a file.
  RunPlotWidget* CurrentPlot() const;

  QMenuBar* Menu_Bar;
  QMenu* Menu_Recent;
  QAction* Act_Open;
  QAction* Act_Close;
  QAction* Act_Reload;
  QAction* Act_Follow;
  QAction* Act_Export;
  QAction* Act_Export_Range;
  QAction* Act_Copy_Table;
  QAction* Act_Export_Table;
  QAction* Act_Print;
  QAction* Act_Quit;
  QAction* Act_Escape;
  QPushButton* BT_Open;
  QPushButton* BT_Overlay;
  QPushButton* BT_Fit;
  QPushButton* BT_Export;
  QPushButton* BT_Export_Range;
  QComboBox* Combo_Axis;
  QComboBox* Combo_Scale;
  QComboBox* Combo_Theme;
  std::array<QCheckBox*, 8> Check_Channel;
  QCheckBox* Check_SV;
  QSplitter* Split;
  QTabWidget* Tabs;
  QLabel* Lab_Cursor;
  QLabel* Lab_Measure;
  QLabel* Lab_Note;
  QLabel* Lab_Range;
  QTableWidget* Table_Stats;
  QTimer* Timer_Follow;

 protected:
  void closeEvent(QCloseEvent* event) override;
  void dragEnterEvent(QDragEnterEvent* event) override;
  void dropEvent(QDropEvent* event) override;

 private:
  // A file as last read: a change of either means it grew, was cut short or was replaced.
  struct FileMark {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    friend bool operator==(const FileMark&, const FileMark&) = default;
  };

  struct OpenRun {
    RunData run;
    RunEvents events;
    std::optional<RunData> overlay;
    RunEvents overlay_events;
    RunPlotWidget* plot = nullptr;
    FileMark mark;
    bool follow = false;
    // What following switched to, told in the status and the tab: empty while the run only grew.
    std::string switched;
  };

  // The run at `path` with its events, its progress shown with Cancel; none when cancelled or
  // failed. `quiet` (a followed file) reads without progress and tells a failure in the note.
  std::optional<OpenedRun> Load(const std::filesystem::path& path, bool quiet);
  bool ReadAgain(OpenRun& open, bool quiet);
  // A file read again that is another run now: said in the tab and the status.
  void TellSwitch(OpenRun& open, FollowChange change, const RunData& now);
  OpenRun* Current() const;
  // Why an export may not be written at `path`: it is the run shown or the run laid over it, or
  // the event file of either; empty when it may.
  std::string ShownRunRefusal(const OpenRun& open, const std::filesystem::path& path) const;
  void BuildMenus();
  void ApplyChoices();
  // The choices taken and every value shown fitted, the time shown kept: another scale or other
  // units need their own value range.
  void FitValues();
  // The window's choices in the view of `open`, without drawing it.
  void TakeChoices(OpenRun& open);
  void KeepChoices();
  // The window within the room its screen leaves: a size kept from a larger screen, or the
  // default, never puts part of it off this one.
  void FitToScreen();
  // The check boxes of the channels the open run holds, the others hidden; the window's title.
  void ShowChannels();
  void ShowCursor();
  void ShowMeasure();
  void ShowStats();
  void ShowNote();
  void ShowRecent();
  void Remember(const std::filesystem::path& file);
  QString StartFolder() const;
  QString SuggestedName(const std::string& name) const;
  // The view of `plot` for a file or paper: no cursor, the run's name as its title.
  PlotView ReportView(const RunPlotWidget& plot) const;
  bool MayReplace(const std::vector<std::filesystem::path>& paths);
  std::filesystem::path DataFolder();

  Platform& platform_;
  ReviewDialogs& dialogs_;
  std::vector<std::unique_ptr<OpenRun>> runs_;
  RangeTable table_;  // as the table shows it
};
