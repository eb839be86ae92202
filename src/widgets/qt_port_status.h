// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QTimer>

struct Station;

// The status text every working window shows: empty while the controller answers, "Controller
// lost since 09:41:07" in red while its port is lost. It follows the station by itself.
class QtPortStatus : public QLabel {
  Q_OBJECT
 public:
  QtPortStatus(Station& station, QWidget* parent);

  void Refresh();

 private:
  Station& station_;
  QTimer timer_;
};
