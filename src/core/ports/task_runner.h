// The program's background runner: a small set of threads of its own, started as jobs need them
// (up to max_threads) and kept until the runner stops. Jobs run in the order posted, several at
// once; one that must follow another is posted by it.
//
// Threads. The owner makes, stops and destroys the runner on one thread (the main thread in the
// program); Post may come from any thread, jobs included. Under mutex_: the waiting jobs, the
// thread list, the idle count and stopping_. The stop source is the runner's; each job reads its
// token. Stop (and the destructor) refuses further posts, drops the jobs not started, requests
// stop of the running ones and JOINS every thread: when it returns no job of this runner runs,
// so what the jobs reach (the main-thread queue, the objects their tokens point to) may go.
// A job must not stop or destroy its own runner.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <mutex>
#include <stop_token>
#include <thread>
#include <vector>

#include "core/ports/background_runner.h"

namespace miravon {

class TaskRunner final : public BackgroundRunner {
 public:
  // Threads start only when every one is busy, so a quiet program keeps few. The cap is high
  // because the serial job queues (serial_jobs.h) each hold a thread while their job runs, and
  // such a job may be a fetch that waits out its time-out: with about ten queues in the program
  // a cap of four would let a few slow fetches starve every short job behind them.
  static constexpr int kDefaultThreads = 16;

  explicit TaskRunner(int max_threads = kDefaultThreads);
  // Stops (see Stop).
  ~TaskRunner() override;
  TaskRunner(const TaskRunner&) = delete;
  TaskRunner& operator=(const TaskRunner&) = delete;

  bool Post(Job job) override;
  // Refuses later posts, drops waiting jobs, requests stop of running ones and waits for them to
  // end. Calling it again does nothing.
  void Stop();

  bool stopped() const;
  // How many threads have been started (tests).
  std::size_t thread_count() const;

 private:
  void Loop();

  const int max_threads_;
  std::stop_source stop_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> waiting_;
  std::vector<std::thread> threads_;
  int idle_ = 0;
  bool stopping_ = false;
};

}  // namespace miravon
