// SPDX-License-Identifier: MIT
#include "review/frm_run_review.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressDialog>
#include <QPushButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QVBoxLayout>
#include <cmath>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "review/qt_plot_export.h"
#include "review/range_export.h"
#include "review/range_stats.h"
#include "station/platform.h"

namespace {

// Reading that takes longer than this shows its progress and a Cancel button.
constexpr int kProgressAfterMs = 250;
constexpr int kProgressSteps = 1000;

QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString PathText(const std::filesystem::path& path) {
  return QString::fromStdString(path.string());
}

// NaN marks a sample without a value, shown as a dash.
std::string ValueText(double value) {
  return std::isnan(value) ? "-" : NumberText(value);
}

// Four significant decimals are what an operator compares.
std::string StatText(double value) {
  return NumberText(std::round(value * 10000) / 10000);
}

// In the order of the cells that ShowStats fills in; the constructor and ShowStats both count nine
// columns.
const char* const kStatColumns[] = {"Channel",     "PV mean",     "PV min",
                                    "PV max",      "PV std dev",  "mean |PV-SV|",
                                    "max |PV-SV|", "flow on (s)", "delivered (unit x min)"};

}  // namespace

// One set of controls serves all tabs: ApplyChoices copies the boxes and the axis into every open
// run's view, while the labels and the table below show the current tab only. The widgets get this
// window as their parent, so Qt deletes them with it.
Frm_Run_Review::Frm_Run_Review(Platform& platform, QWidget* parent)
    : QWidget(parent), platform_(platform) {
  setWindowTitle("Run Review");
  resize(1280, 800);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  BT_Open = new QPushButton("Open...", this);
  BT_Overlay = new QPushButton("Overlay...", this);
  BT_Fit = new QPushButton("Fit all", this);
  BT_Export = new QPushButton("Export picture...", this);
  BT_Export_Range = new QPushButton("Export range CSV...", this);
  Combo_Axis = new QComboBox(this);
  Combo_Axis->addItems({"Sample number", "Elapsed time", "Local time"});
  // Elapsed time is the first choice. ApplyChoices casts the index to TimeAxis, so the items must
  // stay in the order of that enum.
  Combo_Axis->setCurrentIndex(1);
  for (QPushButton* b : {BT_Open, BT_Overlay, BT_Fit, BT_Export, BT_Export_Range}) {
    bar->addWidget(b);
  }
  bar->addWidget(Combo_Axis);
  for (int c = 0; c < 8; ++c) {
    Check_Channel[c] = new QCheckBox("CH" + QString::number(c + 1), this);
    // Set before the signal is connected, so that building the window does not call ApplyChoices.
    Check_Channel[c]->setChecked(true);
    bar->addWidget(Check_Channel[c]);
    connect(Check_Channel[c], &QCheckBox::toggled, this, [this] { ApplyChoices(); });
  }
  Check_SV = new QCheckBox("SV", this);
  Check_SV->setChecked(true);
  bar->addWidget(Check_SV);
  bar->addStretch();
  layout->addLayout(bar);

  Tabs = new QTabWidget(this);
  Tabs->setTabsClosable(true);
  layout->addWidget(Tabs, 1);
  Lab_Cursor = new QLabel(this);
  Lab_Cursor->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Lab_Cursor);
  Lab_Note = new QLabel(this);
  layout->addWidget(Lab_Note);
  Table_Stats = new QTableWidget(0, 9, this);
  for (int i = 0; i < 9; ++i) {
    Table_Stats->setHorizontalHeaderItem(i, new QTableWidgetItem(kStatColumns[i]));
  }
  Table_Stats->verticalHeader()->hide();
  Table_Stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table_Stats->setMaximumHeight(200);
  layout->addWidget(Table_Stats);

  connect(BT_Open, &QPushButton::clicked, this, [this] { BT_Open_Click(); });
  connect(BT_Overlay, &QPushButton::clicked, this, [this] { BT_Overlay_Click(); });
  connect(BT_Fit, &QPushButton::clicked, this, [this] { BT_Fit_Click(); });
  connect(BT_Export, &QPushButton::clicked, this, [this] { BT_Export_Click(); });
  connect(BT_Export_Range, &QPushButton::clicked, this, [this] { BT_Export_Range_Click(); });
  connect(Combo_Axis, &QComboBox::currentIndexChanged, this, [this] { ApplyChoices(); });
  connect(Check_SV, &QCheckBox::toggled, this, [this] { ApplyChoices(); });
  // Also fires when a first tab is added or the last one goes; without a current run the three
  // functions clear what they show.
  connect(Tabs, &QTabWidget::currentChanged, this, [this] {
    ShowCursor();
    ShowStats();
    ShowNote();
  });
  connect(Tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
    QWidget* page = Tabs->widget(index);
    Tabs->removeTab(index);
    std::erase_if(runs_, [page](const auto& r) { return r->plot == page; });
    delete page;
  });
}

