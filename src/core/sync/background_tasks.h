// One worker thread for the sync window's file work that is not a copy (listing a folder or a
// list's files with their sizes, reading free space, reading a copied song's tags). Work runs
// in the order given; each result is handed to the main thread.
//
// Threads: Run and the destructor are called on the main thread. The work runs on the worker
// thread; its result callback runs on the main thread through the MainThreadQueue, and never
// after the object was destroyed (the destructor waits for the running work and drops the
// rest).
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>

#include "core/ports/main_thread.h"

namespace miravon {

class BackgroundTasks {
 public:
  explicit BackgroundTasks(MainThreadQueue& main);
  ~BackgroundTasks();
  BackgroundTasks(const BackgroundTasks&) = delete;
  BackgroundTasks& operator=(const BackgroundTasks&) = delete;

  // Runs work on the worker thread, then done(result) on the main thread.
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
  void Loop();

  MainThreadQueue& main_;
  std::shared_ptr<bool> alive_;  // read and cleared on the main thread only
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> tasks_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace miravon
