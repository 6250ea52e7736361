// The core's repeating timers as QTimers on the main thread's event loop.
#pragma once

#include <QTimer>
#include <chrono>
#include <functional>

#include "core/ports/timer.h"

namespace miravon {

class QtRepeatingTimer final : public RepeatingTimer {
 public:
  // Starts disabled; on_tick runs on the thread that made the timer, once per interval.
  QtRepeatingTimer(std::chrono::milliseconds interval, std::function<void()> on_tick);

  void SetEnabled(bool enabled) override;
  bool enabled() const override { return timer_.isActive(); }
  std::chrono::milliseconds interval() const { return timer_.intervalAsDuration(); }

 private:
  QTimer timer_;
};

// Makes QtRepeatingTimers; what the player object and the playback control are given.
TimerFactory QtTimerFactory();

}  // namespace miravon
