// A repeating timer on the main thread. The program's timers are QTimers; tests drive a manual
// one. The work a timer does is a plain method of its owner, so tests can call it directly.
#pragma once

#include <chrono>
#include <functional>
#include <memory>

namespace miravon {

class RepeatingTimer {
 public:
  virtual ~RepeatingTimer() = default;
  virtual void SetEnabled(bool enabled) = 0;
  virtual bool enabled() const = 0;
};

using TimerFactory = std::function<std::unique_ptr<RepeatingTimer>(
    std::chrono::milliseconds interval, std::function<void()> on_tick)>;

}  // namespace miravon
