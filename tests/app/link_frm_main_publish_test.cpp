// SPDX-License-Identifier: MIT
#include <gtest/gtest.h>

#include <QRect>
#include <QRegularExpression>
#include <QTest>
#include <fstream>

#include "app/frm_main.h"
#include "app/qt_publishing.h"
#include "station/followers.h"
#include "support/fake_serial_port.h"
#include "support/qt_broker_process.h"
#include "support/temp_folder.h"
#include "support/test_platform.h"

namespace {

// The main window's status line follows the station's publisher against a real broker: publishing,
// then the broker gone with the time it went, then back; no box on the way.
TEST(FrmMainPublish, TheStatusLineFollowsTheBroker) {
#ifndef KVX_MOSQUITTO_EXE
  // GTEST_SKIP returns from the test body, so without KVX_MOSQUITTO_EXE the rest is compiled but
  // does not run.
  GTEST_SKIP() << "mosquitto missing";
#endif
  BrokerProcess broker;
  ASSERT_TRUE(broker.Start()) << broker.failure;
  TempFolder folder;
  // The unnamed stream closes at the end of this statement, so the settings are on disk before
  // QtPublishing is built.
  std::ofstream(folder.path / "Publish.Set")
      << "BROKER_URL=" << broker.Url() << "\r\nSTATION_ID=window\r\n";
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  Frm_Main form{station};
  form.Form_Load();
  QtPublishing publishing(station);
  form.show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(&form));

  const QString publishing_to =
      QString::fromStdString("Publishing to 127.0.0.1:" + std::to_string(broker.Port()));
  EXPECT_TRUE(QTest::qWaitFor([&] { return form.Lab_Status->text() == publishing_to; }, 5000))
      << form.Lab_Status->text().toStdString();
  station.AlarmStatus = "2 alarms";
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return form.Lab_Status->text() == publishing_to + "   2 alarms"; }, 3000))
      << form.Lab_Status->text().toStdString();

  // The alarm text stays set from here on, so the later checks compare the beginning of the line
  // and not the whole of it.
  broker.Stop();
  EXPECT_TRUE(QTest::qWaitFor(
      [&] { return form.Lab_Status->text().startsWith("Broker unreachable since "); }, 5000))
      << form.Lab_Status->text().toStdString();
  // "Broker unreachable since " is 25 characters long, so the eight from index 25 are the time as
  // hh:mm:ss.
  const QString since = form.Lab_Status->text().mid(25, 8);
  EXPECT_TRUE(QRegularExpression("^\\d\\d:\\d\\d:\\d\\d$").match(since).hasMatch())
      << since.toStdString();
  ASSERT_TRUE(broker.Restart());
  EXPECT_TRUE(
      QTest::qWaitFor([&] { return form.Lab_Status->text().startsWith(publishing_to); }, 20000))
      << form.Lab_Status->text().toStdString();
  EXPECT_TRUE(platform.messages.empty());

  // The line sits where no control of the window is, and inside it.
  const QRect line = form.Lab_Status->geometry();
  EXPECT_TRUE(form.rect().contains(line));
  // Direct children have their geometry in the form's coordinates, as the status line does, so the
  // rectangles can be compared. Deeper widgets are relative to their own parent and would give
  // false overlaps.
  for (QWidget* w : form.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
    if (w == form.Lab_Status || !w->isVisible()) continue;
    EXPECT_FALSE(w->geometry().intersects(line)) << w->metaObject()->className();
  }
}

TEST(FrmMainPublish, SettingsThatCannotBeUsedAreSaidOnceAndPublishNothing) {
  TempFolder folder;
  std::ofstream(folder.path / "Publish.Set") << "BROKER_URL=tcp://127.0.0.1:1\r\n";
  TestPlatform platform;
  platform.folder = folder.path;
  FakeSerialPort port{&platform};
  Station station{port, platform};
  QtPublishing publishing(station);
  // No event loop runs in this test, so the one message has to come from the QtPublishing
  // constructor itself. The assertion also stops the test before messages[0] is read from an empty
  // list.
  ASSERT_EQ(platform.messages.size(), 1u);
  EXPECT_NE(platform.messages[0].find("must start with mqtt://"), std::string::npos);
  EXPECT_TRUE(station.PublishStatus.starts_with("Publishing off: "));
  EXPECT_TRUE(station.ReportFollowers.empty());
}

}  // namespace
