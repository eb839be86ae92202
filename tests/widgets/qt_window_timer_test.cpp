// SPDX-License-Identifier: MIT
#include "widgets/qt_window_timer.h"

#include <gtest/gtest.h>

#include <QEventLoop>
#include <QTime>
#include <QTimer>
#include <vector>

namespace {

void RunEventLoop(int ms) {
  QEventLoop loop;
  QTimer::singleShot(ms, &loop, &QEventLoop::quit);
  loop.exec();
}

// The totalizer clock ticks every 10 ms but acts only on a new wall-clock second; waking it only
// then must keep the first tick after a start and one tick for each change of the second.
TEST(WindowTimer, WakingOnSecondChangeTicksOnceAfterStartAndOncePerNewSecond) {
  std::vector<QTime> ticks;
  WindowTimer timer([&] { ticks.push_back(QTime::currentTime()); });
  timer.SetInterval(10);
  timer.WakeOnSecondChange();
  const QTime start = QTime::currentTime();
  RunEventLoop(2300);

  ASSERT_GE(ticks.size(), 3u) << "the first tick and at least two new seconds";
  EXPECT_LE(ticks.size(), 5u) << "no idle wake-ups within a second";
  EXPECT_LT(start.msecsTo(ticks[0]), 500) << "the first tick comes one interval after the start";
  for (size_t i = 1; i < ticks.size(); ++i) {
    EXPECT_NE(ticks[i].second(), ticks[i - 1].second()) << i;
  }

  // Disabled it stays silent; enabled again its first tick comes one interval later.
  timer.SetEnabled(false);
  ticks.clear();
  RunEventLoop(1100);
  EXPECT_TRUE(ticks.empty());
  timer.SetEnabled(true);
  RunEventLoop(200);
  ASSERT_FALSE(ticks.empty());
  EXPECT_LE(ticks.size(), 2u) << "at most a new second besides the first tick";
}

// A plain timer keeps ticking every interval; a one-shot that sets its interval to 0 ticks once.
TEST(WindowTimer, PlainAndOneShotTicks) {
  int plain = 0;
  WindowTimer every([&] { ++plain; });
  every.SetInterval(20);
  int once = 0;
  WindowTimer* self = nullptr;
  WindowTimer one_shot([&] {
    ++once;
    self->SetInterval(0);
  });
  self = &one_shot;
  one_shot.SetInterval(5);
  RunEventLoop(300);
  EXPECT_GE(plain, 3);
  EXPECT_EQ(once, 1);
  EXPECT_FALSE(one_shot.Running());
}

}  // namespace
