#include "core/sync/copy_worker.h"

namespace miravon {

CopyWorker::CopyWorker(MainThreadQueue& main, CopyFileSystem& fs)
    : main_(main), copier_(fs), alive_(std::make_shared<bool>(true)) {
  thread_ = std::thread([this] { Run(); });
  finisher_ = std::thread([this] { RunFinisher(); });
}

CopyWorker::~CopyWorker() {
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stop_ = true;
    ++generation_;
    copier_.SetCancel(true);
  }
  wake_.notify_all();
  thread_.join();
  finisher_.join();
  // Jobs not begun, and files written but not yet flushed (with their temporary names), go.
  jobs_.clear();
  written_.clear();
}

void CopyWorker::Submit(CopyJob job) {
  {
    std::lock_guard lock(mutex_);
    jobs_.push_back({std::move(job), generation_});
  }
  wake_.notify_all();
}

void CopyWorker::Cancel() {
  // The jobs of the old generation are passed over as cancelled, in their order.
  std::lock_guard lock(mutex_);
  ++generation_;
  copier_.SetCancel(true);
}

bool CopyWorker::busy() const {
  std::lock_guard lock(mutex_);
  return running_ || finishing_ || !jobs_.empty() || !written_.empty();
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
    bool cancelled;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
      if (stop_)
        return;
      queued = std::move(jobs_.front());
      jobs_.pop_front();
      running_ = true;
      cancelled = queued.generation != generation_;
      // A Cancel after this point sets the flag again and the copy sees it at its next chunk.
      copier_.SetCancel(cancelled);
    }
    Written written;
    written.job = std::move(queued.job);
    const CopyJob& job = written.job;
    if (cancelled) {
      written.result = CopyResult::kCancelled;
    } else {
      int last_percent = -1;
      written.result = copier_.WriteCopy(
          job.source, job.target, job.overwrite, written.pending,
          [&](int percent, std::int64_t copied, std::int64_t size) {
            if (percent == last_percent || !job.on_progress)
              return;
            last_percent = percent;
            main_.Post([alive = alive_, report = job.on_progress, percent, copied, size] {
              if (*alive)
                report(percent, copied, size);
            });
          });
      written.error = copier_.error();
    }
    // Every result goes through the finishing thread, so results keep the jobs' order.
    {
      std::lock_guard lock(mutex_);
      written_.push_back(std::move(written));
      running_ = false;
    }
    wake_.notify_all();
  }
}

void CopyWorker::RunFinisher() {
  for (;;) {
    Written written;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stop_ || !written_.empty(); });
      if (stop_)
        return;
      written = std::move(written_.front());
      written_.pop_front();
      finishing_ = true;
    }
    if (written.result == CopyResult::kCopied)
      written.result = copier_.FinishCopy(written.pending, written.error);
    {
      std::lock_guard lock(mutex_);
      finishing_ = false;
    }
    PostDone(written.job, written.result, written.error);
  }
}

}  // namespace miravon
