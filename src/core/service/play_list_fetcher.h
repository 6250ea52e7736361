// The second channel to the service: play lists of play command links, fetched with a plain
// HTTP client on a worker thread of their own and handed back to the main thread.
//
// Threads: Enqueue, PumpTick and the destructor run on the main thread. The worker thread owns
// the HTTP call; the URL handed to it and its busy state are guarded by mutex_. The reply reaches
// the main thread through the MainThreadQueue, so the deliver function runs there (also after a
// failed fetch, with empty text). The destructor stops the worker and waits for it; a reply
// still queued for the main thread after that is dropped by a shared "alive" flag.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "core/ports/main_thread.h"
#include "core/service/lyric_fetch.h"

namespace miravon {

class PlayListFetcher {
 public:
  using Deliver = std::function<void(const std::string& reply)>;
  PlayListFetcher(HttpGetBytes get, MainThreadQueue& main_thread, Deliver deliver);
  ~PlayListFetcher();
  PlayListFetcher(const PlayListFetcher&) = delete;
  PlayListFetcher& operator=(const PlayListFetcher&) = delete;

  // EnqueuePlayUrl: the URL waits in PlayUrlQueue; the worker starts with the first one.
  void Enqueue(std::string url);
  // The pump's HTTP step: hands the first waiting URL to the worker when it exists and is idle.
  // Nothing is handed over unless the service is reachable (the caller checks NetState).
  void PumpTick();
  bool busy() const;
  std::size_t waiting() const { return play_url_queue_.size(); }

 private:
  void Run();

  HttpGetBytes get_;
  MainThreadQueue& main_thread_;
  Deliver deliver_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
  std::deque<std::string> play_url_queue_;  // main thread only

  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::string url_;  // the URL handed to the worker; empty when it has none
  bool busy_ = false;
  bool stopping_ = false;
  std::thread worker_;
};

// The play list text of a GET body: the body decoded as UTF-8; empty when it is not UTF-8 or
// larger than a reply may be.
std::string PlayListTextFromBody(const std::string& body);

}  // namespace miravon
