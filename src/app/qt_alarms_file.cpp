// SPDX-License-Identifier: MIT
#include "app/qt_alarms_file.h"

#include <QMessageBox>
#include <QPushButton>

#include "common/run_time_error.h"
#include "station/station.h"
#include "storage/alarms_file.h"

// Keeps the alarm file and the station's rules in step, with the text in seen_ as the mark for
// noticing edits on disk. Construction loads straight into the station's alarms; Save compares the
// disk with seen_ before writing and turns to Reload unless the operator picks Overwrite.
QtAlarmsFile::QtAlarmsFile(Station& station, std::filesystem::path folder)
    : station_(station), folder_(std::move(folder)) {
  refusal_ = LoadAlarmsFile(station_.Alarms, folder_, &seen_);
  keep_bad_ = !refusal_.empty();
}

void QtAlarmsFile::Save(QWidget* parent) {
  const std::string name = (folder_ / kAlarmsFileName).string();
  try {
    if (AlarmsFileText(folder_) != seen_) {
      QMessageBox box(
          QMessageBox::Question, "Alarms",
          QString::fromStdString(name + " was changed on disk since the station read it.\n\n"
                                        "Overwrite it with the rules of the dialog, or reload "
                                        "it and drop the dialog's changes?"),
          QMessageBox::NoButton, parent);
      QPushButton* overwrite = box.addButton("Overwrite", QMessageBox::AcceptRole);
      // Nothing is written unless the operator says so.
      box.setDefaultButton(box.addButton("Reload", QMessageBox::RejectRole));
      box.exec();
      if (box.clickedButton() != overwrite) {
        Reload();
        return;
      }
    }
    SaveAlarmsFile(station_.Alarms, folder_, keep_bad_);
    // A write that throws skips these two lines, so seen_ and keep_bad_ keep their values for the
    // next try.
    seen_ = AlarmsText(station_.Alarms);
    keep_bad_ = false;
  } catch (const RunTimeError& error) {
    station_.platform.ShowMessage(name + ": " + error.description);
  }
}

void QtAlarmsFile::Reload() {
  // Read into a board of its own, so a refused file cannot disturb the rules in force.
  AlarmBoard read;
  const std::string refusal = LoadAlarmsFile(read, folder_, &seen_);
  if (!refusal.empty()) {
    // A typo made by hand does not switch the alarms of a running night off.
    keep_bad_ = true;
    station_.platform.ShowMessage(refusal + "; the rules in force stay until the file is mended");
    return;
  }
  keep_bad_ = false;
  // Just the rules and the tone are taken over; anything else in the station's board stays as it
  // is.
  station_.Alarms.Rules = read.Rules;
  station_.Alarms.Tone = read.Tone;
}
