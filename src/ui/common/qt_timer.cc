#include "ui/common/qt_timer.h"

#include <memory>
#include <utility>

namespace miravon {

QtRepeatingTimer::QtRepeatingTimer(std::chrono::milliseconds interval,
                                   std::function<void()> on_tick) {
  timer_.setInterval(interval);
  // Coarse: Qt moves each tick by up to 5 % towards a round boundary of its interval, so timers
  // of the same interval (the player's position and status ticks) soon tick in one wake-up of
  // the main thread instead of two.
  timer_.setTimerType(Qt::CoarseTimer);
  // The timer is the connection's context: once it is gone, no tick can reach the callback.
  QObject::connect(&timer_, &QTimer::timeout, &timer_, std::move(on_tick));
}

void QtRepeatingTimer::SetEnabled(bool enabled) {
  if (enabled == timer_.isActive())
    return;
  if (enabled) {
    timer_.start();
  } else {
    timer_.stop();
  }
}

TimerFactory QtTimerFactory() {
  return [](std::chrono::milliseconds interval, std::function<void()> on_tick) {
    return std::make_unique<QtRepeatingTimer>(interval, std::move(on_tick));
  };
}

}  // namespace miravon
