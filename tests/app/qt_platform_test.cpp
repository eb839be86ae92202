// SPDX-License-Identifier: MIT
#include "app/qt_platform.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTimer>
#include <algorithm>
#include <string>
#include <vector>

namespace {

// A line that keeps corrupting replies used to stack one modal box on the other while polling went
// on underneath. Here real boxes run their own event loops and timers fail while one is up.
TEST(QtPlatformMessages, ErrorsUnderAnOpenBoxAreFoldedIntoTheNextBox) {
  QtPlatform platform;
  std::vector<std::string> trace;
  platform.trace = [&](const std::string& line) { trace.push_back(line); };

  // The operator glances at the screen every 10 ms and closes the box on top after 300 ms.
  std::vector<std::string> read;
  int most_boxes = 0;
  int ticks = 0;
  QTimer glance;
  QObject::connect(&glance, &QTimer::timeout, [&] {
    const auto widgets = QApplication::topLevelWidgets();
    const int boxes =
        static_cast<int>(std::count_if(widgets.begin(), widgets.end(), [](QWidget* w) {
          return qobject_cast<QMessageBox*>(w) && w->isVisible();
        }));
    most_boxes = std::max(most_boxes, boxes);
    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
    if (!box || ++ticks < 30) return;
    ticks = 0;
    read.push_back(box->text().toStdString());
    box->done(QMessageBox::Ok);
  });
  glance.start(10);
  QTimer::singleShot(
      50, [&] { platform.ShowMessage("[Receive_100_Data_9] Subscript out of range\r\ni: / PG:"); });
  QTimer::singleShot(100, [&] { platform.ShowMessage("Timer1_Timer [ERR:8015] \r\nRead failed"); });

  platform.ShowMessage("Data_Refresh [ERR:6] \r\nOverflow");
  glance.stop();

  EXPECT_EQ(most_boxes, 1);
  EXPECT_EQ(read, (std::vector<std::string>{
                      "Data_Refresh [ERR:6] \r\nOverflow",
                      "Timer1_Timer [ERR:8015] \r\nRead failed\r\n\r\n(2 messages came while the "
                      "last box was up; this is the latest.)"}));
  EXPECT_EQ(trace, (std::vector<std::string>{
                       "(folded 1) [Receive_100_Data_9] Subscript out of range / i: / PG:",
                       "(folded 2) Timer1_Timer [ERR:8015]  / Read failed"}));
}

}  // namespace
