// A thread of its owner's that runs fetches one after another: whoever needs fetches off the
// main thread (the face picture, the banner's pictures) owns one, and taking it down ends the
// fetch in flight (through its abort token), drops the jobs still waiting and joins the thread,
// so no fetch outlives its owner and no thread is left detached.
//
// Threads: Post, Clear and the destructor are called by the owner's thread (the main thread in the
// program). The jobs run on the worker's thread, which the worker starts at the first Post and
// joins in its destructor. The queue is shared under the mutex; the abort token is atomic; a job
// reaches the owner's thread only by posting its result there itself.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "core/service/http_client.h"

namespace miravon {

class FetchWorker {
 public:
  using Job = std::function<void(const AbortToken& abort)>;

  FetchWorker() = default;
  // Aborts the job in flight, drops the waiting ones and joins the thread.
  ~FetchWorker();
  FetchWorker(const FetchWorker&) = delete;
  FetchWorker& operator=(const FetchWorker&) = delete;

  // Queues job; it runs on the worker's thread with the token it should give its fetches.
  // Nothing runs once the worker is being taken down.
  void Post(Job job);
  // Drops the jobs not started yet (the one in flight goes on); how many were dropped.
  int Clear();

 private:
  void Run();

  AbortToken abort_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Job> jobs_;
  bool quit_ = false;
  std::thread thread_;
};

}  // namespace miravon
