// The banner's own worker thread: the banner page and its pictures are fetched and prepared on
// it, one job after another, never on the UI thread and never on a shared pool.
//
// Threads: the owner (the UI thread) calls Post, Clear and the destructor; jobs run on the
// worker thread, which is started by the first Post and joined by the destructor (a job under
// way is waited for, jobs not started are dropped). The queue is guarded by mutex_.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace miravon {

class BannerWorker {
 public:
  BannerWorker() = default;
  ~BannerWorker();
  BannerWorker(const BannerWorker&) = delete;
  BannerWorker& operator=(const BannerWorker&) = delete;

  void Post(std::function<void()> job);
  // Drops the jobs not started yet; the number dropped.
  int Clear();

 private:
  void Run();

  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::function<void()>> jobs_;
  bool stop_ = false;
  std::thread thread_;
};

}  // namespace miravon
