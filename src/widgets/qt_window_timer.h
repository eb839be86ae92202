// SPDX-License-Identifier: MIT
#pragma once

#include <QObject>
#include <QTimer>
#include <functional>

// A window timer: it ticks only while Enabled and Interval is not 0. Setting either restarts the
// count, as operators' timers always did. One-shot timers set their own Interval to 0 in the tick.
class WindowTimer : public QObject {
  Q_OBJECT
 public:
  explicit WindowTimer(std::function<void()> on_tick, QObject* parent = nullptr);

  int Interval() const { return interval_; }
  void SetInterval(int ms);
  bool Enabled() const { return enabled_; }
  void SetEnabled(bool enabled);
  // Whether a tick is due to come: both Enabled and a non-zero Interval.
  bool Running() const { return enabled_ && interval_ != 0; }

  // For a tick that acts only when the wall-clock second has changed: after its first tick the
  // timer sleeps until just past the next change instead of waking every Interval to find the
  // same second. The ticks that act come as before; only the idle wake-ups are gone.
  void WakeOnSecondChange();

 private:
  void Restart();
  void Tick();

  QTimer timer_;
  std::function<void()> on_tick_;
  int interval_ = 0;
  bool enabled_ = true;
  bool on_second_change_ = false;
};
