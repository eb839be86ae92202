// SPDX-License-Identifier: MIT
#include "review/frm_run_review.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPainter>
#include <QPrinter>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSettings>
#include <QSplitter>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QUrl>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <vector>

#include "common/number_text.h"
#include "common/run_time_error.h"
#include "protocol/port_watch.h"
#include "review/qt_plot_export.h"
#include "review/range_export.h"
#include "review/range_stats.h"
#include "review/range_table.h"
#include "review/run_clock.h"
#include "review/run_reading.h"
#include "station/platform.h"
#include "storage/file_io.h"
#include "storage/logging_journal.h"
#include "values/value_formats.h"

namespace {

namespace fs = std::filesystem;

// Reading that takes longer than this shows its progress and a Cancel button.
constexpr int kProgressAfterMs = 250;
// Load scales a share between 0 and 1 to this range, fine enough for the bar to move smoothly on a
// long file.
constexpr int kProgressSteps = 1000;
// A followed file is looked at this often: its new rows show within the second.
constexpr int kFollowMs = 250;
// Remember drops the entries at the end of the list, the ones opened longest ago, once it is
// longer than this.
constexpr int kRecentFiles = 8;
// Pixels across a printed page's picture: thin lines that still read on paper.
constexpr int kPrintWidth = 1600;
// Double semicolons part the choices of the dialog. Both cases of the ending are listed because a
// file system may tell them apart.
constexpr const char* kRunFilter =
    "Logging files (*.CSV *.csv);;The station's logging journal (*.journal);;All files (*)";

// Qt takes the bytes as UTF-8, which the Δ signs in the measuring text rely on.
QString Text(const std::string& text) {
  return QString::fromStdString(text);
}

QString PathText(const fs::path& path) {
  return QString::fromStdString(path.string());
}

// The user's settings file of kvx-review; tests point QSettings' user scope elsewhere.
QSettings Settings() {
  // IniFormat makes this a file on Windows too, where the native format is the registry. A
  // QSettings can be neither copied nor moved, so it has to be built in the return statement.
  return QSettings(QSettings::IniFormat, QSettings::UserScope, "KVX", "kvx-review");
}

// NAN stands for "no sample there", so callers may ask for a sample outside the run. With a
// laid-over run offset by 15, sample 10 of the run shown asks for sample -5 and gets NAN.
double At(const std::vector<double>& column, int64_t n) {
  return n >= 0 && static_cast<std::size_t>(n) < column.size() ? column[n] : NAN;
}

// Home and Esc are bound in BuildMenus; a key changed there has to be changed in this text as
// well.
const char* const kKeys =
    "Wheel: zoom the time about the pointer; Ctrl + wheel: zoom the values.\n"
    "Left drag: pan; right drag: zoom to the rubber band; Home or \"Fit all\": the whole run.\n"
    "Click: the first measuring cursor, a second click the second, a third a new pair.\n"
    "Shift + drag: select a range; its statistics show in the table.\n"
    "Ctrl + drag: move the run laid over this one.\n"
    "Esc: end a drag, else clear the selection and the measuring cursors.";

}  // namespace

