// SPDX-License-Identifier: MIT
#pragma once

#include <filesystem>
#include <string>

class QWidget;
struct Station;

// Alarms.Set as the station keeps it: read into the station's rules at the start, written again
// after the alarm dialog's OK. A file changed on disk since the station last read or wrote it (an
// edit by hand) is not written over without asking: the operator overwrites it with the rules of
// the dialog, or reloads it and drops the dialog's changes.
class QtAlarmsFile {
 public:
  QtAlarmsFile(Station& station, std::filesystem::path folder);

  // Why the file found at the start was refused; empty when it was taken or there was none.
  const std::string& Refusal() const { return refusal_; }
  // Writes the station's rules as above; a failure is said in a box.
  void Save(QWidget* parent);

 private:
  void Reload();

  Station& station_;
  std::filesystem::path folder_;
  std::string refusal_;
  std::string seen_;  // the file's text as the station last read or wrote it
  bool keep_bad_;     // the file on disk was refused: kept beside the next one written
};
