// A gate a background job waits at until the test opens it (or the job's stop is requested),
// with a signal that the job has come inside.
//
// Threads: Open and WaitEntered on the test's thread, WaitIn and Entered on the job's; the
// promises carry the hand-over.
#pragma once

#include <chrono>
#include <future>
#include <stop_token>

namespace miravon::test {

class JobGate {
 public:
  void Open() { open_.set_value(); }
  // True when opened, false when the job's stop came first. A gate opened before the stop was
  // requested counts as opened, however late the job looks.
  bool WaitIn(std::stop_token stop) {
    using namespace std::chrono_literals;
    for (;;) {
      if (opened_.wait_for(5ms) == std::future_status::ready)
        return true;
      if (stop.stop_requested())
        return opened_.wait_for(0ms) == std::future_status::ready;
    }
  }
  // Inside the job: the test may go on.
  void Entered() { entered_.set_value(); }
  void WaitEntered() { entered_seen_.wait(); }
  // The same, giving up after span: false when the job had not come inside by then.
  bool WaitEnteredFor(std::chrono::milliseconds span) {
    return entered_seen_.wait_for(span) == std::future_status::ready;
  }

 private:
  std::promise<void> open_;
  std::shared_future<void> opened_ = open_.get_future().share();
  std::promise<void> entered_;
  std::shared_future<void> entered_seen_ = entered_.get_future().share();
};

}  // namespace miravon::test
