// SPDX-License-Identifier: MIT
#include "widgets/qt_status_line.h"

#include <QCoreApplication>

#include "station/station.h"
#include "widgets/qt_control_colours.h"

namespace {

constexpr int kRefreshMs = 1000;

}  // namespace

QtStatusLine::QtStatusLine(Station& station, std::function<std::string()> text,
                           std::function<std::optional<std::string>()> notice, QWidget* parent)
    : QLabel(parent), station_(station), text_(std::move(text)), notice_(std::move(notice)) {
  SetForeColor(this, {220, 0, 0});
  QFont bold = font();
  bold.setBold(true);
  setFont(bold);
  connect(&timer_, &QTimer::timeout, this, [this] { Refresh(); });
  timer_.start(kRefreshMs);
}

// The text first. The notice's box goes up from a call of its own: Qt runs no tick of a timer
// while an earlier tick of it waits in a box, and the text must go on following under the box.
void QtStatusLine::Refresh() {
  const QString text = QString::fromStdString(text_());
  if (text != this->text()) setText(text);
  if (std::optional<std::string> notice = notice_()) {
    QTimer::singleShot(0, this,
                       [this, told = std::move(*notice)] { station_.platform.ShowMessage(told); });
  }
}
