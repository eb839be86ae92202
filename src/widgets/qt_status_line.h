// SPDX-License-Identifier: MIT
#pragma once

#include <QLabel>
#include <QTimer>
#include <functional>
#include <optional>
#include <string>

struct Station;

// A red status text that follows the station by itself, as the port status does: `text` is asked
// every second and shown (empty hides nothing but says nothing); `notice`, asked after it, is a box
// to show once when it gives one, just after the refresh.
class QtStatusLine : public QLabel {
  Q_OBJECT
 public:
  QtStatusLine(Station& station, std::function<std::string()> text,
               std::function<std::optional<std::string>()> notice, QWidget* parent);

  void Refresh();

 private:
  Station& station_;
  std::function<std::string()> text_;
  std::function<std::optional<std::string>()> notice_;
  QTimer timer_;
};
