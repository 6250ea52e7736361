// The sync window's file work that is not a copy (listing a folder or a list's files with their
// sizes, reading free space, reading a copied song's tags), run one piece at a time in the order
// given on a serial job queue of the background runner; each result is handed to the main thread.
//
// Threads: Run and the destructor are called on the main thread. The work runs on the runner's
// threads, one piece at a time (serial_jobs.h); its result callback runs on the main thread
// through the MainThreadQueue, and never after the object was destroyed (the destructor drops
// the waiting work and waits for the running piece; a result still queued for the main thread is
// dropped by the shared "alive" flag, read and cleared on the main thread only).
#pragma once

#include <functional>
#include <memory>

#include "core/ports/background_runner.h"
#include "core/ports/main_thread.h"
#include "core/ports/serial_jobs.h"

namespace miravon {

class BackgroundTasks {
 public:
  // main and runner outlive the object.
  BackgroundTasks(MainThreadQueue& main, BackgroundRunner& runner);
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Runs work on a runner thread after the work queued before it, then done(result) on the main
  // thread.
  template <class Result>
  void Run(std::function<Result()> work, std::function<void(Result)> done) {
    Queue([this, work = std::move(work), done = std::move(done)]() mutable {
      auto result = std::make_shared<Result>(work());
      Post([done = std::move(done), result] { done(std::move(*result)); });
    });
  }

 private:
  void Queue(std::function<void()> task);
  void Post(std::function<void()> work);

  MainThreadQueue& main_;
  std::shared_ptr<bool> alive_;  // read and cleared on the main thread only
  SerialJobs tasks_;             // last: it goes first, waiting for the running task
};

}  // namespace miravon
