// A repeating timer that never fires by itself: it only remembers whether it is switched on, and
// the test calls the owner's tick when it wants one.
#pragma once

#include "core/ports/timer.h"

namespace miravon::test {

class HandTimer final : public RepeatingTimer {
 public:
  void SetEnabled(bool enabled) override { enabled_ = enabled; }
  bool enabled() const override { return enabled_; }

 private:
  bool enabled_ = false;
};

}  // namespace miravon::test