Frm_Run_Review::~Frm_Run_Review() {
  // The pictures refer to the runs; they go first.
  while (Tabs->count() > 0) delete Tabs->widget(0);
}

// Finds the run by its picture, null when no tab is open. The run stays owned by runs_, and the
// pointer is good until its tab is closed.
Frm_Run_Review::OpenRun* Frm_Run_Review::Current() const {
  QWidget* page = Tabs->currentWidget();
  for (const auto& r : runs_) {
    if (r->plot == page) return r.get();
  }
  return nullptr;
}

RunPlotWidget* Frm_Run_Review::CurrentPlot() const {
  OpenRun* r = Current();
  return r == nullptr ? nullptr : r->plot;
}

// Reads on the window's own thread. An empty result has already been explained to the operator, by
// the note after a cancel or by a message after an error, so callers just give up.
std::optional<RunData> Frm_Run_Review::ReadWithProgress(const std::filesystem::path& path) {
  QProgressDialog progress("Reading " + PathText(path.filename()), "Cancel", 0, kProgressSteps,
                           this);
  progress.setWindowModality(Qt::WindowModal);
  progress.setMinimumDuration(kProgressAfterMs);
  try {
    std::optional<RunData> run = ReadRunFile(path, [&](double share) {
      // Stops at 999 of 1000, since a QProgressDialog resets itself on reaching its maximum: a
      // share of 0.5 gives 499, a share of 1 gives 999.
      progress.setValue(static_cast<int>(share * (kProgressSteps - 1)));
      // Without this the dialog would neither repaint nor receive the click on Cancel, because the
      // read keeps the event loop from running.
      QCoreApplication::processEvents();
      return !progress.wasCanceled();
    });
    // Errors arrive as exceptions, so an empty result without one is a cancel.
    if (!run)
      Lab_Note->setText("Reading " + PathText(path.filename()) + " cancelled: nothing opened");
    return run;
  } catch (const RunFileError& e) {
    platform_.ShowMessage(e.what());
  } catch (const RunTimeError& e) {
    platform_.ShowMessage(path.string() + ": " + e.description);
  }
  return std::nullopt;
}

bool Frm_Run_Review::OpenFile(const std::filesystem::path& path) {
  std::optional<RunData> run = ReadWithProgress(path);
  if (!run) return false;
  auto open = std::make_unique<OpenRun>();
  open->run = std::move(*run);
  // The index of the last sample: 99 for a run of 100. The cast comes before the subtraction, so
  // an empty run gives -1 and not a huge unsigned number.
  open->events = ReadRunEvents(path, static_cast<int64_t>(open->run.Samples()) - 1);
  // The picture refers to the run and its events inside the OpenRun, so both must be filled in
  // first. The OpenRun lives on the heap and keeps its address when its unique_ptr moves into
  // runs_.
  open->plot = new RunPlotWidget(open->run, open->events, Tabs);
  // Taken before the move, which leaves `open` empty.
  OpenRun* added = open.get();
  runs_.push_back(std::move(open));
  added->plot->on_change = [this, added] {
    // The label and the table belong to the current tab, so a change in another picture needs no
    // refresh.
    if (Current() != added) return;
    ShowCursor();
    ShowStats();
  };
  // The run is in runs_ by now, as the tab change raised here looks it up through Current().
  Tabs->addTab(added->plot, PathText(path.filename()));
  Tabs->setCurrentWidget(added->plot);
  // The new picture's view does not know the window's boxes and axis yet; it gets them before it
  // is fitted.
  ApplyChoices();
  added->plot->FitAll();
  ShowNote();
  return true;
}