// Each tab is one entry of runs_, found again through its picture. The order here matters: widgets
// first, then the menus, then the handlers, then the saved settings, whose changes run those
// handlers while runs_ is still empty, and last the handlers that save.
Frm_Run_Review::Frm_Run_Review(Platform& platform, ReviewDialogs& dialogs, QWidget* parent)
    : QWidget(parent), platform_(platform), dialogs_(dialogs) {
  setWindowTitle(kReviewTitle);
  setAcceptDrops(true);
  resize(1280, 800);
  auto* layout = new QVBoxLayout(this);
  auto* bar = new QHBoxLayout;
  BT_Open = new QPushButton("Open...", this);
  BT_Overlay = new QPushButton("Lay over...", this);
  BT_Fit = new QPushButton("Fit all", this);
  BT_Export = new QPushButton("Export picture...", this);
  BT_Export_Range = new QPushButton("Export range CSV...", this);
  Combo_Axis = new QComboBox(this);
  // TakeChoices casts the index to TimeAxis, so the items keep that enum's order. The index is
  // also what the settings file holds: a new order would change the meaning of saved choices.
  Combo_Axis->addItems({"Sample number", "Elapsed time", "Local time"});
  Combo_Axis->setCurrentIndex(1);
  // In the order of ValueScale and Theme.
  Combo_Scale = new QComboBox(this);
  Combo_Scale->addItems({"Shared value axis", "% of full scale", "Axis per unit"});
  Combo_Theme = new QComboBox(this);
  Combo_Theme->addItems({"Dark", "Light"});
  for (QPushButton* b : {BT_Open, BT_Overlay, BT_Fit, BT_Export, BT_Export_Range}) {
    // A click on the bar then leaves the keyboard focus with the picture.
    b->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(b);
  }
  for (QComboBox* combo : {Combo_Axis, Combo_Scale, Combo_Theme}) {
    combo->setFocusPolicy(Qt::NoFocus);
    bar->addWidget(combo);
  }
  bar->addStretch();
  // The channels on a row of their own, so the window fits a small screen.
  auto* channels = new QHBoxLayout;
  // The boxes are made once for all eight channels and ShowChannels hides those the current run
  // lacks. Index 0 is labelled CH1.
  for (int c = 0; c < 8; ++c) {
    Check_Channel[c] = new QCheckBox("CH" + QString::number(c + 1), this);
    Check_Channel[c]->setChecked(true);
    channels->addWidget(Check_Channel[c]);
    connect(Check_Channel[c], &QCheckBox::toggled, this, [this] {
      // The axes per unit follow the units shown.
      if (Combo_Scale->currentIndex() == static_cast<int>(ValueScale::PerUnit)) {
        // FitValues takes the choices and redraws as well, so ApplyChoices is not needed after it.
        FitValues();
      } else {
        ApplyChoices();
      }
    });
  }
  Check_SV = new QCheckBox("SV", this);
  Check_SV->setChecked(true);
  channels->addWidget(Check_SV);
  channels->addStretch();
  layout->addLayout(bar);
  layout->addLayout(channels);

  Split = new QSplitter(Qt::Vertical, this);
  Tabs = new QTabWidget(Split);
  Tabs->setTabsClosable(true);
  auto* pane = new QWidget(Split);
  auto* pane_layout = new QVBoxLayout(pane);
  pane_layout->setContentsMargins(0, 0, 0, 0);
  Lab_Range = new QLabel(pane);
  Lab_Range->setWordWrap(true);
  Lab_Range->setTextInteractionFlags(Qt::TextSelectableByMouse);
  pane_layout->addWidget(Lab_Range);
  const std::vector<std::string>& columns = RangeColumns();
  // Starts without rows; ShowStats sets them for each selection. The cells of RangeCells are
  // placed by position under these headings, so both must keep one order.
  Table_Stats = new QTableWidget(0, static_cast<int>(columns.size()), pane);
  for (std::size_t i = 0; i < columns.size(); ++i) {
    Table_Stats->setHorizontalHeaderItem(static_cast<int>(i),
                                         new QTableWidgetItem(Text(columns[i])));
  }
  Table_Stats->verticalHeader()->hide();
  Table_Stats->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Table_Stats->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  auto* copy = new QAction("Copy", Table_Stats);
  copy->setShortcut(QKeySequence::Copy);
  // Copy then acts only while the table has the focus and does not take the key from the labels,
  // whose text can be selected and copied too.
  copy->setShortcutContext(Qt::WidgetShortcut);
  connect(copy, &QAction::triggered, this, [this] { CopySelectedCells(); });
  Table_Stats->addAction(copy);
  pane_layout->addWidget(Table_Stats);
  // Adding them in this order puts the picture above the table and makes it index 0 for the
  // stretch factor, so extra height goes to the picture.
  Split->addWidget(Tabs);
  Split->addWidget(pane);
  Split->setStretchFactor(0, 1);
  Split->setChildrenCollapsible(false);
  layout->addWidget(Split, 1);
  Lab_Cursor = new QLabel(this);
  Lab_Cursor->setWordWrap(true);
  Lab_Cursor->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Lab_Cursor);
  Lab_Measure = new QLabel(this);
  Lab_Measure->setWordWrap(true);
  Lab_Measure->setTextInteractionFlags(Qt::TextSelectableByMouse);
  layout->addWidget(Lab_Measure);
  Lab_Note = new QLabel(this);
  Lab_Note->setWordWrap(true);
  layout->addWidget(Lab_Note);

  // One timer serves all followed tabs. It is not started here but in SetFollow, and runs only
  // while some run is followed.
  Timer_Follow = new QTimer(this);
  Timer_Follow->setInterval(kFollowMs);
  connect(Timer_Follow, &QTimer::timeout, this, [this] { Timer_Follow_Timer(); });

  BuildMenus();
  // BuildMenus creates Menu_Bar, so it has to come first.
  layout->setMenuBar(Menu_Bar);

  connect(BT_Open, &QPushButton::clicked, this, [this] { BT_Open_Click(); });
  connect(BT_Overlay, &QPushButton::clicked, this, [this] { BT_Overlay_Click(); });
  connect(BT_Fit, &QPushButton::clicked, this, [this] { BT_Fit_Click(); });
  connect(BT_Export, &QPushButton::clicked, this, [this] { BT_Export_Click(); });
  connect(BT_Export_Range, &QPushButton::clicked, this, [this] { BT_Export_Range_Click(); });
  connect(Combo_Axis, &QComboBox::currentIndexChanged, this, [this] { ApplyChoices(); });
  connect(Combo_Theme, &QComboBox::currentIndexChanged, this, [this] { ApplyChoices(); });
  // Another scale needs other value ranges, so this choice fits the values anew, where the axis
  // and the theme only need a redraw.
  connect(Combo_Scale, &QComboBox::currentIndexChanged, this, [this] { FitValues(); });
  connect(Check_SV, &QCheckBox::toggled, this, [this] { ApplyChoices(); });
  // Also runs when the first tab is added and when the last one goes. With no run left, Current
  // gives null and the Show methods clear their labels and the table.
  connect(Tabs, &QTabWidget::currentChanged, this, [this] {
    const OpenRun* current = Current();
    // setChecked does not emit triggered, so showing the state of another tab does not call
    // SetFollow.
    Act_Follow->setChecked(current != nullptr && current->follow);
    ShowChannels();
    ShowCursor();
    ShowMeasure();
    ShowStats();
    ShowNote();
    // The keys go to the picture, whatever was clicked to show it.
    if (current != nullptr) current->plot->setFocus();
  });
  connect(Tabs, &QTabWidget::tabCloseRequested, this, [this](int index) {
    QWidget* page = Tabs->widget(index);
    // removeTab takes the page out without deleting it, which is why it is deleted below. If the
    // current tab goes, the handler above shows the one that takes its place.
    Tabs->removeTab(index);
    std::erase_if(runs_, [page](const auto& r) { return r->plot == page; });
    delete page;
    if (std::none_of(runs_.begin(), runs_.end(), [](const auto& r) { return r->follow; })) {
      Timer_Follow->stop();
    }
  });

  QSettings settings = Settings();
  // With nothing saved this gets an empty array and changes nothing, so the size of 1280 by 800
  // set above stays.
  restoreGeometry(settings.value("geometry").toByteArray());
  // The saved place may come from a larger screen or one no longer attached, so the window is
  // fitted after it is restored.
  FitToScreen();
  // The picture gets most of the height until the operator moves the splitter.
  if (!Split->restoreState(settings.value("splitter").toByteArray())) Split->setSizes({600, 160});
  // The settings file can be edited by hand: a time axis of 7 becomes 2 and one of -3 becomes 0,
  // so the index always names an item and casts to a known enum value.
  Combo_Axis->setCurrentIndex(std::clamp(settings.value("time_axis", 1).toInt(), 0, 2));
  Combo_Scale->setCurrentIndex(std::clamp(settings.value("value_scale", 0).toInt(), 0, 2));
  Combo_Theme->setCurrentIndex(std::clamp(settings.value("theme", 0).toInt(), 0, 1));
  Check_SV->setChecked(settings.value("sv_shown", true).toBool());
  ShowRecent();
  // Connected only after the values are restored. KeepChoices writes all four at once, so
  // restoring the time axis would otherwise overwrite the saved value scale with 0 before it is
  // read.
  for (QComboBox* combo : {Combo_Axis, Combo_Scale, Combo_Theme}) {
    connect(combo, &QComboBox::currentIndexChanged, this, [this] { KeepChoices(); });
  }
  connect(Check_SV, &QCheckBox::toggled, this, [this] { KeepChoices(); });
}

// Deleting page 0 also takes it out of the tabs, so the count falls to 0. Left to Qt, the pages
// would be deleted in the QWidget destructor, after runs_ and the other members are gone.
Frm_Run_Review::~Frm_Run_Review() {
  // The pictures refer to the runs; they go first.
  while (Tabs->count() > 0) delete Tabs->widget(0);
}

