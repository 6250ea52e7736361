// The second channel to the service: play lists of play command links, fetched with a plain
// HTTP client off the main thread, one at a time, and handed back to the main thread.
//
// Threads: Enqueue, PumpTick and the destructor run on the main thread. The HTTP call runs as a
// job of a serial job queue on the background runner (serial_jobs.h), one at a time; busy_ is
// set by the main thread when it hands a URL over and cleared by the job before its reply is
// posted. The reply reaches the main thread through the MainThreadQueue, so the deliver function
// runs there (also after a failed fetch, with empty text). The destructor drops a URL not yet
// started and waits for the fetch in flight; a reply still queued for the main thread after that
// is dropped by a shared "alive" flag.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "core/ports/background_runner.h"
#include "core/ports/main_thread.h"
#include "core/ports/serial_jobs.h"
#include "core/service/lyric_fetch.h"

namespace miravon {

class PlayListFetcher {
 public:
  using Deliver = std::function<void(const std::string& reply)>;
  // The fetches run on runner; main_thread and runner outlive the fetcher.
  PlayListFetcher(HttpGetBytes get, MainThreadQueue& main_thread, BackgroundRunner& runner,
                  Deliver deliver);
  ~PlayListFetcher();
  PlayListFetcher(const PlayListFetcher&) = delete;
  PlayListFetcher& operator=(const PlayListFetcher&) = delete;

  // EnqueuePlayUrl: the URL waits in PlayUrlQueue.
  void Enqueue(std::string url);
  // The pump's HTTP step: hands the first waiting URL over for fetching when no fetch is under
  // way. Nothing is handed over unless the service is reachable (the caller checks NetState).
  void PumpTick();
  bool busy() const { return busy_.load(); }
  std::size_t waiting() const { return play_url_queue_.size(); }

 private:
  void Fetch(const std::string& url, std::stop_token stop);

  HttpGetBytes get_;
  MainThreadQueue& main_thread_;
  Deliver deliver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::deque<std::string> play_url_queue_;  // main thread only
  std::atomic<bool> busy_{false};           // a URL was handed over and its reply not yet posted
  SerialJobs fetches_;                      // last: it goes first, waiting for the running fetch
};

// The play list text of a GET body: the body decoded as UTF-8; empty when it is not UTF-8 or
// larger than a reply may be.
std::string PlayListTextFromBody(const std::string& body);

}  // namespace miravon
