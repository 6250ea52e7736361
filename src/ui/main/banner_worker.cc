/*
 * Runs posted jobs in order on a thread of its own, started by the first Post. The deque under
 * mutex_ is the only shared state, and wake_ tells the thread that a job or the stop has arrived.
 */
#include "ui/main/banner_worker.h"

#include <utility>

namespace miravon {

BannerWorker::~BannerWorker() {
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    jobs_.clear();
  }
  wake_.notify_all();
  if (thread_.joinable())
    thread_.join();
}

void BannerWorker::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back(std::move(job));
  }
  if (!thread_.joinable())
    thread_ = std::thread([this] { Run(); });
  wake_.notify_one();
}

int BannerWorker::Clear() {
  std::lock_guard lock(mutex_);
  const int dropped = static_cast<int>(jobs_.size());
  jobs_.clear();
  return dropped;
}

void BannerWorker::Run() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(mutex_);
      // stop_ is checked before the queue, so the destructor ends the loop at once and queued jobs
      // never run.
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_)
        return;
      job = std::move(jobs_.front());
      jobs_.pop_front();
    }
    job();
  }
}

}  // namespace miravon