// Has to run before ShowRecent, ShowStats and the first change of tab, which use the menus and
// actions made here.
void Frm_Run_Review::BuildMenus() {
  // The same keys on every desktop: the platform's own sequences differ (Close is Ctrl+F4 on some).
  Menu_Bar = new QMenuBar(this);
  QMenu* file = Menu_Bar->addMenu("&File");
  Act_Open = file->addAction("&Open...", QKeySequence(Qt::CTRL | Qt::Key_O), this,
                             [this] { BT_Open_Click(); });
  Menu_Recent = file->addMenu("Open &recent");
  file->addAction("&Lay over...", this, [this] { BT_Overlay_Click(); });
  Act_Reload = file->addAction("Re&load", QKeySequence(Qt::Key_F5), this, [this] { Reload(); });
  Act_Follow = file->addAction("&Follow the file as it grows");
  Act_Follow->setCheckable(true);
  // Connected to triggered, not toggled: only a choice by the user gets here, so SetFollow can set
  // the tick itself without being called again.
  connect(Act_Follow, &QAction::triggered, this, [this](bool on) { SetFollow(on); });
  file->addSeparator();
  Act_Export = file->addAction("&Export picture...", QKeySequence(Qt::CTRL | Qt::Key_S), this,
                               [this] { BT_Export_Click(); });
  Act_Export_Range =
      file->addAction("Export range &CSV...", this, [this] { BT_Export_Range_Click(); });
  Act_Copy_Table = file->addAction("Copy &table", QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_C),
                                   this, [this] { CopyTable(); });
  Act_Export_Table =
      file->addAction("Export table C&SV...", this, [this] { BT_Export_Table_Click(); });
  Act_Print = file->addAction("&Print...", QKeySequence(Qt::CTRL | Qt::Key_P), this,
                              [this] { Print_Click(); });
  file->addSeparator();
  Act_Close = file->addAction("&Close tab", QKeySequence(Qt::CTRL | Qt::Key_W), this, [this] {
    // Sends the tab bar's own signal, so the key and the close button share one handler. Without
    // tabs the current index is -1, hence the check.
    if (Tabs->count() > 0) emit Tabs->tabCloseRequested(Tabs->currentIndex());
  });
  // Goes through close() and so through closeEvent, which saves the window's place.
  Act_Quit =
      file->addAction("&Quit", QKeySequence(Qt::CTRL | Qt::Key_Q), this, [this] { close(); });

  QMenu* view = Menu_Bar->addMenu("&View");
  view->addAction("&Fit all", QKeySequence(Qt::Key_Home), this, [this] { BT_Fit_Click(); });
  view->addAction("Overlay &offset...", this, [this] { Offset_Click(); });
  Act_Escape =
      view->addAction("&End drag or selection", QKeySequence(Qt::Key_Escape), this, [this] {
        if (RunPlotWidget* plot = CurrentPlot()) plot->EndDragOrSelection();
      });
  QMenu* help = Menu_Bar->addMenu("&Help");
  help->addAction("&Keys and mouse", this, [this] { platform_.ShowMessage(kKeys); });
  help->addAction("&About Run Review", this, [this] {
    platform_.ShowMessage("KVX Run Review " + std::to_string(KVX_VERSION_MAJOR) + "." +
                          std::to_string(KVX_VERSION_MINOR) + "." +
                          std::to_string(KVX_VERSION_PATCH) +
                          ": saved and growing runs of the KVX station, MIT licence.");
  });
  // The shortcuts work wherever the focus is in the window, the picture included.
  for (QAction* action : Menu_Bar->actions()) {
    for (QAction* entry : action->menu()->actions()) entry->setShortcutContext(Qt::WindowShortcut);
  }
  // The window holds the actions too, so their keys do not depend on the menu bar being shown. The
  // Help entries have no keys and are left out.
  addActions(file->actions());
  addActions(view->actions());
}

// Matched by the page and not by its index, so runs_ need not be in the order of the tabs. Null
// when no tab is open. The entry belongs to runs_ and is gone once its tab is closed.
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

// Gives none on failure and on Cancel alike, and has told the user by then, so callers just
// return. A quiet reading, used while following, writes to the note line instead of opening a
// message box every time, and shows no progress.
std::optional<OpenedRun> Frm_Run_Review::Load(const fs::path& path, bool quiet) {
  auto fail = [&](const std::string& text) {
    if (quiet) {
      // Followed: a file caught while it is cut or replaced is read at the next look.
      Lab_Note->setText("Following " + PathText(path.filename()) + ": " + Text(text));
    } else {
      platform_.ShowMessage(text);
    }
    return std::nullopt;
  };
  try {
    std::optional<OpenedRun> opened;
    if (quiet) {
      // The leading colons name the free function; inside this class, OpenRun alone is the struct
      // of an open tab.
      opened = ::OpenRun(path);
    } else {
      // Lives in this block only, so it is gone before a catch below shows its message, when the
      // reading throws.
      QProgressDialog progress("Reading " + PathText(path.filename()), "Cancel", 0, kProgressSteps,
                               this);
      progress.setWindowModality(Qt::WindowModal);
      progress.setMinimumDuration(kProgressAfterMs);
      opened = ::OpenRun(path, [&](double share) {
        // A share of 1 gives 999, one short of the maximum. A QProgressDialog that reaches its
        // maximum resets and hides itself, and here it should stay until the reading has returned.
        progress.setValue(static_cast<int>(share * (kProgressSteps - 1)));
        // The reading keeps the window's thread busy; without this a click on Cancel would not be
        // seen. Returning false asks the reading to stop.
        QCoreApplication::processEvents();
        return !progress.wasCanceled();
      });
    }
    if (!opened) {
      Lab_Note->setText("Reading " + PathText(path.filename()) + " cancelled: nothing opened");
      return std::nullopt;
    }
    return opened;
  } catch (const RunFileError& e) {
    return fail(e.what());
  } catch (const RunTimeError& e) {
    // Here the path is put in front of the description, while the text of a RunFileError is shown
    // as it is.
    return fail(path.string() + ": " + e.description);
  }
}

namespace {

// Size and time of the last write; none when the file cannot be looked at.
std::optional<std::pair<std::uintmax_t, fs::file_time_type>> Look(const fs::path& path) {
  // The error_code overloads do not throw for a missing file. If it disappears between the two
  // calls, the second one gives none as well.
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(path, ec);
  if (ec) return std::nullopt;
  const fs::file_time_type written = fs::last_write_time(path, ec);
  if (ec) return std::nullopt;
  return std::pair{size, written};
}

}  // namespace

