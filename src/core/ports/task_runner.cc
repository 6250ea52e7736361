#include "core/ports/task_runner.h"

#include <algorithm>
#include <utility>

namespace miravon {

TaskRunner::TaskRunner(int max_threads) : max_threads_(std::max(1, max_threads)) {}

TaskRunner::~TaskRunner() {
  Stop();
}

bool TaskRunner::Post(Job job) {
  if (!job)
    return false;
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return false;  // dropped: the job goes when this returns, outside the lock
    waiting_.push_back(std::move(job));
    // A thread more only when every thread is busy with, or already promised to, another job.
    if (static_cast<std::size_t>(idle_) < waiting_.size() &&
        threads_.size() < static_cast<std::size_t>(max_threads_)) {
      threads_.emplace_back([this] { Loop(); });
    }
  }
  wake_.notify_one();
  return true;
}

void TaskRunner::Stop() {
  std::deque<Job> dropped;
  std::vector<std::thread> threads;
  {
    std::lock_guard lock(mutex_);
    if (stopping_)
      return;
    stopping_ = true;
    dropped.swap(waiting_);
    threads.swap(threads_);
  }
  stop_.request_stop();
  wake_.notify_all();
  // The jobs never started are destroyed here, outside the lock: what they hold may post.
  dropped.clear();
  for (auto& thread : threads) {
    if (thread.joinable())
      thread.join();
  }
}

bool TaskRunner::stopped() const {
  std::lock_guard lock(mutex_);
  return stopping_;
}

std::size_t TaskRunner::thread_count() const {
  std::lock_guard lock(mutex_);
  return threads_.size();
}

void TaskRunner::Loop() {
  const std::stop_token token = stop_.get_token();
  std::unique_lock lock(mutex_);
  for (;;) {
    ++idle_;
    wake_.wait(lock, [this] { return stopping_ || !waiting_.empty(); });
    --idle_;
    if (stopping_)
      return;
    Job job = std::move(waiting_.front());
    waiting_.pop_front();
    lock.unlock();
    try {
      job(token);
    } catch (...) {
      // A job reports its own failures (to the main thread, or by a log line); one that
      // escapes must not end the program from a background thread.
    }
    job = nullptr;  // what it captured goes before the lock is taken again
    lock.lock();
  }
}

}  // namespace miravon
