// A background runner for tests: posted jobs wait until the test runs them, on the test's own
// thread, in the order it chooses. Stop requests stop of the jobs' token, drops the waiting jobs
// and refuses later ones, as the program's runner does when it goes.
//
// Threads: Post may come from any thread (under mutex_); the test runs and stops jobs on its own.
#pragma once

#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <utility>

#include "core/ports/background_runner.h"

namespace miravon::test {

class ManualRunner final : public BackgroundRunner {
 public:
  bool Post(Job job) override {
    std::lock_guard lock(mutex_);
    if (stop_.stop_requested())
      return false;
    jobs_.push_back(std::move(job));
    return true;
  }

  std::size_t waiting() const {
    std::lock_guard lock(mutex_);
    return jobs_.size();
  }

  // Runs the waiting job at index (0 is the oldest) and takes it from the queue.
  void Run(std::size_t index) {
    Job job;
    {
      std::lock_guard lock(mutex_);
      job = std::move(jobs_.at(index));
      jobs_.erase(jobs_.begin() + static_cast<std::ptrdiff_t>(index));
    }
    job(stop_.get_token());
  }

  // Runs every waiting job, oldest first, jobs they post included. Returns how many ran.
  int RunAll() {
    int ran = 0;
    while (waiting() > 0) {
      Run(0);
      ++ran;
    }
    return ran;
  }

  // Drops the waiting jobs without running them; later posts are still taken.
  void DropWaiting() {
    std::deque<Job> dropped;
    std::lock_guard lock(mutex_);
    dropped.swap(jobs_);
  }

  // Requests stop and refuses later posts, leaving the waiting jobs: one run now sees its stop
  // requested, as a job does that was running when the program's runner stopped.
  void RequestStop() {
    std::lock_guard lock(mutex_);
    stop_.request_stop();
  }

  // Requests stop, then runs the waiting jobs' destructors (not the jobs).
  void Stop() {
    std::deque<Job> dropped;
    {
      std::lock_guard lock(mutex_);
      stop_.request_stop();
      dropped.swap(jobs_);
    }
  }

  std::stop_token token() const { return stop_.get_token(); }

 private:
  mutable std::mutex mutex_;
  std::stop_source stop_;
  std::deque<Job> jobs_;
};

}  // namespace miravon::test