bool Frm_Run_Review::OpenFile(const fs::path& path) {
  // Looked at before the reading: rows added while it runs leave this mark older than the file, so
  // following sees a change at its next look. A mark taken afterwards could hide those rows.
  const auto look = Look(path);
  std::optional<OpenedRun> loaded = Load(path, false);
  if (!loaded) return false;
  auto open = std::make_unique<OpenRun>();
  open->run = std::move(loaded->run);
  open->events = std::move(loaded->events);
  if (look) open->mark = {look->first, look->second};
  // The picture refers to the run and events inside *open. They sit on the heap, so moving the
  // pointer into runs_, or runs_ growing, leaves them where they are.
  open->plot = new RunPlotWidget(open->run, open->events, Tabs);
  OpenRun* added = open.get();
  // Must come before addTab: adding the first tab changes the current one, and that handler looks
  // the run up in runs_.
  runs_.push_back(std::move(open));
  added->plot->on_change = [this, added] {
    // A followed run can change behind another tab; the labels and the table belong to the tab in
    // front.
    if (Current() != added) return;
    ShowCursor();
    ShowMeasure();
    ShowStats();
  };
  Tabs->addTab(added->plot, PathText(path.filename()));
  Tabs->setCurrentWidget(added->plot);
  // The choices go first, so that FitAll works on a view that already has this window's channels
  // and scale.
  ApplyChoices();
  added->plot->FitAll();
  ShowNote();
  // Reached only after a successful reading, so a file that failed or was cancelled does not enter
  // the list.
  Remember(path);
  return true;
}

// Replaces the run and its events in place, for Reload and for following. The view, the selection
// and the overlay stay with the tab.
bool Frm_Run_Review::ReadAgain(OpenRun& open, bool quiet) {
  const fs::path path = open.run.path;
  const auto look = Look(path);
  // A file that does not read as it is now is read again only once it changes.
  if (look) open.mark = {look->first, look->second};
  std::optional<OpenedRun> fresh = Load(path, quiet);
  // Apart from the mark nothing has changed yet, so after a failure the old run stays on show.
  if (!fresh) return false;
  // Counted before the old run is moved over; FollowNewestEnd needs the length the picture had
  // until now.
  const std::size_t old_samples = open.run.Samples();
  // The comparison needs the old and the fresh run side by side, so it comes before the move.
  TellSwitch(open, ChangeBetween(open.run, fresh->run), fresh->run);
  // Assigned into the same object, because the picture refers to it.
  open.run = std::move(fresh->run);
  open.events = std::move(fresh->events);
  // After the events are replaced, as they decide which channels count as absent.
  TakeChoices(open);
  open.plot->FollowNewestEnd(old_samples);
  // A run behind another tab needs no labels now; the change of tab shows them later.
  if (&open == Current()) {
    ShowChannels();
    ShowNote();
  }
  return true;
}

// A file that only grew leaves the text and the tab's name alone, so "(next run)" stays until
// another switch. The clock time is when the switch was noticed, not when the file was written. A
// run without a start time is told without the part in brackets.
void Frm_Run_Review::TellSwitch(OpenRun& open, FollowChange change, const RunData& now) {
  if (change == FollowChange::Grew) return;
  const std::string clock = ClockText(platform_.Now());
  const std::string name = now.path.filename().string();
  if (change == FollowChange::NextRun) {
    open.switched =
        name + " holds the next run since " + clock +
        (now.start ? " (started " + ReadoutTimeText(TimeAxis::LocalTime, now.start, 0) + ")"
                   : std::string()) +
        ": shown now";
  } else {
    open.switched = name + " was replaced by another run at " + clock + ": shown now";
  }
  const int index = Tabs->indexOf(open.plot);
  if (index >= 0) {
    Tabs->setTabText(index, PathText(now.path.filename()) +
                                (change == FollowChange::NextRun ? " (next run)" : " (replaced)"));
  }
}

// Not quiet: the user asked for it, so progress and failures are shown. False also when no run is
// open.
bool Frm_Run_Review::Reload() {
  OpenRun* current = Current();
  return current != nullptr && ReadAgain(*current, false);
}

void Frm_Run_Review::SetFollow(bool on) {
  OpenRun* current = Current();
  if (current == nullptr) {
    // The click has already ticked the entry by itself; with no run open the tick is taken back.
    Act_Follow->setChecked(false);
    return;
  }
  current->follow = on;
  Act_Follow->setChecked(on);
  ShowNote();
  if (on) {
    Timer_Follow->start();
    // Looks at once instead of waiting for the first interval.
    Timer_Follow_Timer();
  } else if (std::none_of(runs_.begin(), runs_.end(), [](const auto& r) { return r->follow; })) {
    // Other tabs may still be followed, so the timer stops only with the last of them.
    Timer_Follow->stop();
  }
}

void Frm_Run_Review::Timer_Follow_Timer() {
  // Times the readings of all followed runs together, as they share one timer. If they take 1000
  // ms, the next look comes after 4000 ms; if they take 10 ms, four times that is below 250 ms, so
  // 250 ms is used.
  QElapsedTimer reading;
  reading.start();
  for (const auto& r : runs_) {
    if (!r->follow) continue;
    const auto look = Look(r->run.path);
    // A missing file is passed over and its run stays on show. Any difference in size or time
    // counts, a smaller size too, since a new run can begin under the old name.
    if (!look || FileMark{look->first, look->second} == r->mark) continue;
    ReadAgain(*r, true);
  }
  // A file read whole at each change: a long one is looked at less often, so reading it never
  // takes more than a fifth of the window's time.
  Timer_Follow->setInterval(std::max<int>(kFollowMs, static_cast<int>(4 * reading.elapsed())));
}

// Read before anything is changed, so a failed or cancelled reading keeps the overlay that was
// there. The overlay is read once: following and Reload read only the run beneath it.
bool Frm_Run_Review::OpenOverlay(const fs::path& path) {
  OpenRun* current = Current();
  if (current == nullptr) return false;
  std::optional<OpenedRun> other = Load(path, false);
  if (!other) return false;
  current->overlay = std::move(other->run);
  current->overlay_events = std::move(other->events);
  // The picture gets plain pointers into this tab's entry, which owns the laid-over run and its
  // events.
  current->plot->overlay = &*current->overlay;
  current->plot->overlay_events = &current->overlay_events;
  current->plot->Redraw();
  ShowNote();
  return true;
}

void Frm_Run_Review::SetOverlayOffset(double seconds) {
  RunPlotWidget* plot = CurrentPlot();
  if (plot == nullptr) return;
  // A sample stands for one second, so the offset is kept in whole samples: 2.6 becomes 3.
  // ShowCursor relies on this when it subtracts the offset from a sample number.
  plot->overlay_offset = std::round(seconds);
  plot->Redraw();
  ShowNote();
}

// Asks once for all the files an export writes, naming those that exist, and agrees without asking
// when there are none. Callers check their refusals first, so a yes here cannot overwrite a run on
// show.
bool Frm_Run_Review::MayReplace(const std::vector<fs::path>& paths) {
  QStringList taken;
  for (const fs::path& p : paths) {
    std::error_code ec;
    // symlink_status looks at the link itself, so a link whose target is missing also counts as a
    // name in use.
    if (fs::exists(fs::symlink_status(p, ec))) taken << PathText(p.filename());
  }
  if (taken.isEmpty()) return true;
  return dialogs_.Ask(this, (taken.size() == 1 ? taken[0] + " is there already"
                                               : taken.join(" and ") + " are there already") +
                                ". Replace " + (taken.size() == 1 ? "it?" : "them?"));
}

