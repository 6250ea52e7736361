#include "core/sync/copy_worker.h"

namespace miravon {

CopyWorker::CopyWorker(MainThreadQueue& main, CopyFileSystem& fs)
    : main_(main), copier_(fs), alive_(std::make_shared<bool>(true)) {
  thread_ = std::thread([this] { Run(); });
}

CopyWorker::~CopyWorker() {
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    ++generation_;
    jobs_.clear();
    copier_.SetCancel(true);
  }
  wake_.notify_all();
  thread_.join();
}

void CopyWorker::Submit(CopyJob job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), generation_});
  }
  wake_.notify_all();
}

void CopyWorker::Cancel() {
  std::deque<Queued> dropped;
  {
    std::lock_guard lock(mutex_);
    ++generation_;
    dropped.swap(jobs_);
    copier_.SetCancel(true);
  }
  for (const Queued& queued : dropped)
    PostDone(queued.job, CopyResult::kCancelled, 0);
}

bool CopyWorker::busy() const {
  std::lock_guard lock(mutex_);
  return running_ || !jobs_.empty();
}

void CopyWorker::PostDone(const CopyJob& job, CopyResult result, int error) {
  if (!job.on_done)
    return;
  main_.Post([alive = alive_, done = job.on_done, result, error] {
    if (*alive)
      done(result, error);
  });
}

void CopyWorker::Run() {
  for (;;) {
    Queued queued;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_)
        return;
      queued = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
      // A Cancel after this point sets the flag again and the copy sees it at its next chunk.
      copier_.SetCancel(queued.generation != generation_);
    }
    const CopyJob& job = queued.job;
    int last_percent = -1;
    const CopyResult result = copier_.CopyFile(
        job.source, job.target, job.overwrite,
        [&](int percent, std::int64_t copied, std::int64_t size) {
          if (percent == last_percent || !job.on_progress)
            return;
          last_percent = percent;
          main_.Post([alive = alive_, report = job.on_progress, percent, copied, size] {
            if (*alive)
              report(percent, copied, size);
          });
        });
    const int error = copier_.error();
    {
      std::lock_guard lock(mutex_);
      running_ = false;
    }
    PostDone(job, result, error);
  }
}

}  // namespace miravon
