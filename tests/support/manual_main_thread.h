// A main-thread queue for tests: posted work waits until the test runs it, on the test's own
// thread, as the program's loop would on a later turn.
//
// Threads: Post may come from any thread; the waiting work is under mutex_. The test runs it on
// its own thread, one task at a time.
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

  // Runs what is waiting now, oldest first (work posted meanwhile waits for the next call).
  // Returns how many ran. Work taken one at a time, as the program's loop takes it: a task that
  // runs the loop itself (a message box) runs the next waiting task, never a later one.
  int RunPending() {
    std::size_t count = pending();
    int ran = 0;
    while (count-- > 0 && RunOne())
      ++ran;
    return ran;
  }

  // Runs waiting work, and the work it posts, until none waits. Returns how many ran.
  int RunAll() {
    int ran = 0;
    while (RunOne())
      ++ran;
    return ran;
  }

  // Runs the oldest waiting task; false when none waits.
  bool RunOne() {
    std::function<void()> work;
    {
      std::lock_guard lock(mutex_);
      if (pending_.empty())
        return false;
      work = std::move(pending_.front());
      pending_.pop_front();
    }
    work();
    return true;
  }

  // Waits up to deadline for a task (the one waiting, or the next posted) and runs it; false
  // when none came (a guard against a hang, not a measure of speed).
  bool RunNext(std::chrono::milliseconds deadline = std::chrono::seconds(30)) {
    {
      std::unique_lock lock(mutex_);
      if (!posted_.wait_for(lock, deadline, [this] { return !pending_.empty(); }))
        return false;
    }
    return RunOne();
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
