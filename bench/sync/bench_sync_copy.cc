// Copies every file of one folder into another with the sync window's copier, on its worker
// thread, with progress reported back to this program's main loop, and prints the time taken.
// With --cancel-at PERCENT it cancels when the first file reaches that percentage and checks
// that no partial file was left. With --through-buffer the kernel's own copy is not used, as
// when the target is on another file system (a removable device).
//
// usage: bench_sync_copy SOURCE_FOLDER TARGET_FOLDER [--through-buffer] [--cancel-at PERCENT]
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

#include "core/base/files.h"
#include "core/sync/copy_worker.h"

namespace {

// The main loop of this program: work posted by the copy worker runs here, in order.
class Loop final : public miravon::MainThreadQueue {
 public:
  void Post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      work_.push_back(std::move(work));
    }
    ready_.notify_one();
  }
  void RunUntil(const bool& done) {
    while (!done) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        ready_.wait(lock, [this] { return !work_.empty(); });
        work = std::move(work_.front());
        work_.pop_front();
      }
      work();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> work_;
};

std::vector<std::string> Files(const std::string& folder) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(folder.c_str())) {
    while (const dirent* entry = ::readdir(dir)) {
      const std::string name = entry->d_name;
      if (name != "." && name != ".." && miravon::FileExists(folder + name))
        names.push_back(name);
    }
    ::closedir(dir);
  }
  std::sort(names.begin(), names.end());
  return names;
}

class ThroughBuffer final : public miravon::CopyFileSystem {
 public:
  ssize_t CopyRange(int, int, std::size_t) override {
    errno = EXDEV;
    return -1;
  }
};

}  // namespace

int main(int argc, char** argv) {
  int cancel_at = -1;
  bool through_buffer = false;
  std::vector<std::string> folders;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--cancel-at" && i + 1 < argc)
      cancel_at = std::atoi(argv[++i]);
    else if (arg == "--through-buffer")
      through_buffer = true;
    else
      folders.push_back(arg);
  }
  if (folders.size() != 2) {
    std::fprintf(stderr,
                 "usage: %s SOURCE_FOLDER TARGET_FOLDER [--through-buffer] [--cancel-at PERCENT]\n",
                 argv[0]);
    return 2;
  }
  const std::string source = miravon::WithTrailingSlash(folders[0]);
  const std::string target = miravon::WithTrailingSlash(folders[1]);
  const std::vector<std::string> names = Files(source);
  if (names.empty()) {
    std::fprintf(stderr, "no files in %s\n", source.c_str());
    return 2;
  }

  Loop loop;
  ThroughBuffer buffer_only;
  miravon::CopyWorker worker(loop, through_buffer
                                       ? static_cast<miravon::CopyFileSystem&>(buffer_only)
                                       : miravon::CopyFileSystem::Real());
  std::size_t finished = 0, copied = 0, cancelled = 0, failed = 0;
  long long bytes = 0, progress_reports = 0;
  bool done = false;
  const auto start = std::chrono::steady_clock::now();
  for (const std::string& name : names) {
    miravon::CopyJob job;
    job.source = source + name;
    job.target = target + name;
    job.overwrite = true;
    job.on_progress = [&](int percent, std::int64_t, std::int64_t) {
      ++progress_reports;
      if (cancel_at >= 0 && percent >= cancel_at)
        worker.Cancel();
    };
    job.on_done = [&, name](miravon::CopyResult result, int error) {
      if (result == miravon::CopyResult::kCopied) {
        ++copied;
        struct stat st {};
        if (::stat((target + name).c_str(), &st) == 0)
          bytes += st.st_size;
      } else if (result == miravon::CopyResult::kCancelled) {
        ++cancelled;
      } else {
        ++failed;
        std::fprintf(stderr, "%s: %s (errno %d)\n", name.c_str(), miravon::CopyResultText(result),
                     error);
      }
      done = ++finished == names.size();
    };
    worker.Submit(std::move(job));
  }
  loop.RunUntil(done);
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

  // Whatever was cancelled left nothing behind: the target holds exactly the copied files.
  const std::size_t in_target = Files(target).size();
  std::printf(
      "files=%zu copied=%zu cancelled=%zu failed=%zu bytes=%lld seconds=%.3f "
      "progress_reports=%lld files_in_target=%zu\n",
      names.size(), copied, cancelled, failed, bytes, seconds, progress_reports, in_target);
  if (in_target != copied)
    return 1;
  return failed == 0 ? 0 : 1;
}