namespace {

std::string OverlayRefusal(const fs::path& path) {
  return path.string() +
         " is the run laid over the one shown, or its event file; choose another "
         "name.";
}

}  // namespace

// Empty means the name may be used. Serves the exports that write one file; ExportRangeCsv writes
// two and has checks of its own.
std::string Frm_Run_Review::ShownRunRefusal(const OpenRun& open, const fs::path& path) const {
  if (IsRunOrItsEvents(path, open.run)) {
    return path.string() + " is the run shown; choose another name.";
  }
  // A run laid over is a station's file as much as the one shown.
  if (open.overlay && IsRunOrItsEvents(path, *open.overlay)) return OverlayRefusal(path);
  return "";
}

// True only when the picture was written; a refusal, a "no" to replacing and a failed write all
// give false. The failure text is shown here, so callers need not tell the user again.
bool Frm_Run_Review::ExportPicture(const fs::path& path) {
  OpenRun* current = Current();
  if (current == nullptr) return false;
  RunPlotWidget* plot = current->plot;
  if (const std::string refusal = ShownRunRefusal(*current, path); !refusal.empty()) {
    platform_.ShowMessage(refusal);
    return false;
  }
  if (!MayReplace({path})) return false;
  PlotView view = ReportView(*plot);
  // A PDF is for paper.
  if (IsPdfPath(path)) {
    view.theme = Theme::Light;
  }
  // Kept in a local because the writer takes a pointer to it; null stands for no overlay.
  const std::optional<PlotOverlay> overlay = plot->Overlay();
  const std::string failure =
      WritePlotFile(path, plot->run, plot->events, view, overlay ? &*overlay : nullptr);
  if (!failure.empty()) platform_.ShowMessage(failure);
  return failure.empty();
}

namespace {

const char* const kSelectFirst = "Select a range first: Shift and drag across the picture.";

}  // namespace

// Writes the selected samples and an event file beside them. Each check that can refuse comes
// before the question about replacing, so nobody is asked about files that would not be written.
bool Frm_Run_Review::ExportRangeCsv(const fs::path& path) {
  OpenRun* current = Current();
  if (current == nullptr) return false;
  if (!current->plot->view.selection) {
    platform_.ShowMessage(kSelectFirst);
    return false;
  }
  if (const std::string refusal = RangeOutRefusal(path, current->run); !refusal.empty()) {
    platform_.ShowMessage(refusal + "; choose another name.");
    return false;
  }
  // Two files are written, so both names are held against the laid-over run: the CSV could have a
  // free name while its event file does not.
  if (current->overlay && (IsRunOrItsEvents(path, *current->overlay) ||
                           IsRunOrItsEvents(EventFilePath(path), *current->overlay))) {
    platform_.ShowMessage(OverlayRefusal(path));
    return false;
  }
  const SampleSpan span = *current->plot->view.selection;
  const auto first = static_cast<std::size_t>(span.first);
  const auto last = static_cast<std::size_t>(span.last);
  // A selection can still hold nothing worth writing; this is found before any file is touched.
  if (const std::string refusal = EmptyRangeRefusal(current->run, first, last); !refusal.empty()) {
    platform_.ShowMessage(current->run.path.filename().string() + ": " + refusal + ".");
    return false;
  }
  if (!MayReplace({path, EventFilePath(path)})) return false;
  try {
    ExportRange(current->run, current->events, first, last, path);
    return true;
  } catch (const RunTimeError& e) {
    platform_.ShowMessage(path.string() + ": " + e.description);
    return false;
  }
}

// The folder of the current year if it exists, else DATA, else the program's folder. The
// error_code overload makes a missing folder count as false and not throw.
fs::path Frm_Run_Review::DataFolder() {
  const fs::path data = platform_.ProgramFolder() / "DATA";
  const fs::path year = data / std::to_string(platform_.Now().year);
  std::error_code ec;
  if (fs::is_directory(year, ec)) return year;
  return fs::is_directory(data, ec) ? data : platform_.ProgramFolder();
}

// Tries the folder of the run in front, then the folder of the last file opened if it still
// exists, then the station's data. The cast is needed because DataFolder is not const.
QString Frm_Run_Review::StartFolder() const {
  if (const OpenRun* current = Current()) return PathText(current->run.path.parent_path());
  const QString last = Settings().value("folder").toString();
  std::error_code ec;
  if (!last.isEmpty() && fs::is_directory(last.toStdString(), ec)) return last;
  return PathText(const_cast<Frm_Run_Review*>(this)->DataFolder());
}

// Qt takes the forward slash as a separator on every platform.
QString Frm_Run_Review::SuggestedName(const std::string& name) const {
  return StartFolder() + "/" + Text(name);
}

void Frm_Run_Review::Remember(const fs::path& file) {
  QSettings settings = Settings();
  // Stored as an absolute path, so the entry still works when the program is next started from
  // another folder.
  const QString path = PathText(fs::absolute(file));
  QStringList recent = settings.value("recent").toStringList();
  // Taken out before it is put in front, so a file opened again moves to the top and is not listed
  // twice. A ninth file pushes out the last of eight.
  recent.removeAll(path);
  recent.prepend(path);
  while (recent.size() > kRecentFiles) recent.removeLast();
  settings.setValue("recent", recent);
  settings.setValue("folder", PathText(fs::absolute(file).parent_path()));
  // Comes after the list is stored, because ShowRecent reads it back from the settings.
  ShowRecent();
}

void Frm_Run_Review::ShowRecent() {
  Menu_Recent->clear();
  const QStringList recent = Settings().value("recent").toStringList();
  for (const QString& file : recent) {
    // The entry captures its own copy of the path; the list it comes from ends with this method.
    Menu_Recent->addAction(file, this, [this, file] { OpenFile(file.toStdString()); });
  }
  Menu_Recent->setEnabled(!recent.isEmpty());
}

// Runs at each change, so the choices survive even if the window is not closed in the usual way.
// The ticks of the channels are not saved.
void Frm_Run_Review::KeepChoices() {
  QSettings settings = Settings();
  settings.setValue("time_axis", Combo_Axis->currentIndex());
  settings.setValue("value_scale", Combo_Scale->currentIndex());
  settings.setValue("theme", Combo_Theme->currentIndex());
  settings.setValue("sv_shown", Check_SV->isChecked());
}

// Place and splitter are saved only here, not at each move.
void Frm_Run_Review::closeEvent(QCloseEvent* event) {
  QSettings settings = Settings();
  settings.setValue("geometry", saveGeometry());
  settings.setValue("splitter", Split->saveState());
  QWidget::closeEvent(event);
}

