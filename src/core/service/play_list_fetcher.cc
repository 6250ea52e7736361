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

PlayListFetcher::PlayListFetcher(HttpGetBytes get, MainThreadQueue& main_thread,
                                 BackgroundRunner& runner, Deliver deliver)
    : get_(std::move(get)),
      main_thread_(main_thread),
      deliver_(std::move(deliver)),
      fetches_(runner) {}

PlayListFetcher::~PlayListFetcher() {
  *alive_ = false;
  // fetches_ goes next: a URL not yet started is dropped and the fetch in flight waited for.
}

void PlayListFetcher::Enqueue(std::string url) {
  play_url_queue_.push_back(std::move(url));
}

void PlayListFetcher::PumpTick() {
  if (play_url_queue_.empty() || busy_.load())
    return;
  std::string url = std::move(play_url_queue_.front());
  play_url_queue_.pop_front();
  busy_ = true;
  if (!fetches_.Post([this, url = std::move(url)](std::stop_token stop) { Fetch(url, stop); }))
    busy_ = false;  // the runner has stopped: the program is ending
}

// On a runner thread; reaches only get_, deliver_ and main_thread_, which never change.
void PlayListFetcher::Fetch(const std::string& url, std::stop_token stop) {
  std::string reply;
  try {
    reply = PlayListTextFromBody(get_(url));
  } catch (const std::exception&) {
    reply.clear();
  }
  // Idle before the reply is posted, so that the main thread, once it has the reply, finds the
  // fetcher ready for the next URL.
  busy_ = false;
  if (stop.stop_requested())
    return;
  main_thread_.Post([alive = alive_, deliver = deliver_, reply = std::move(reply)] {
    if (*alive)
      deliver(reply);
  });
}

}  // namespace miravon