bool Frm_Run_Review::OpenOverlay(const std::filesystem::path& path) {
  OpenRun* current = Current();
  if (current == nullptr) return false;
  std::optional<RunData> other = ReadWithProgress(path);
  if (!other) return false;
  // The OpenRun owns the second run and the picture only points to it, so it is stored before the
  // pointer is set. A further overlay replaces this one.
  current->overlay = std::move(*other);
  current->plot->overlay = &*current->overlay;
  current->plot->Redraw();
  ShowNote();
  return true;
}

bool Frm_Run_Review::ExportPicture(const std::filesystem::path& path) {
  RunPlotWidget* plot = CurrentPlot();
  if (plot == nullptr) return false;
  // A copy, so that leaving the cursor out of the exported picture does not remove it from the
  // screen.
  PlotView view = plot->view;
  view.cursor.reset();
  const std::string failure = WritePlotFile(path, plot->run, plot->events, view, plot->overlay);
  if (!failure.empty()) platform_.ShowMessage(failure);
  return failure.empty();
}

bool Frm_Run_Review::ExportRangeCsv(const std::filesystem::path& path) {
  OpenRun* current = Current();
  if (current == nullptr) return false;
  if (!current->plot->view.selection) {
    platform_.ShowMessage("Select a range first: Shift and drag across the picture.");
    return false;
  }
  try {
    // The same two ends that ShowStats hands to ColumnRangeStats.
    const SampleSpan span = *current->plot->view.selection;
    ExportRange(current->run, static_cast<std::size_t>(span.first),
                static_cast<std::size_t>(span.last), path);
    return true;
  } catch (const RunTimeError& e) {
    platform_.ShowMessage(path.string() + ": " + e.description);
    return false;
  }
}

// Where the file dialogs start: DATA/2026 in the year 2026, else DATA, else the program folder.
// The calls with an error code return false for a folder that cannot be looked up, where the
// others would throw.
std::filesystem::path Frm_Run_Review::DataFolder() {
  const std::filesystem::path data = platform_.ProgramFolder() / "DATA";
  const std::filesystem::path year = data / std::to_string(platform_.Now().year);
  std::error_code ec;
  if (std::filesystem::is_directory(year, ec)) return year;
  return std::filesystem::is_directory(data, ec) ? data : platform_.ProgramFolder();
}

void Frm_Run_Review::BT_Open_Click() {
  const QStringList files = QFileDialog::getOpenFileNames(
      this, "Open a saved run", PathText(DataFolder()), "Logging files (*.CSV *.csv)");
  // A file that fails is reported on its own and does not keep the next ones from opening.
  for (const QString& file : files) OpenFile(file.toStdString());
}

void Frm_Run_Review::BT_Overlay_Click() {
  // Asked before the dialog, so nobody picks a file that has no run to lie over.
  if (Current() == nullptr) return;
  const QString file =
      QFileDialog::getOpenFileName(this, "Lay a second run over this one", PathText(DataFolder()),
                                   "Logging files (*.CSV *.csv)");
  if (!file.isEmpty()) OpenOverlay(file.toStdString());
}

void Frm_Run_Review::BT_Fit_Click() {
  if (RunPlotWidget* plot = CurrentPlot()) plot->FitAll();
}

