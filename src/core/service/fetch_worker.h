// Fetches run one after another off the main thread, on a serial job queue of the background
// runner: whoever needs fetches off the main thread (the face picture, the banner's pictures)
// owns one, and taking it down ends the fetch in flight (through its abort token), drops the jobs
// still waiting and waits for the running one, so no fetch outlives its owner.
//
// Threads: Post, Clear and the destructor are called by the owner's thread (the main thread in the
// program). The jobs run on the runner's threads, one at a time (serial_jobs.h). Each job has an
// abort token of its own, aborted from the job's stop token (the worker taken down, or the runner
// stopping); a job reaches the owner's thread only by posting its result there itself.
#pragma once

#include <functional>

#include "core/ports/background_runner.h"
#include "core/ports/serial_jobs.h"
#include "core/service/http_client.h"

namespace miravon {

class FetchWorker {
 public:
  using Job = std::function<void(const AbortToken& abort)>;

  // runner outlives the worker.
  explicit FetchWorker(BackgroundRunner& runner);
  // Aborts the job in flight, drops the waiting ones and waits for the one in flight to end.
  ~FetchWorker();
  FetchWorker(const FetchWorker&) = delete;
  FetchWorker& operator=(const FetchWorker&) = delete;

  // Queues job; it runs on a runner thread with the token it should give its fetches. Nothing
  // runs once the worker is being taken down or the runner has stopped.
  void Post(Job job);
  // Drops the jobs not started yet (the one in flight goes on); how many were dropped.
  int Clear();

 private:
  SerialJobs jobs_;
};

}  // namespace miravon
