// The steady clock the service channel, the install report and the device bonus points wait
// with. The program's clock is the system's steady clock; tests move a clock of their own.
#pragma once

#include <cstdint>

namespace miravon {

// NowMs may be called from any thread; SleepMs lets time pass on the calling thread.
class SteadyClock {
 public:
  virtual ~SteadyClock() = default;
  virtual std::int64_t NowMs() const = 0;
  // Lets time pass on the calling thread.
  virtual void SleepMs(int ms) = 0;
};

}  // namespace miravon
