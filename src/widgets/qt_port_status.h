// SPDX-License-Identifier: MIT
#pragma once

#include "widgets/qt_status_line.h"

// The status text every working window shows: empty while the controller answers, "Controller
// lost since 09:41:07" in red while its port is lost, else what the family check has to say (a
// silent controller, a family the operator did not switch to). It follows the station by itself.
class QtPortStatus : public QtStatusLine {
 public:
  QtPortStatus(Station& station, QWidget* parent);
};
