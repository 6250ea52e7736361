#include "core/service/play_list_fetcher.h"

#include <exception>
#include <utility>

#include "core/service/reply_parsers.h"
#include "core/text/encoding.h"

namespace miravon {

std::string PlayListTextFromBody(const std::string& body) {
  if (body.size() > kMaxReplyBytes || !IsValidUtf8(body))
    return {};
  return body;
}

PlayListFetcher::PlayListFetcher(HttpGetBytes get, MainThreadQueue& main_thread, Deliver deliver)
    : get_(std::move(get)), main_thread_(main_thread), deliver_(std::move(deliver)) {}

PlayListFetcher::~PlayListFetcher() {
  *alive_ = false;
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  if (worker_.joinable())
    worker_.join();
}

void PlayListFetcher::Enqueue(std::string url) {
  play_url_queue_.push_back(std::move(url));
  if (!worker_.joinable())
    worker_ = std::thread([this] { Run(); });
}

void PlayListFetcher::PumpTick() {
  if (!worker_.joinable() || play_url_queue_.empty())
    return;
  {
    std::lock_guard lock(mutex_);
    if (busy_ || !url_.empty())
      return;
    url_ = std::move(play_url_queue_.front());
  }
  play_url_queue_.pop_front();
  wake_.notify_all();
}

bool PlayListFetcher::busy() const {
  std::lock_guard lock(mutex_);
  return busy_ || !url_.empty();
}

void PlayListFetcher::Run() {
  while (true) {
    std::string url;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || !url_.empty(); });
      if (stopping_)
        return;
      url = url_;
      busy_ = true;
    }
    std::string reply;
    try {
      reply = PlayListTextFromBody(get_(url));
    } catch (const std::exception&) {
      reply.clear();
    }
    // Idle before the reply is posted, so that the main thread, once it has the reply, finds
    // the worker ready for the next URL.
    {
      std::lock_guard lock(mutex_);
      url_.clear();
      busy_ = false;
    }
    main_thread_.Post([alive = alive_, deliver = deliver_, reply = std::move(reply)] {
      if (*alive)
        deliver(reply);
    });
  }
}

}  // namespace miravon
