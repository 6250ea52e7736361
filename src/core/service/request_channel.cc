/*
 * Carries requests to the service through one shared page browser. Entries are queued as text from
 * any thread; PumpTick starts the first readable one, WaitTick calls Dispatch once the page has
 * loaded or the time-out has passed, and Dispatch runs the tag's handler with a ReplyContext that
 * reads the reply only when asked. A handler can chain a follow-up or ask to keep waiting;
 * otherwise the channel goes idle, and every move into or out of loading is reported to the
 * loading observer. FetchPage loads a page synchronously by running pending events between short
 * sleeps, and blocking_fetch_running_ keeps the pump and a second FetchPage off the browser
 * meanwhile.
 */
#include "core/service/request_channel.h"

#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "core/ports/event_pump.h"
#include "core/service/reply_parsers.h"
#include "core/text/strings.h"

namespace miravon {
namespace {

// Between turns of the event loop a blocking fetch waits this long, so it does not spin.
constexpr int kFetchPollMs = 10;

// A reply that cannot be read becomes empty text, so neither blocking fetch throws from reading
// it.
std::string SafeText(PageBrowser& browser) {
  try {
    return browser.ReplyText();
  } catch (const std::exception&) {
    return {};
  }
}

}  // namespace

std::string FormatRequestEntry(std::string_view url, int tag) {
  std::string entry(url);
  entry += kRequestMarker;
  entry += ' ';
  entry += std::to_string(tag);
  return entry;
}

std::optional<RequestEntry> ParseRequestEntry(std::string_view entry) {
  const std::size_t marker = entry.find(kRequestMarker);
  if (marker == std::string_view::npos)
    return std::nullopt;
  const std::string_view url = TrimBlanks(entry.substr(0, marker));
  if (url.empty())
    return std::nullopt;
  const std::string_view tag_text = TrimBlanks(entry.substr(marker + kRequestMarker.size()));
  int tag = 0;
  if (!tag_text.empty() && tag_text.find_first_of("$xX") == std::string_view::npos)
    tag = ParseInt32(tag_text).value_or(0);
  return RequestEntry{std::string(url), tag};
}

void RequestQueue::Enqueue(std::string_view url, int tag) {
  EnqueueEntry(FormatRequestEntry(url, tag));
}

void RequestQueue::EnqueueEntry(std::string entry) {
  {
    std::lock_guard lock(request_lock_);
    entries_.push_back(std::move(entry));
  }
  // The callback runs after the lock is released, so it may call back into the queue without
  // deadlocking on the non-recursive mutex.
  if (on_enqueue_)
    on_enqueue_();
}

void RequestQueue::SetOnEnqueue(std::function<void()> on_enqueue) {
  on_enqueue_ = std::move(on_enqueue);
}

std::optional<std::string> RequestQueue::TakeFirst() {
  std::lock_guard lock(request_lock_);
  if (entries_.empty())
    return std::nullopt;
  std::string entry = std::move(entries_.front());
  entries_.pop_front();
  return entry;
}

std::size_t RequestQueue::size() const {
  std::lock_guard lock(request_lock_);
  return entries_.size();
}

void RequestQueue::Clear() {
  std::lock_guard lock(request_lock_);
  entries_.clear();
}

bool ReplyContext::page_loaded() const {
  return channel_.browser_.PageLoaded();
}

const std::string& ReplyContext::Text() {
  // If ReplyText throws, text_ stays empty and the next call reads the browser again.
  if (!text_)
    text_ = channel_.browser_.ReplyText();
  return *text_;
}

std::vector<std::string> ReplyContext::Lines() {
  return SplitReplyLines(Text());
}

const std::string& ReplyContext::Xml() {
  if (!xml_)
    xml_ = channel_.browser_.ReplyXml();
  return *xml_;
}

std::string ReplyContext::CookieString() {
  return channel_.browser_.CookieString();
}

void ReplyContext::FollowUp(const std::string& url, int tag) {
  follow_up_ = RequestEntry{url, tag};
}

RequestChannel::RequestChannel(PageBrowser& browser, SteadyClock& clock,
                               std::int64_t web_timeout_ms)
    : browser_(browser), clock_(clock), web_timeout_ms_(web_timeout_ms) {}

void RequestChannel::SetHandler(int tag, ReplyHandler handler) {
  // An empty handler takes the tag's handler away: its replies then only end the request.
  if (!handler)
    handlers_.erase(tag);
  else
    handlers_[tag] = std::move(handler);
}

void RequestChannel::SetFailureLog(std::function<void(const std::string&)> log) {
  failure_log_ = std::move(log);
}

void RequestChannel::OnEchoReply(bool is_echo_reply) noexcept {
  net_state_ = is_echo_reply ? NetState::kReachable : NetState::kUnreachable;
}

void RequestChannel::SetLoadingObserver(std::function<void(bool loading)> observer) {
  loading_observer_ = std::move(observer);
}

void RequestChannel::SetState(State state) {
  const bool was_loading = state_ == State::kLoading;
  state_ = state;
  const bool now_loading = state_ == State::kLoading;
  // Only changes into or out of kLoading reach the observer: kLoading to kDispatching tells false,
  // and a follow-up going back to kLoading tells true.
  if (was_loading != now_loading && loading_observer_)
    loading_observer_(now_loading);
}

void RequestChannel::StartLoad(const std::string& url, int tag) {
  tag_ = tag;
  SetState(State::kLoading);
  // The clock restarts here, so a follow-up gets its own full time-out.
  wait_started_ms_ = clock_.NowMs();
  browser_.Stop();
  browser_.Navigate(url);
}

void RequestChannel::PumpTick() {
  if (net_state_ != NetState::kReachable || state_ != State::kIdle || blocking_fetch_running_)
    return;
  // An entry that cannot be read is dropped; the next tick takes the one after it.
  while (auto entry_text = queue_.TakeFirst()) {
    if (const auto entry = ParseRequestEntry(*entry_text)) {
      StartLoad(entry->url, entry->tag);
      return;
    }
  }
}

void RequestChannel::WaitTick() {
  if (state_ != State::kLoading)
    return;
  // With a 30000 ms time-out started at 1000, a tick at 31000 still waits and one at 31001
  // dispatches an unloaded page.
  if (!browser_.PageLoaded() && clock_.NowMs() - wait_started_ms_ <= web_timeout_ms_)
    return;
  Dispatch();
}

void RequestChannel::Dispatch() {
  const auto found = handlers_.find(tag_);
  if (found == handlers_.end()) {
    SetState(State::kIdle);
    return;
  }
  SetState(State::kDispatching);
  ReplyContext context(*this, tag_);
  // A throwing handler is logged with its tag and leaves the channel idle; any follow-up or wait
  // it asked for is ignored.
  try {
    found->second(context);
  } catch (const std::exception& e) {
    if (failure_log_)
      failure_log_("reply " + std::to_string(tag_) + ": " + e.what());
    SetState(State::kIdle);
    return;
  }
  // A follow-up takes precedence over a wait; a wait keeps loading only while the page is
  // unloaded, with a fresh time-out.
  if (context.follow_up_) {
    StartLoad(context.follow_up_->url, context.follow_up_->tag);
  } else if (context.wait_requested_ && !browser_.PageLoaded()) {
    SetState(State::kLoading);
    wait_started_ms_ = clock_.NowMs();
  } else {
    SetState(State::kIdle);
  }
}

bool RequestChannel::CanRunBlockingFetch() const noexcept {
  // Allowed in kDispatching, so a handler may fetch after its own reply has been read.
  return state_ != State::kLoading && !blocking_fetch_running_;
}

std::string RequestChannel::FetchPage(const std::string& url) {
  if (!CanRunBlockingFetch())
    return {};
  blocking_fetch_running_ = true;
  // Clears the flag on every exit, including an exception from Navigate or event processing.
  struct Release {
    bool& flag;
    ~Release() { flag = false; }
  } release{blocking_fetch_running_};
  browser_.Navigate(url);
  const std::int64_t started = clock_.NowMs();
  while (true) {
    ProcessPendingEvents();
    if (browser_.PageLoaded() || clock_.NowMs() - started > web_timeout_ms_)
      break;
    clock_.SleepMs(kFetchPollMs);
  }
  return SafeText(browser_);
}

std::string FetchPageSettled(PageBrowser& browser, SteadyClock& clock, const std::string& url,
                             std::int64_t web_timeout_ms, int settle_ms) {
  browser.Navigate(url);
  const std::int64_t started = clock.NowMs();
  while (true) {
    ProcessPendingEvents();
    if (browser.PageLoaded() || clock.NowMs() - started > web_timeout_ms)
      break;
    clock.SleepMs(kFetchPollMs);
  }
  // The settle time is slept in 200 ms steps: 2000 gives ten steps, 250 gives two (400 ms).
  for (int waited = 0; waited < settle_ms; waited += 200) {
    clock.SleepMs(200);
    ProcessPendingEvents();
  }
  std::string text = SafeText(browser);
  // Any occurrence counts, so "terror" inside the text also gives empty text.
  if (text.find("error") != std::string::npos)
    return {};
  return text;
}

std::int64_t SystemSteadyClock::NowMs() const {
  // Counted from the steady clock's own epoch, so only differences between two readings mean
  // anything.
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void SystemSteadyClock::SleepMs(int ms) {
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

}  // namespace miravon
