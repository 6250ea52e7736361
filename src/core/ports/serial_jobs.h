// A serial job queue on the background runner: jobs run one at a time, in the order posted, on
// the runner's threads. Whoever needs work off the main thread that must not overlap (fetches
// one after another, an archive installed after the one before it) owns one instead of a thread
// of its own. While it has work the queue keeps one draining job posted to the runner; it starts
// no thread. The draining job runs the jobs while any wait, holding one runner thread meanwhile;
// the runner keeps threads enough for every queue busy at once and short jobs besides
// (task_runner.h).
//
// Each job gets a stop token that is stopped when the queue is taken down or the runner stops.
// Taking the queue down drops the waiting jobs, requests stop of the running one and WAITS for it
// to end, so no job outlives its owner; a draining job still queued on the runner (not started,
// perhaps never) is not waited for: when it runs it finds the queue closed and ends at once.
// Once the runner stops, the jobs still waiting are dropped unrun and Post returns false.
//
// Threads. The owner makes and destroys the queue on one thread (the main thread in the
// program); Post, Clear, waiting and busy may come from any thread, a job of the queue's own
// included (never the destructor: a job must not take its own queue down). The shared state
// (waiting jobs, whether a drain is posted, whether a job runs, closed) lives in a block under
// its mutex that the draining job holds a share of, so a drain that runs late reaches no freed
// queue. The jobs run on the runner's threads with nothing of the queue's locked; a job's
// closure is destroyed before the queue counts it as ended.
#pragma once

#include <cstddef>
#include <memory>

#include "core/ports/background_runner.h"

namespace miravon {

class SerialJobs {
 public:
  using Job = BackgroundRunner::Job;

  explicit SerialJobs(BackgroundRunner& runner);
  // Drops the waiting jobs, requests stop of the running one and waits for it to end.
  ~SerialJobs();
  SerialJobs(const SerialJobs&) = delete;
  SerialJobs& operator=(const SerialJobs&) = delete;

  // Queues job behind the others. False (the job dropped without running) once the queue is
  // being taken down or when the runner refused the draining job (it has stopped): the jobs
  // still waiting are then dropped too, since nothing will run them.
  bool Post(Job job);
  // Drops the jobs not started yet (the running one goes on); how many were dropped.
  int Clear();
  // Jobs not started yet.
  std::size_t waiting() const;
  // A job runs or waits.
  bool busy() const;

 private:
  struct State;
  struct DrainTicket;

  BackgroundRunner& runner_;
  std::shared_ptr<State> state_;
};

}  // namespace miravon
