#include "core/service/fetch_worker.h"

#include <utility>

namespace miravon {

FetchWorker::~FetchWorker() {
  {
    std::lock_guard lock(mutex_);
    quit_ = true;
    jobs_.clear();
  }
  // Only now the job in flight is ended: the thread then finds nothing more to run.
  abort_.Abort();
  wake_.notify_one();
  if (thread_.joinable())
    thread_.join();
}

void FetchWorker::Post(Job job) {
  {
    std::lock_guard lock(mutex_);
    if (quit_)
      return;
    jobs_.push_back(std::move(job));
    if (!thread_.joinable())
      thread_ = std::thread([this] { Run(); });
  }
  wake_.notify_one();
}

int FetchWorker::Clear() {
  std::lock_guard lock(mutex_);
  const int dropped = static_cast<int>(jobs_.size());
  jobs_.clear();
  return dropped;
}

void FetchWorker::Run() {
  for (;;) {
    Job job;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return quit_ || !jobs_.empty(); });
      if (quit_)
        return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    try {
      job(abort_);
    } catch (...) {
      // A job reports its own failures; one that throws takes nothing else down.
    }
  }
}

}  // namespace miravon
