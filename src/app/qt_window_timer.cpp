/*
 * Wraps a QTimer so that interval and enabled flag can be set in either order: both setters end in
 * Restart, which begins a full interval anew or stops.
 */
#include "app/qt_window_timer.h"

WindowTimer::WindowTimer(std::function<void()> on_tick, QObject* parent)
    : QObject(parent), on_tick_(std::move(on_tick)) {
  timer_.setTimerType(Qt::PreciseTimer);
  connect(&timer_, &QTimer::timeout, this, [this] { on_tick_(); });
}

void WindowTimer::SetInterval(int ms) {
  interval_ = ms < 0 ? 0 : ms;
  Restart();
}

void WindowTimer::SetEnabled(bool enabled) {
  enabled_ = enabled;
  Restart();
}

void WindowTimer::Restart() {
  if (Running()) {
    timer_.start(interval_);
  } else {
    timer_.stop();
  }
}
