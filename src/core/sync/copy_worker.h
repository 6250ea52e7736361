// Runs copies on a worker thread, one at a time in the order given, so the window stays live
// during a sync. Progress and each copy's result come back on the main thread, results in the
// order the jobs were given.
//
// Threads: Submit, Cancel and the destructor are called on the main thread. The copy thread
// owns the copier and writes each file whole to its temporary name; the finishing thread then
// flushes it and gives it its name, while the copy thread goes on with the next file (so the
// wait for the device overlaps the next copy). The job queue, the finishing queue and the
// cancel generation are guarded by mutex_. Callbacks run on the main thread through the
// MainThreadQueue, and never after the worker was destroyed.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ports/main_thread.h"
#include "core/sync/copy_file.h"

namespace miravon {

struct CopyJob {
  std::string source;
  std::string target;
  bool overwrite = false;
  // On the main thread, when the percentage changes.
  std::function<void(int percent, std::int64_t copied, std::int64_t size)> on_progress;
  // On the main thread, once per job (kCancelled for a job dropped by Cancel).
  std::function<void(CopyResult result, int error)> on_done;
};

class CopyWorker {
 public:
  explicit CopyWorker(MainThreadQueue& main, CopyFileSystem& fs = CopyFileSystem::Real());
  ~CopyWorker();  // cancels, waits for the worker thread, runs no more callbacks
  CopyWorker(const CopyWorker&) = delete;
  CopyWorker& operator=(const CopyWorker&) = delete;

  void Submit(CopyJob job);
  // Stops the running copy (which leaves no partial file) and passes over the jobs waiting;
  // every one of them reports kCancelled. A file already written whole is still flushed and
  // named. Jobs submitted afterwards run normally.
  void Cancel();
  // True while a job waits or runs (as seen from the worker's side).
  bool busy() const;

 private:
  struct Queued {
    CopyJob job;
    std::uint64_t generation;
  };
  struct Written {
    CopyJob job;
    PendingCopy pending;  // when the copy was written whole
    CopyResult result = CopyResult::kCancelled;
    int error = 0;
  };
  void Run();
  void RunFinisher();
  void PostDone(const CopyJob& job, CopyResult result, int error);

  MainThreadQueue& main_;
  TVxCopyFile copier_;
  std::shared_ptr<bool> alive_;  // read and cleared on the main thread only
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Queued> jobs_;
  std::deque<Written> written_;
  std::uint64_t generation_ = 0;
  bool running_ = false;
  bool finishing_ = false;
  bool stop_ = false;
  std::thread thread_;
  std::thread finisher_;
};

}  // namespace miravon
