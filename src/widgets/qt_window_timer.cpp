// SPDX-License-Identifier: MIT
#include "widgets/qt_window_timer.h"

#include <QTime>

namespace {

// Just past the next change of the wall-clock second; a wake-up a hair early finds the old second
// and simply sleeps again.
int MsPastNextSecond() {
  return 1000 - QTime::currentTime().msec() + 1;
}

}  // namespace

WindowTimer::WindowTimer(std::function<void()> on_tick, QObject* parent)
    : QObject(parent), on_tick_(std::move(on_tick)) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { Tick(); });
}

void WindowTimer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  Restart();
}

void WindowTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void WindowTimer::WakeOnSecondChange() {
  on_second_change_ = true;
  timer_.setSingleShot(true);
  Restart();
}

// The first tick after a (re)start still comes one Interval later, as it always did.
void WindowTimer::Restart() {
  if (Running()) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}

void WindowTimer::Tick() {
  on_tick_();
  // A tick that set the interval or the enabled flag has already restarted or stopped the timer.
  if (on_second_change_ && Running() && !timer_.isActive()) timer_.start(MsPastNextSecond());
}