// Qt sends no drop unless the drag was accepted. One local file among the URLs is enough;
// dropEvent passes over the others.
void Frm_Run_Review::dragEnterEvent(QDragEnterEvent* event) {
  const QList<QUrl> urls = event->mimeData()->urls();
  if (std::any_of(urls.begin(), urls.end(), [](const QUrl& u) { return u.isLocalFile(); })) {
    event->acceptProposedAction();
  }
}

// Each local file gets a tab of its own, and one that fails does not stop those after it.
void Frm_Run_Review::dropEvent(QDropEvent* event) {
  for (const QUrl& url : event->mimeData()->urls()) {
    if (url.isLocalFile()) OpenFile(url.toLocalFile().toStdString());
  }
  event->acceptProposedAction();
}

void Frm_Run_Review::BT_Open_Click() {
  const QStringList files = dialogs_.OpenFiles(this, "Open a saved run", StartFolder(), kRunFilter);
  for (const QString& file : files) OpenFile(file.toStdString());
}

// A run has room for one overlay, so of several chosen files only the first is taken.
void Frm_Run_Review::BT_Overlay_Click() {
  if (Current() == nullptr) return;
  const QStringList files =
      dialogs_.OpenFiles(this, "Lay a second run over this one", StartFolder(), kRunFilter);
  if (!files.isEmpty()) OpenOverlay(files.front().toStdString());
}

void Frm_Run_Review::BT_Fit_Click() {
  if (RunPlotWidget* plot = CurrentPlot()) plot->FitAll();
}

// For a run named R12.CSV the dialog suggests R12.png in the folder of StartFolder. The ending
// chosen there matters, as ExportPicture turns a PDF light.
void Frm_Run_Review::BT_Export_Click() {
  const OpenRun* current = Current();
  if (current == nullptr) return;
  const QString file = dialogs_.SaveFile(
      this, "Export the picture", SuggestedName(current->run.path.stem().string() + ".png"),
      "PNG picture (*.png);;SVG drawing (*.svg);;PDF document (*.pdf)");
  if (!file.isEmpty()) ExportPicture(file.toStdString());
}

void Frm_Run_Review::BT_Export_Range_Click() {
  const OpenRun* current = Current();
  if (current == nullptr) return;
  // Told before a name is asked for: there is nothing to write yet.
  if (!current->plot->view.selection) {
    platform_.ShowMessage(kSelectFirst);
    return;
  }
  const QString file = dialogs_.SaveFile(
      this, "Export the selected range",
      SuggestedName(RangeFileName(current->run, current->events,
                                  static_cast<std::size_t>(current->plot->view.selection->first))),
      "Logging file (*.CSV)");
  if (!file.isEmpty()) ExportRangeCsv(file.toStdString());
}

// Works on a copy, so the picture on screen keeps its cursor and theme. The pointer's cursor is
// dropped, while the selection and the measuring cursors stay in. The file's name becomes the
// title, as a sheet of paper has no tab to show it.
PlotView Frm_Run_Review::ReportView(const RunPlotWidget& plot) const {
  PlotView view = plot.view;
  view.cursor.reset();
  view.title = plot.run.path.filename().string();
  const std::optional<PlotOverlay> overlay = plot.Overlay();
  FitLegend(view, plot.run, plot.events, overlay ? &*overlay : nullptr);
  return view;
}

void Frm_Run_Review::Print_Click() {
  RunPlotWidget* plot = CurrentPlot();
  if (plot == nullptr) return;
  QPrinter printer;
  printer.setPageOrientation(QPageLayout::Landscape);
  printer.setDocName(PathText(plot->run.path.filename()));
  if (!dialogs_.Print(this, printer)) return;
  QPainter painter;
  if (!painter.begin(&printer)) {
    platform_.ShowMessage("The printer " + printer.printerName().toStdString() +
                          " cannot be started; choose another.");
    return;
  }
  // The samples of the window on a picture of the page's shape, light for paper, scaled to it.
  const QRect page = printer.pageLayout().paintRectPixels(printer.resolution());
  PlotView view = ReportView(*plot);
  view.theme = Theme::Light;
  // The samples across the plot area, to be kept when the width changes. At 2 samples per pixel,
  // 900 pixels show 1800; if the print's area is 1500 pixels wide, the new step is 1800 / 1500 =
  // 1.2.
  const double shown = view.per_pixel * PlotAreaOf(view).Width();
  view.width = kPrintWidth;
  // The height follows the page's shape: 2970 by 2100 gives 1600 * 2100 / 2970 = 1131. The two
  // limits of 1 prevent a division by zero and an empty picture.
  view.height = std::max(1, kPrintWidth * page.height() / std::max(1, page.width()));
  const std::optional<PlotOverlay> overlay = plot->Overlay();
  // ReportView fitted the legend to the screen's width, so it is fitted again to the print's. This
  // has to come before the new step is worked out, which needs the final plot area.
  FitLegend(view, plot->run, plot->events, overlay ? &*overlay : nullptr);
  view.per_pixel = shown / PlotAreaOf(view).Width();
  const QImage image = PlotImage(plot->run, plot->events, view, overlay ? &*overlay : nullptr);
  painter.drawImage(QRectF(0, 0, page.width(), page.height()), image);
  painter.end();
}

// The dialog starts from the offset in force, and cancelling it gives no number and changes
// nothing.
void Frm_Run_Review::Offset_Click() {
  RunPlotWidget* plot = CurrentPlot();
  if (plot == nullptr || plot->overlay == nullptr) {
    platform_.ShowMessage("Lay a run over this one first: File, Lay over...");
    return;
  }
  if (std::optional<double> seconds = dialogs_.Number(
          this, "Seconds the laid-over run starts after this one:", plot->overlay_offset)) {
    SetOverlayOffset(*seconds);
  }
}

// The choices belong to the window, not to a tab, so every open run takes them and a change of tab
// needs no redraw for them.
void Frm_Run_Review::ApplyChoices() {
  for (const auto& r : runs_) {
    TakeChoices(*r);
    r->plot->Redraw();
  }
  ShowNote();
}

// FitAll fits the time as well as the values. The left edge and the step are put back afterwards,
// so the user's zoom in time stays.
void Frm_Run_Review::FitValues() {
  for (const auto& r : runs_) {
    TakeChoices(*r);
    PlotView& view = r->plot->view;
    const double left = view.left;
    const double per_pixel = view.per_pixel;
    ::FitAll(view, r->run, &r->events);
    view.left = left;
    view.per_pixel = per_pixel;
    r->plot->Redraw();
  }
  ShowNote();
}

