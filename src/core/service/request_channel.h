// The request channel to the online service: the queue of entries (URL + "!@#$" + " " + tag),
// the pump that starts one entry at a time on the hidden page browser, the wait for its page,
// the dispatcher that runs the reply handler of the tag, the echo test's NetState, and the
// blocking page fetches that share the browser with the queue.
//
// Threads: RequestQueue may be added to from any thread; its lock (RequestLock) guards the
// entries and is held by the pump from taking an entry until it is started. Everything else of
// RequestChannel (the pump, the wait check, the dispatcher, the handlers, the blocking fetches
// and every browser call) runs on the main thread. The wait of the original design's worker
// thread is the main thread's WaitTick, driven by a 100 ms timer and by the browser's
// page-loaded notice, so no flag is shared between threads.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/base/run_state.h"
#include "core/ports/clock.h"
#include "core/ports/page_browser.h"

namespace miravon {

// NetState is the process-wide one of core/base/run_state.h.

inline constexpr std::string_view kRequestMarker = "!@#$";

struct RequestEntry {
  std::string url;
  int tag = 0;
  bool operator==(const RequestEntry&) const = default;
};

// url + "!@#$" + " " + tag.
std::string FormatRequestEntry(std::string_view url, int tag);
// The URL is the text before the first marker with surrounding blanks removed (a browser trims
// them too); the tag is the text after it, trimmed, as a decimal number, 0 (no handler) when it
// is not one. nullopt for an entry without a marker or without a URL.
std::optional<RequestEntry> ParseRequestEntry(std::string_view entry);

class RequestQueue {
 public:
  void Enqueue(std::string_view url, int tag);  // EnqueueRequest
  void EnqueueEntry(std::string entry);         // an entry already in its text form
  std::optional<std::string> TakeFirst();
  std::size_t size() const;
  void Clear();
  // Called after each entry is added, on the thread that added it and outside RequestLock (the
  // owner wakes its pump). Set it before entries may come from other threads.
  void SetOnEnqueue(std::function<void()> on_enqueue);

 private:
  mutable std::mutex request_lock_;  // RequestLock
  std::deque<std::string> entries_;
  std::function<void()> on_enqueue_;
};

class RequestChannel;

// What a reply handler sees. The reply is read from the browser once per handler run, the first
// time it is asked for.
class ReplyContext {
 public:
  int tag() const noexcept { return tag_; }
  bool page_loaded() const;
  // Throw std::runtime_error when the page cannot be read.
  const std::string& Text();
  std::vector<std::string> Lines();
  const std::string& Xml();
  std::string CookieString();
  // Starts a follow-up request on the same browser; the channel stays active with the new tag.
  void FollowUp(const std::string& url, int tag);
  // Treats an unusable reply as not yet arrived: while the page is still loading the channel
  // stays active and the handler runs again when it loads or at the next time-out. Once the page
  // has loaded this does nothing and the channel goes idle.
  void WaitForPage() noexcept { wait_requested_ = true; }

 private:
  friend class RequestChannel;
  ReplyContext(RequestChannel& channel, int tag) : channel_(channel), tag_(tag) {}
  RequestChannel& channel_;
  int tag_;
  std::optional<std::string> text_;
  std::optional<std::string> xml_;
  std::optional<RequestEntry> follow_up_;
  bool wait_requested_ = false;
};

using ReplyHandler = std::function<void(ReplyContext&)>;

class RequestChannel {
 public:
  RequestChannel(PageBrowser& browser, SteadyClock& clock, std::int64_t web_timeout_ms);

  RequestQueue& queue() noexcept { return queue_; }
  // An empty handler removes the tag's handler.
  void SetHandler(int tag, ReplyHandler handler);
  // Failures of handlers go here (the program writes them to the daily log).
  void SetFailureLog(std::function<void(const std::string&)> log);

  NetState net_state() const noexcept { return net_state_; }
  void SetNetState(NetState state) noexcept { net_state_ = state; }
  // The echo test's reply: an echo reply makes the service reachable, any other status
  // unreachable. (A send that produced no reply leaves NetState alone: nothing is called.)
  void OnEchoReply(bool is_echo_reply) noexcept;

  // The pump (every 200 ms): starts the first entry when the service is reachable, the channel
  // is idle and no blocking fetch holds the browser.
  void PumpTick();
  // The wait (every 100 ms while a page is awaited, and when the browser reports a loaded page):
  // runs the dispatcher once the page has loaded or WebTimeout has passed since the request
  // started.
  void WaitTick();
  // Told true when the channel starts waiting for a page (a request, a follow-up, a handler
  // waiting on) and false when it stops (the dispatcher runs); the owner's wait timer follows.
  void SetLoadingObserver(std::function<void(bool loading)> observer);

  bool idle() const noexcept { return state_ == State::kIdle; }
  // A page is awaited: WaitTick has work.
  bool loading() const noexcept { return state_ == State::kLoading; }
  // The tag of the request in flight; 0 while idle.
  int active_tag() const noexcept { return state_ == State::kIdle ? 0 : tag_; }

  // A blocking fetch may use the browser while the channel is idle, or inside a handler (whose
  // reply has been read); never while a queued page is loading.
  bool CanRunBlockingFetch() const noexcept;
  // FetchPage: navigates the browser, lets pending events run until the page has loaded or
  // WebTimeout has passed, and returns its text reply (empty when it cannot be read, or when
  // the browser is busy with the queue).
  std::string FetchPage(const std::string& url);

 private:
  friend class ReplyContext;
  enum class State { kIdle, kLoading, kDispatching };
  void Dispatch();
  void StartLoad(const std::string& url, int tag);
  void SetState(State state);

  PageBrowser& browser_;
  SteadyClock& clock_;
  std::int64_t web_timeout_ms_;
  RequestQueue queue_;
  std::map<int, ReplyHandler> handlers_;
  std::function<void(const std::string&)> failure_log_;
  std::function<void(bool)> loading_observer_;
  NetState net_state_ = NetState::kUnknown;
  State state_ = State::kIdle;
  int tag_ = 0;
  std::int64_t wait_started_ms_ = 0;
  bool blocking_fetch_running_ = false;
};

// FetchPageSettled: navigates a browser of its own (the report browser), waits until it has
// loaded or WebTimeout has passed, lets settle_ms more pass with events running, and returns its
// text reply; a reply containing "error" anywhere (exact case) gives empty text.
std::string FetchPageSettled(PageBrowser& browser, SteadyClock& clock, const std::string& url,
                             std::int64_t web_timeout_ms, int settle_ms = 2000);

// The real clock: std::chrono::steady_clock in milliseconds.
class SystemSteadyClock final : public SteadyClock {
 public:
  std::int64_t NowMs() const override;
  void SleepMs(int ms) override;
};

}  // namespace miravon
