// SPDX-License-Identifier: MIT
#include "widgets/qt_status_line.h"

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

// The text first: it stands while the box is up, and the box's own event loop, where this timer
// goes on ticking, asks for no second box.
void QtStatusLine::Refresh() {
  const QString text = QString::fromStdString(text_());
  if (text != this->text()) setText(text);
  if (const std::optional<std::string> notice = notice_()) station_.platform.ShowMessage(*notice);
}