// Copies the state of the controls into one picture's view without drawing it; the callers redraw
// or fit. The casts rely on the order of the items in the boxes.
void Frm_Run_Review::TakeChoices(OpenRun& open) {
  PlotView& view = open.plot->view;
  for (int c = 0; c < 8; ++c) {
    // A hidden box keeps its tick, so a channel this run lacks has to be masked here and not by
    // the box alone.
    view.channel_shown[c] = Check_Channel[c]->isChecked() && !ChannelAbsent(open.events, c);
  }
  view.sv_shown = Check_SV->isChecked();
  view.axis = static_cast<TimeAxis>(Combo_Axis->currentIndex());
  view.scale = static_cast<ValueScale>(Combo_Scale->currentIndex());
  view.theme = static_cast<Theme>(Combo_Theme->currentIndex());
}

// Builds the line from nothing at each move of the cursor. The local time is left out when the
// run's clock has no parts.
void Frm_Run_Review::ShowCursor() {
  OpenRun* current = Current();
  if (current == nullptr || !current->plot->view.cursor) {
    Lab_Cursor->clear();
    return;
  }
  const RunPlotWidget& plot = *current->plot;
  const PlotView& view = plot.view;
  const auto n = static_cast<int64_t>(*view.cursor);
  const RunData& run = current->run;
  const RunClock clock = RunClockOf(run.start, current->events);
  std::string text = "Sample " + std::to_string(n) + "   " + TimeText(TimeAxis::Elapsed, clock, n);
  if (!clock.parts.empty()) text += "   " + ReadoutTimeText(TimeAxis::LocalTime, clock, n);
  if (const Pause* pause = PauseBefore(clock, n)) {
    text += " (after a pause of " + PauseLengthText(*pause) + ")";
  }
  // The overlay starts that many seconds after this run: with an offset of 30, sample 100 here is
  // its sample 70, and sample 10 gives -20, for which At returns NAN.
  const int64_t other = n - static_cast<int64_t>(plot.overlay_offset);
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    // c counts the columns and channel the station's channels. In a run that logged channels 0 and
    // 3, column 1 is channel 3 and is labelled CH4.
    const int channel = run.channels[c];
    if (!view.channel_shown[channel]) continue;
    // Asked for at this sample, because unit and format can change during a run. The overlay is
    // formatted by its own events for the same reason.
    const ChannelMeta* meta = MetaAt(current->events, channel, n);
    text +=
        "   CH" + std::to_string(channel + 1) + " PV " + ChannelValueText(At(run.pv[c], n), meta);
    if (view.sv_shown) text += " SV " + ChannelValueText(At(run.sv[c], n), meta);
    // The laid-over run may not have logged this channel; ColumnOf is then negative and must not
    // be used as an index.
    if (plot.overlay != nullptr && plot.overlay->ColumnOf(channel) >= 0) {
      text += " (laid over " +
              ChannelValueText(At(plot.overlay->pv[plot.overlay->ColumnOf(channel)], other),
                               MetaAt(current->overlay_events, channel, other)) +
              ")";
    }
  }
  Lab_Cursor->setText(Text(text));
}

// Shows A alone until B is set. A may lie later than B, so the lines below do not assume an order.
void Frm_Run_Review::ShowMeasure() {
  OpenRun* current = Current();
  if (current == nullptr || !current->plot->view.measure[0]) {
    Lab_Measure->clear();
    return;
  }
  const RunData& run = current->run;
  const RunClock clock = RunClockOf(run.start, current->events);
  const auto& [a, b] = current->plot->view.measure;
  std::string text = "A " + WhenText(clock, *a);
  if (!b) {
    Lab_Measure->setText(Text(text + "   click again for B; Esc clears"));
    return;
  }
  // Δt has no sign, the number in brackets has one: with A at 50 and B at 20 it shows a time of 30
  // s and then (-30 s).
  text += "   B " + WhenText(clock, *b) + "   Δt " +
          TimeText(TimeAxis::Elapsed, RunClock{}, std::abs(*b - *a)) + " (" +
          std::to_string(*b - *a) + " s)";
  const Pause* pause = PauseBefore(clock, std::max(*a, *b));
  // The pause before the later cursor counts only if it lies after the earlier one. With cursors
  // at 100 and 400, a pause at 250 is told, while one at 100 comes before both.
  if (pause != nullptr && pause->sample > std::min(*a, *b)) {
    text += ", logged; a pause of " + PauseLengthText(*pause) + " between";
  }
  for (std::size_t c = 0; c < run.channels.size(); ++c) {
    const int channel = run.channels[c];
    if (!current->plot->view.channel_shown[channel]) continue;
    const ChannelMeta* at_a = MetaAt(current->events, channel, *a);
    const ChannelMeta* at_b = MetaAt(current->events, channel, *b);
    const double va = At(run.pv[c], *a);
    const double vb = At(run.pv[c], *b);
    text += "   CH" + std::to_string(channel + 1) + " A " + ChannelValueText(va, at_a) + " B " +
            ChannelValueText(vb, at_b);
    // Without details for one of the cursors the units cannot be compared, and the difference is
    // shown.
    if (at_a != nullptr && at_b != nullptr && !SameMeasure(*at_a, *at_b)) {
      // Values of two units have no difference.
      text += " ΔPV - (the unit changed)";
      continue;
    }
    text += " ΔPV " + ChannelValueText(vb - va, at_b);
    // Change per sample, which is per second: PV 20 at sample 100 and 50 at sample 160 give 30 /
    // 60 = 0.5. Both cursors on one sample would divide by zero, so the slope is left out.
    if (*b != *a) text += " slope " + SlopeText((vb - va) / static_cast<double>(*b - *a), at_b);
  }
  Lab_Measure->setText(Text(text + "   (a click starts a new pair; Esc clears)"));
}

// Fills table_ along with the widget. Copying and exporting read table_, so it must always match
// the tab in front and its selection.
void Frm_Run_Review::ShowStats() {
  OpenRun* current = Current();
  const bool selected = current != nullptr && current->plot->view.selection;
  // What needs a range is offered only with one.
  for (QAction* action : {Act_Export_Range, Act_Copy_Table, Act_Export_Table}) {
    action->setEnabled(selected);
  }
  BT_Export_Range->setEnabled(selected);
  if (!selected) {
    // Emptied too, or Copy and Export would still give the range of another tab.
    table_ = {};
    Table_Stats->setRowCount(0);
    Lab_Range->setText("Shift + drag across the picture selects a range.");
    return;
  }
  const RunPlotWidget& plot = *current->plot;
  const SampleSpan span = *plot.view.selection;
  const std::optional<PlotOverlay> overlay = plot.Overlay();
  table_ = RangeTableOf(current->run, current->events, plot.view.channel_shown, span,
                        overlay ? &*overlay : nullptr);
  const RangeTable& table = table_;
  std::string heading = RangeHeading(current->run, current->events, span);
  if (!table.note.empty()) heading += "\n" + table.note;
  Lab_Range->setText(Text(heading));
  // The rows must exist before the items are set. The table owns its items and deletes those that
  // are replaced or fall outside a smaller count.
  Table_Stats->setRowCount(static_cast<int>(table.rows.size()));
  for (std::size_t r = 0; r < table.rows.size(); ++r) {
    const std::vector<std::string> cells = RangeCells(table.rows[r]);
    for (std::size_t i = 0; i < cells.size(); ++i) {
      Table_Stats->setItem(static_cast<int>(r), static_cast<int>(i),
                           new QTableWidgetItem(Text(cells[i])));
    }
  }
}