void Frm_Run_Review::BT_Export_Click() {
  if (Current() == nullptr) return;
  const QString file = QFileDialog::getSaveFileName(
      this, "Export the picture", PathText(DataFolder()),
      "PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
  if (!file.isEmpty()) ExportPicture(file.toStdString());
}

void Frm_Run_Review::BT_Export_Range_Click() {
  if (Current() == nullptr) return;
  const QString file = QFileDialog::getSaveFileName(this, "Export the selected range",
                                                    PathText(DataFolder()), "Logging file (*.CSV)");
  if (!file.isEmpty()) ExportRangeCsv(file.toStdString());
}

// Hidden tabs are brought up to date as well, so switching to one needs no further step.
void Frm_Run_Review::ApplyChoices() {
  for (const auto& r : runs_) {
    PlotView& view = r->plot->view;
    for (int c = 0; c < 8; ++c) view.channel_shown[c] = Check_Channel[c]->isChecked();
    view.sv_shown = Check_SV->isChecked();
    view.axis = static_cast<TimeAxis>(Combo_Axis->currentIndex());
    r->plot->Redraw();
  }
}

void Frm_Run_Review::ShowCursor() {
  OpenRun* current = Current();
  if (current == nullptr || !current->plot->view.cursor) {
    Lab_Cursor->clear();
    return;
  }
  const PlotView& view = current->plot->view;
  // Indexes the columns without a check, so the cursor must lie below the run's sample count.
  const auto n = static_cast<std::size_t>(*view.cursor);
  const RunData& run = current->run;
  std::string text = "Sample " + std::to_string(n) + "   " +
                     TimeText(TimeAxis::Elapsed, run.start, static_cast<int64_t>(n));
  // Local time needs the run's start; a run without one shows only the elapsed time.
  if (run.start) text += "   " + TimeText(TimeAxis::LocalTime, run.start, static_cast<int64_t>(n));
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    // `c` is the column in the file's data and `channel` the station's channel: with channels {0,
    // 3}, column 1 is CH4.
    const int channel = run.channels[c];
    if (!view.channel_shown[channel]) continue;
    text += "   CH" + std::to_string(channel + 1) + " PV " + ValueText(run.pv[c][n]);
    if (view.sv_shown) text += " SV " + ValueText(run.sv[c][n]);
  }
  Lab_Cursor->setText(Text(text));
}

void Frm_Run_Review::ShowStats() {
  OpenRun* current = Current();
  if (current == nullptr || !current->plot->view.selection) {
    Table_Stats->setRowCount(0);
    return;
  }
  const RunData& run = current->run;
  const SampleSpan span = *current->plot->view.selection;
  // One row for each recorded channel, including those whose box is cleared.
  Table_Stats->setRowCount(static_cast<int>(run.channels.size()));
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    const RangeStats s = ColumnRangeStats(run, c, static_cast<std::size_t>(span.first),
                                          static_cast<std::size_t>(span.last));
    const std::string cells[] = {"CH" + std::to_string(run.channels[c] + 1),
                                 StatText(s.pv_mean),
                                 StatText(s.pv_min),
                                 StatText(s.pv_max),
                                 StatText(s.pv_stddev),
                                 StatText(s.mean_deviation),
                                 StatText(s.max_deviation),
                                 std::to_string(s.flow_seconds),
                                 StatText(s.delivered)};
    for (int i = 0; i < 9; ++i) {
      // The table takes ownership of the new item and deletes the one it replaces.
      Table_Stats->setItem(static_cast<int>(c), i, new QTableWidgetItem(Text(cells[i])));
    }
  }
}

void Frm_Run_Review::ShowNote() {
  OpenRun* current = Current();
  if (current == nullptr) {
    Lab_Note->clear();
    return;
  }
  // Up to three parts share the line, with three spaces put in front of a part only when something
  // precedes it. Setting the text also replaces an earlier note about a cancelled read.
  std::string note = SkippedRowsNote(current->run);
  if (current->events.skipped_lines > 0) {
    note += (note.empty() ? "" : "   ") + std::to_string(current->events.skipped_lines) +
            " lines of the event file skipped";
  }
  if (current->overlay) {
    note += (note.empty() ? "" : "   ") + std::string("Laid over: ") +
            current->overlay->path.filename().string();
  }
  Lab_Note->setText(Text(note));
}
