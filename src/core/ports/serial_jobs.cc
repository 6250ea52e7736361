#include "core/ports/serial_jobs.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <utility>

namespace miravon {

struct SerialJobs::State {
  std::mutex mutex;
  std::condition_variable ended;  // a job ended (running went false)
  std::deque<Job> waiting;        // under mutex
  bool drain_posted = false;      // under mutex: a draining job is on the runner or running
  bool running = false;           // under mutex: a job of the queue runs
  bool closed = false;            // under mutex: the queue is being taken down
  std::stop_source stop;          // the jobs' stop: the queue's end, or the runner's stop

  void Drain(std::stop_token runner_stop);
};

// The draining job's share of the state. When the runner drops the draining job without running
// it (a runner that stops, a test runner that drops its jobs), the last copy going says so, and
// the next Post posts a new one instead of waiting for a drain that will never come.
struct SerialJobs::DrainTicket {
  explicit DrainTicket(std::shared_ptr<State> shared) : state(std::move(shared)) {}
  ~DrainTicket() {
    std::lock_guard lock(state->mutex);
    if (!ran)
      state->drain_posted = false;
  }
  DrainTicket(const DrainTicket&) = delete;
  DrainTicket& operator=(const DrainTicket&) = delete;

  void Run(std::stop_token runner_stop) {
    {
      std::lock_guard lock(state->mutex);
      ran = true;
    }
    state->Drain(std::move(runner_stop));
  }

  std::shared_ptr<State> state;
  bool ran = false;  // under state->mutex
};

void SerialJobs::State::Drain(std::stop_token runner_stop) {
  // The runner's stop reaches the jobs through the queue's own stop source.
  const std::stop_callback forward(runner_stop, [this] { stop.request_stop(); });
  const std::stop_token token = stop.get_token();
  for (;;) {
    Job job;
    std::deque<Job> dropped;
    {
      std::lock_guard lock(mutex);
      if (closed || runner_stop.stop_requested() || waiting.empty()) {
        // Nothing more runs: with the runner stopping, the waiting jobs never will.
        dropped.swap(waiting);
        drain_posted = false;
        break;
      }
      job = std::move(waiting.front());
      waiting.pop_front();
      running = true;
    }
    try {
      job(token);
    } catch (...) {
      // A job reports its own failures; one that throws takes nothing else down.
    }
    job = nullptr;  // what it captured goes before the owner may
    {
      std::lock_guard lock(mutex);
      running = false;
    }
    ended.notify_all();
  }
}

SerialJobs::SerialJobs(BackgroundRunner& runner)
    : runner_(runner), state_(std::make_shared<State>()) {}

SerialJobs::~SerialJobs() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(state_->mutex);
    state_->closed = true;
    dropped.swap(state_->waiting);
  }
  // Destroyed outside the lock: what they hold may post (and is refused).
  dropped.clear();
  state_->stop.request_stop();
  std::unique_lock lock(state_->mutex);
  state_->ended.wait(lock, [this] { return !state_->running; });
}

bool SerialJobs::Post(Job job) {
  if (!job)
    return false;
  {
    std::lock_guard lock(state_->mutex);
    if (state_->closed)
      return false;
    state_->waiting.push_back(std::move(job));
    if (state_->drain_posted)
      return true;  // the drain running or queued takes it
    state_->drain_posted = true;
  }
  // Posted outside the lock: a runner that refuses destroys the job inside Post, and the ticket's
  // destructor takes the lock.
  const bool accepted = runner_.Post([ticket = std::make_shared<DrainTicket>(state_)](
                                         std::stop_token stop) { ticket->Run(std::move(stop)); });
  if (accepted)
    return true;
  std::deque<Job> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->waiting);
    state_->drain_posted = false;
  }
  return false;
}

int SerialJobs::Clear() {
  std::deque<Job> dropped;
  {
    std::lock_guard lock(state_->mutex);
    dropped.swap(state_->waiting);
  }
  return static_cast<int>(dropped.size());
}

std::size_t SerialJobs::waiting() const {
  std::lock_guard lock(state_->mutex);
  return state_->waiting.size();
}

bool SerialJobs::busy() const {
  std::lock_guard lock(state_->mutex);
  return state_->running || !state_->waiting.empty();
}

}  // namespace miravon
