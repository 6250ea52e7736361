// A main-thread queue for tests: posted work waits until the test runs it, on the test's own
// thread, as the program's loop would on a later turn.
#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <utility>

#include "core/ports/main_thread.h"

namespace miravon::test {

class ManualMainThread final : public MainThreadQueue {
 public:
  void Post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(work));
    }
    posted_.notify_all();
  }

  // Runs what is waiting now (work posted meanwhile waits for the next call). Returns how many
  // ran.
  int RunPending() {
    std::deque<std::function<void()>> now;
    {
      std::lock_guard lock(mutex_);
      now.swap(pending_);
    }
    for (auto& work : now)
      work();
    return static_cast<int>(now.size());
  }

  std::size_t pending() const {
    std::lock_guard lock(mutex_);
    return pending_.size();
  }

  // Runs posted work until done() holds or the deadline passes; true when done() held. Waits for
  // posts rather than sleeping a fixed time.
  bool RunUntil(const std::function<bool()>& done,
                std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      RunPending();
      if (done())
        return true;
      std::unique_lock lock(mutex_);
      if (!posted_.wait_until(lock, end, [this] { return !pending_.empty(); }))
        return done();
    }
  }

 private:
  mutable std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace miravon::test
