// Short jobs run off the main thread. The program's runner is a TaskRunner (task_runner.h) owned
// by the composition root; tests hold the jobs and run them when and in the order they choose.
//
// Threads: Post may be called from any thread. A job runs on a thread of the runner's, never on
// the caller's inside Post, and gets the runner's stop token: once stop is requested a job ends
// as soon as it can and reports nothing. A job that reports to the main thread does so through
// the MainThreadQueue, and finds what it reports to through a token of its own (a weak pointer,
// a generation number): the runner's stop and join, not the job, decide when it is over.
#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <stop_token>

namespace miravon {

class BackgroundRunner {
 public:
  using Job = std::function<void(std::stop_token)>;

  virtual ~BackgroundRunner() = default;
  // Queues job. False once the runner has stopped: the job is then dropped without running.
  virtual bool Post(Job job) = 0;
};

// Lets span pass on the calling thread unless stop is requested meanwhile, which ends the wait at
// once. False when stop was requested.
inline bool WaitUnlessStopped(std::stop_token stop, std::chrono::milliseconds span) {
  std::mutex mutex;
  std::condition_variable_any never;
  std::unique_lock lock(mutex);
  never.wait_for(lock, stop, span, [] { return false; });
  return !stop.stop_requested();
}

}  // namespace miravon
