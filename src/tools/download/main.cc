// miravon-download URL FILE: fetches URL into FILE with the player's download engine, showing
// progress on standard error. The file is complete, and the exit status 0, only when every byte
// arrived; otherwise the bytes so far stay in FILE.part and a second run resumes from there (only
// when the server still has the same file: else it starts again). Only http and https addresses
// are fetched (an address without a scheme is taken as http); any other is refused, status 2.
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include "core/download/download_engine.h"
#include "core/service/http_client.h"

namespace {

// The tool's main thread: runs what the engine's worker posts, in order.
class BlockingMainThread final : public miravon::MainThreadQueue {
 public:
  void Post(std::function<void()> work) override {
    {
      std::lock_guard lock(mutex_);
      pending_.push_back(std::move(work));
    }
    posted_.notify_one();
  }
  void RunUntil(const bool& done) {
    while (!done) {
      std::function<void()> work;
      {
        std::unique_lock lock(mutex_);
        posted_.wait(lock, [this] { return !pending_.empty(); });
        work = std::move(pending_.front());
        pending_.pop_front();
      }
      work();
    }
  }

 private:
  std::mutex mutex_;
  std::condition_variable posted_;
  std::deque<std::function<void()>> pending_;
};

}  // namespace

constexpr char kUsage[] =
    "usage: miravon-download URL FILE\n"
    "       miravon-download --help | --version\n"
    "\n"
    "Fetches URL (http or https) into FILE, showing progress on standard error. While it runs the\n"
    "bytes go to FILE.part; a second run resumes from there. Exit status 0 when FILE is complete,\n"
    "1 when the download failed, 2 on a usage error.\n";

int main(int argc, char** argv) {
  if (argc == 2 && (std::string_view(argv[1]) == "--help" || std::string_view(argv[1]) == "-h")) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (argc == 2 && std::string_view(argv[1]) == "--version") {
    std::printf("miravon-download %s\n", MIRAVON_VERSION);
    return 0;
  }
  if (argc != 3) {
    std::fputs(kUsage, stderr);
    return 2;
  }
  const std::string url = argv[1], file = argv[2];
  if (url.find("://") != std::string::npos && !miravon::IsHttpAddress(url)) {
    std::fprintf(stderr,
                 "miravon-download: only http and https addresses can be downloaded, not \"%s\"\n",
                 url.c_str());
    return 2;
  }
  BlockingMainThread main_thread;
  bool done = false, complete = false;
  const auto began = std::chrono::steady_clock::now();
  std::int64_t size = 0;
  {
    miravon::TDownLoad engine(main_thread);
    engine.OnProgress = [&](miravon::DownloadEngine&, std::int64_t readed, std::int64_t total,
                            std::int64_t on_disk) {
      const double seconds =
          std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      std::fprintf(
          stderr, "\r%lld / %lld bytes (%.1f%%), %.1f MiB/s   ", static_cast<long long>(on_disk),
          static_cast<long long>(total),
          total > 0 ? 100.0 * static_cast<double>(on_disk) / static_cast<double>(total) : 0.0,
          seconds > 0 ? static_cast<double>(readed) / seconds / 1048576.0 : 0.0);
    };
    engine.OnDoneFile = [&](miravon::DownloadEngine&, const std::string&, std::int64_t total,
                            std::int64_t) {
      size = total;
      complete = true;
      done = true;
    };
    engine.OnError = [&](miravon::DownloadEngine&) {
      std::fprintf(stderr, "\nmiravon-download: %s\n", engine.ErrorText().c_str());
      done = true;
    };
    engine.Start(url, file);
    main_thread.RunUntil(done);
  }
  if (!complete) {
    std::fprintf(stderr, "\nmiravon-download: the download failed; run again to resume\n");
    return 1;
  }
  std::fprintf(stderr, "\n%s: %lld bytes\n", file.c_str(), static_cast<long long>(size));
  return 0;
}
