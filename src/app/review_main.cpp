// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QStringList>

#include "app/program_help.h"
#include "app/qt_platform.h"
#include "review/frm_run_review.h"

namespace {

// Starts the review program: a help request is answered first, then one window is built on the
// platform services, shown, and given each file of the command line or, without one, its open
// dialog. The event loop runs last and its result is the exit code.
constexpr const char* kHelp =
    R"(kvx-review: review of saved KVX station runs.

Usage: kvx-review [--help] [FILE.CSV...]

Opens each logging file the station or kvx-ctl wrote ([CHn]...CSV, [ALL]...CSV, ... recovered.CSV,
kvx-ctl log and run files) as a tab, with the event file of the same name (.LOG) beside it drawn
on the time axis, and a running station's Logging.journal, only read. Without a file, a file
dialog opens in the folder of the last file opened, else in the station's DATA folder.

The wheel zooms the time about the pointer and Ctrl + wheel the values, a left drag pans, a right
drag zooms to the rubber band, Home fits the whole run. A click sets measuring cursor A, the next
click B; Shift + drag selects a range and shows its statistics (a row per channel and unit);
Ctrl + drag moves a run laid over this one; Esc ends a drag, else clears the cursors and the
range. Ctrl+O opens, Ctrl+W closes the tab, Ctrl+S exports the picture (PNG, SVG or PDF) with its
cursors and range, Ctrl+Shift+C copies the range table, Ctrl+P prints, F5 reads the file again,
Ctrl+Q quits; File, Follow keeps a growing file up to date and says when it becomes another run.
Files dropped on the window open as tabs. The same statistics and range files without a window:
kvx-ctl stats and kvx-ctl cut. The window, the view's choices and the recent files are kept in
~/.config/KVX/kvx-review.ini.
Qt's own options (-platform, -style, ...) are accepted as well.
)";

}  // namespace

// kvx-review [FILE.CSV...]: the saved runs as tabs; without a file, the open dialog.
int main(int argc, char** argv) {
  if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
  QApplication app(argc, argv);
  // The per-user data folder is derived from this name, so it must match the station's for both
  // programs to arrive at the same one.
  QApplication::setApplicationName("KVX");
  QtPlatform platform;
  // Set before the window exists, so a box shown while it is being built has this title already.
  platform.box_title = kReviewTitle;
  Frm_Run_Review form(platform);
  form.show();
  // QApplication has taken its own options out of the list and mid(1) drops the program name:
  // "kvx-review -style fusion a.CSV" leaves just a.CSV.
  const QStringList files = QApplication::arguments().mid(1);
  for (const QString& file : files) form.OpenFile(file.toStdString());
  if (files.isEmpty()) form.BT_Open_Click();
  return QApplication::exec();
}
