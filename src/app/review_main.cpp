// SPDX-License-Identifier: MIT
#include <QApplication>
#include <QStringList>

#include "app/program_help.h"
#include "app/qt_platform.h"
#include "review/frm_run_review.h"

namespace {

constexpr const char* kHelp =
    R"(kvx-review: review of saved KVX station runs.

Usage: kvx-review [--help] [FILE.CSV...]

Opens each logging file the station or kvx-ctl wrote ([CHn]...CSV, [ALL]...CSV, ... recovered.CSV,
kvx-ctl log and run files) as a tab, with the event file of the same name (.LOG) beside it drawn
on the time axis. Without a file, a file dialog opens in the station's DATA folder.

The wheel zooms about the pointer, a left drag pans, a right drag zooms to the rubber band,
Shift + drag selects a range and shows its statistics, Home fits the whole run. The view exports
as PNG, SVG or PDF, the selected range as CSV. Qt's own options (-platform, -style, ...) are
accepted as well.
)";

}  // namespace

// kvx-review [FILE.CSV...]: the saved runs as tabs; without a file, the file dialog in DATA.
int main(int argc, char** argv) {
  if (PrintHelpIfAsked(argc, argv, kHelp)) return 0;
  QApplication app(argc, argv);
  QApplication::setApplicationName("KVX");
  // Declared before the form and so destroyed after it, which keeps the platform alive for as long
  // as the form that was given it.
  QtPlatform platform;
  Frm_Run_Review form(platform);
  form.show();
  // QApplication has already taken out the options it knows, and mid(1) drops the program's name:
  // "kvx-review -style fusion a.CSV" leaves only a.CSV.
  const QStringList files = QApplication::arguments().mid(1);
  for (const QString& file : files) form.OpenFile(file.toStdString());
  // Decided by the arguments given, not by whether their files could be opened, so a name that
  // fails does not bring up the dialog.
  if (files.isEmpty()) form.BT_Open_Click();
  return QApplication::exec();
}
