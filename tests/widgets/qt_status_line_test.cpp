// SPDX-License-Identifier: MIT
#include "widgets/qt_status_line.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QTemporaryDir>
#include <QTest>
#include <optional>
#include <string>

#include "station/station.h"
#include "support/fake_serial_port.h"
#include "support/qt_box_watch.h"

namespace {

// The line's notice box stays up for a while; the text it shows changes meanwhile. The line says
// the new text with the box still up, and the notice comes once.
TEST(QtStatusLineTest, TheTextFollowsWhileItsNoticeIsUp) {
  QTemporaryDir dir;
  FolderQtPlatform platform(dir.path().toStdString());
  FakeSerialPort port;
  Station station(port, platform);
  std::string text = "failing since 09:41:07";
  int notices = 0;
  QtStatusLine line(
      station, [&] { return text; },
      [&]() -> std::optional<std::string> {
        if (notices > 0) return std::nullopt;
        ++notices;
        return "the journal cannot be written";
      },
      nullptr);
  bool followed_under_box = false;
  BoxWatch watch(3500, [&] { text.clear(); });
  QTimer look;
  QObject::connect(&look, &QTimer::timeout, [&] {
    followed_under_box =
        followed_under_box ||
        (qobject_cast<QMessageBox*>(QApplication::activeModalWidget()) && line.text().isEmpty());
  });
  look.start(50);
  ASSERT_TRUE(QTest::qWaitFor([&] { return watch.boxes == 1; }, 10000));
  EXPECT_TRUE(followed_under_box);
  QTest::qWait(1500);
  EXPECT_EQ(watch.boxes, 1);
  EXPECT_EQ(notices, 1);
}

}  // namespace
