// The one repeating timer of the tests: it never fires by itself. It remembers whether it is
// switched on (and, when asked, every switch in order), and fires only when the test calls
// Fire(), which runs its tick if it is on. Tests may also call the owner's tick directly.
//
// Threads: made, switched and fired on the test's thread.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "core/ports/timer.h"

namespace miravon::test {

class HandTimer final : public RepeatingTimer {
 public:
  HandTimer() = default;
  explicit HandTimer(std::function<void()> tick) : tick_(std::move(tick)) {}

  void SetEnabled(bool enabled) override {
    enabled_ = enabled;
    if (switches_)
      switches_->push_back(enabled);
  }
  bool enabled() const override { return enabled_; }

  // A tick of an enabled timer (nothing when off or made without a tick).
  void Fire() {
    if (enabled_ && tick_)
      tick_();
  }
  // Every later SetEnabled is appended to switches, which outlives the timer.
  void RecordSwitches(std::vector<bool>* switches) noexcept { switches_ = switches; }

 private:
  std::function<void()> tick_;
  bool enabled_ = false;
  std::vector<bool>* switches_ = nullptr;
};

}  // namespace miravon::test