// Tabs between the cells let a spreadsheet split them into columns; the export to a file uses
// commas.
void Frm_Run_Review::CopyTable() {
  if (table_.rows.empty()) return;
  QGuiApplication::clipboard()->setText(Text(RangeTableText(table_, '\t')));
}

// Copies the smallest rectangle around the selection, under its headings, or the whole table when
// nothing is selected. Cells at row 1, column 2 and row 3, column 4 give three rows of three
// cells, the others blank.
void Frm_Run_Review::CopySelectedCells() {
  const QList<QTableWidgetSelectionRange> ranges = Table_Stats->selectedRanges();
  if (ranges.isEmpty()) return CopyTable();
  // The limits start the wrong way round, so the first range always replaces them.
  int top = Table_Stats->rowCount();
  int bottom = -1;
  int left = Table_Stats->columnCount();
  int right = -1;
  for (const QTableWidgetSelectionRange& r : ranges) {
    top = std::min(top, r.topRow());
    bottom = std::max(bottom, r.bottomRow());
    left = std::min(left, r.leftColumn());
    right = std::max(right, r.rightColumn());
  }
  QStringList lines;
  QStringList heading;
  for (int c = left; c <= right; ++c) heading << Table_Stats->horizontalHeaderItem(c)->text();
  lines << heading.join('\t');
  for (int r = top; r <= bottom; ++r) {
    QStringList cells;
    for (int c = left; c <= right; ++c) {
      const QTableWidgetItem* item = Table_Stats->item(r, c);
      // An unselected cell inside the rectangle is copied empty, so the cells after it stay under
      // their headings.
      cells << (item != nullptr && item->isSelected() ? item->text() : QString());
    }
    lines << cells.join('\t');
  }
  QGuiApplication::clipboard()->setText(lines.join('\n') + '\n');
}

// Writes the rows kept in table_, the same ones the window shows, and does not work them out
// again. True only once the file is written.
bool Frm_Run_Review::ExportTableCsv(const fs::path& path) {
  OpenRun* current = Current();
  if (current == nullptr || table_.rows.empty()) {
    platform_.ShowMessage(kSelectFirst);
    return false;
  }
  if (const std::string refusal = ShownRunRefusal(*current, path); !refusal.empty()) {
    platform_.ShowMessage(refusal);
    return false;
  }
  if (!MayReplace({path})) return false;
  try {
    ReplaceFile(path, RangeTableText(table_, ','));
    return true;
  } catch (const RunTimeError& e) {
    platform_.ShowMessage(path.string() + ": " + e.description);
    return false;
  }
}

// Returns without a message, as the menu entry is disabled while there is no selection.
void Frm_Run_Review::BT_Export_Table_Click() {
  const OpenRun* current = Current();
  if (current == nullptr || table_.rows.empty()) return;
  const QString file = dialogs_.SaveFile(
      this, "Export the range table",
      SuggestedName(current->run.path.stem().string() + " table.csv"), "CSV table (*.csv)");
  if (!file.isEmpty()) ExportTableCsv(file.toStdString());
}

void Frm_Run_Review::FitToScreen() {
  const QScreen* shown = screen();
  if (shown == nullptr) return;
  const QRect room = shown->availableGeometry();
  // The frame's edges and title, once the window manager gave it some.
  const QSize frame = frameGeometry().size() - geometry().size();
  // Only shrinks: 1280 by 800 on a screen with 1024 by 768 free becomes 1024 by 768, less the
  // frame, and a window that fits keeps its size.
  resize(size().boundedTo(room.size() - frame));
  const QRect at = frameGeometry();
  // QRect::right() is the last pixel inside, hence the + 1. With 0 to 1919 free, a window 1280
  // wide at 900 moves to 1920 - 1280 = 640. If it is wider than the screen the upper limit would
  // fall below the lower one, which std::clamp does not allow; std::max then keeps it at the left
  // edge.
  move(std::clamp(at.left(), room.left(), std::max(room.left(), room.right() + 1 - at.width())),
       std::clamp(at.top(), room.top(), std::max(room.top(), room.bottom() + 1 - at.height())));
}

// Only hides and shows the boxes. Their ticks stay, so a channel switched off in one run is still
// off when the next run that has it comes to the front.
void Frm_Run_Review::ShowChannels() {
  const OpenRun* current = Current();
  for (int c = 0; c < 8; ++c) {
    Check_Channel[c]->setVisible(current != nullptr && current->run.ColumnOf(c) >= 0 &&
                                 !ChannelAbsent(current->events, c));
  }
  setWindowTitle(current == nullptr
                     ? kReviewTitle
                     : PathText(current->run.path.filename()) + " - " + kReviewTitle);
}

// Writes the whole line anew from the state of the current run, and so also replaces a message
// Load left there. Three spaces part the pieces, put in only when something stands before them.
void Frm_Run_Review::ShowNote() {
  OpenRun* current = Current();
  if (current == nullptr) {
    Lab_Note->clear();
    return;
  }
  std::string note = SkippedRowsNote(current->run);
  if (const std::string foreign = ForeignEventsNote(current->run, current->events);
      !foreign.empty()) {
    note += (note.empty() ? "" : "   ") + current->run.path.filename().string() + ": " + foreign;
  }
  if (current->events.skipped_lines > 0) {
    note += (note.empty() ? "" : "   ") + std::to_string(current->events.skipped_lines) +
            " lines of the event file skipped";
  }
  if (current->overlay) {
    // One side has to be a std::string here, as two plain literals cannot be added.
    note += (note.empty() ? "" : "   ") + std::string("Laid over: ") +
            current->overlay->path.filename().string();
    if (current->plot->overlay_offset != 0) {
      note += " from " + NumberText(current->plot->overlay_offset) + " s";
    }
  }
  if (const std::string scale = ScaleNote(current->plot->view, current->run, current->events);
      !scale.empty()) {
    note += (note.empty() ? "" : "   ") + scale;
  }
  if (current->follow) note += (note.empty() ? "" : "   ") + std::string("Following");
  // Stays in the note until another switch replaces it, so it can still be read by someone who was
  // away when it happened.
  if (!current->switched.empty()) note += (note.empty() ? "" : "   ") + current->switched;
  Lab_Note->setText(Text(note));
}
