/*
 * Provides a headless page browser with a cookie store. Navigate raises a generation counter and
 * hands the address to a Worker, whose own thread runs one transfer at a time through a curl multi
 * handle, with a cookie share locked through per-kind mutexes. Each finished page is posted to the
 * main thread, where Deliver keeps it only if its generation is still current. Cookies are read
 * and set through short-lived easy handles attached to the same share, as Netscape lines parsed
 * and written by ParseCookieLine and FormatCookieLine. alive_ is a weak token that keeps queued
 * closures from reaching a destroyed browser.
 */
#include "core/service/http_page_browser.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <condition_variable>
#include <ctime>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <utility>

#include "core/lib/curl/curl_easy.h"
#include "core/lib/xml/xml_tree.h"
#include "core/service/http_transfer.h"
#include "core/service/reply_parsers.h"
#include "core/text/strings.h"

namespace miravon {

struct HttpPageBrowser::Page {
  std::string body;
  std::string content_type;
  std::string url;
};

// The transfers of one browser, one at a time, on a thread of its own. The cookie share is
// reached from both threads, through curl's share locks.
class HttpPageBrowser::Worker {
 public:
  using Post = std::function<void(std::uint64_t, Page)>;

  // Throws CurlError when the cookie store or the multi handle cannot be made.
  Worker(HttpLimits limits, Post post)
      : limits_(limits),
        post_(std::move(post)),
        share_(&Worker::Lock, &Worker::Unlock, static_cast<void*>(this)) {
    // The thread starts last in the constructor body, so Run only sees members that are fully
    // built.
    thread_ = std::thread([this] { Run(); });
  }

  // quit_ is set under the mutex so Run's wait sees it, and quitting_ so the progress callback
  // aborts. notify ends the wait, Wakeup ends a Poll, and join finishes the thread before any
  // member is destroyed.
  ~Worker() {
    {
      std::lock_guard lock(mutex_);
      quit_ = true;
      job_.reset();
    }
    quitting_.store(true);
    wake_.notify_one();
    multi_.Wakeup();
    thread_.join();
  }

  // Replaces any load waiting or in flight with this one.
  void Start(std::uint64_t generation, std::string url) {
    {
      std::lock_guard lock(mutex_);
      // A job not yet picked up is overwritten. One in flight ends because wanted_ moves on: with
      // generation 3 running, Start(4) makes Abandoned(3) true, so its loop breaks and nothing is
      // posted.
      job_ = Job{generation, std::move(url)};
      wanted_.store(generation);
    }
    wake_.notify_one();
    multi_.Wakeup();
  }

  // Drops any load waiting or in flight.
  void Abandon(std::uint64_t generation) {
    {
      std::lock_guard lock(mutex_);
      job_.reset();
      wanted_.store(generation);
    }
    // No notify is needed since no job is left; Wakeup only cuts short a running Poll.
    multi_.Wakeup();
  }

  // A handle on the calling thread that sees the shared cookie store.
  void AttachCookies(CurlEasy& easy) const {
    easy.Set(CURLOPT_SHARE, share_.get());
    // An empty file name turns on curl's cookie engine without reading any file.
    easy.Set(CURLOPT_COOKIEFILE, "");
  }

 private:
  struct Job {
    std::uint64_t generation;
    std::string url;
  };

  struct AbortCheck {
    const Worker* worker;
    std::uint64_t generation;
  };
  static int OnProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    const auto* check = static_cast<const AbortCheck*>(user);
    return check->worker->Abandoned(check->generation) ? 1 : 0;
  }

  static void Lock(CURL*, curl_lock_data data, curl_lock_access, void* user) {
    static_cast<Worker*>(user)->locks_[Index(data)].lock();
  }
  static void Unlock(CURL*, curl_lock_data data, void* user) {
    static_cast<Worker*>(user)->locks_[Index(data)].unlock();
  }
  // Lock kinds outside the array share lock 0.
  static std::size_t Index(curl_lock_data data) {
    const auto index = static_cast<std::size_t>(data);
    return index < kLockCount ? index : 0;
  }

  // Both values are atomics, so the progress callback reads them without taking mutex_.
  bool Abandoned(std::uint64_t generation) const {
    return quitting_.load() || wanted_.load() != generation;
  }

  void Run() {
    for (;;) {
      Job job;
      {
        std::unique_lock lock(mutex_);
        // The predicate covers spurious wakeups; quit is checked before the job, so a waiting job
        // is dropped at shut-down.
        wake_.wait(lock, [this] { return quit_ || job_.has_value(); });
        if (quit_)
          return;
        job = std::move(*job_);
        job_.reset();
      }
      Page page = Fetch(job);
      // A page that finished just as it was replaced or stopped is still dropped here.
      if (!Abandoned(job.generation))
        post_(job.generation, std::move(page));
    }
  }

  // The page, or an empty page when the transfer fails; an abandoned transfer stops early.
  Page Fetch(const Job& job) {
    Page page;
    page.url = job.url;
    try {
      CurlEasy easy;
      http_detail::ApplyLimits(easy, limits_);
      AttachCookies(easy);
      easy.Set(CURLOPT_URL, job.url.c_str());
      easy.Set(CURLOPT_HTTPGET, 1L);
      http_detail::BodySink sink(limits_.max_body_bytes);
      sink.Attach(easy);
      // The loop below also looks between transfers' steps; inside a step, curl asks here.
      AbortCheck check{this, job.generation};
      easy.Set(CURLOPT_NOPROGRESS, 0L);
      easy.Set(CURLOPT_XFERINFOFUNCTION, &Worker::OnProgress);
      easy.Set(CURLOPT_XFERINFODATA, static_cast<void*>(&check));
      if (!multi_.Add(easy))
        return page;
      // The result stays "aborted" unless curl reports a finished transfer, so every early break
      // yields an empty page.
      CURLcode result = CURLE_ABORTED_BY_CALLBACK;
      for (;;) {
        int running = 0;
        if (!multi_.Perform(&running))
          break;
        if (running == 0) {
          if (const std::optional<CURLcode> done = multi_.Result(easy))
            result = *done;
          break;
        }
        if (Abandoned(job.generation))
          break;
        // Poll waits up to a second, and returns sooner on the Wakeup from Start, Abandon or the
        // destructor.
        multi_.Poll(1000);
        if (Abandoned(job.generation))
          break;
      }
      // The handle leaves the multi handle before it goes out of scope.
      multi_.Remove(easy);
      if (result != CURLE_OK || easy.ResponseCode() >= 400)
        return page;
      // After redirects the final address becomes the page's url, which CookieString later matches
      // against.
      if (std::optional<std::string> effective = easy.InfoText(CURLINFO_EFFECTIVE_URL))
        page.url = std::move(*effective);
      if (std::optional<std::string> type = easy.InfoText(CURLINFO_CONTENT_TYPE))
        page.content_type = std::move(*type);
      page.body = std::move(sink.body);
    } catch (const std::exception&) {
      // An allocation or option failure: the page failed, and a failed page is empty.
      page.body.clear();
      page.content_type.clear();
    }
    return page;
  }

  // One mutex for each kind of data curl locks.
  static constexpr std::size_t kLockCount = CURL_LOCK_DATA_LAST;

  const HttpLimits limits_;
  const Post post_;
  // The locks outlive the share that calls them; the multi handle goes before the share.
  std::array<std::mutex, kLockCount> locks_;
  CurlShare share_;
  CurlMulti multi_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Job> job_;
  // quit_ is guarded by mutex_ for the wait; quitting_ carries the same fact lock-free.
  bool quit_ = false;
  // This is the only generation whose result is still wanted; Start and Abandon move it on.
  std::atomic<std::uint64_t> wanted_{0};
  std::atomic<bool> quitting_{false};
  std::thread thread_;
};

namespace {

constexpr char kBlankPage[] = "about:blank";

// A URL's scheme, lower-case host and path, through curl's own parser.
struct UrlParts {
  std::string scheme;
  std::string host;
  std::string path;
};

std::optional<UrlParts> SplitUrl(const std::string& url) {
  const CurlUrl parsed(url);
  std::optional<std::string> scheme = parsed.Part(CURLUPART_SCHEME);
  std::optional<std::string> host = parsed.Part(CURLUPART_HOST);
  if (!scheme || !host)
    return std::nullopt;
  std::optional<std::string> path = parsed.Part(CURLUPART_PATH);
  UrlParts found;
  found.scheme = ToLowerAscii(*scheme);
  found.host = ToLowerAscii(*host);
  found.path = path && !path->empty() ? std::move(*path) : "/";
  return found;
}

// Tab (0x09) is below 0x20, so this also rejects anything that would split a cookie line into more
// fields.
bool HasControlCharacter(const std::string& text) {
  return std::any_of(text.begin(), text.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte < 0x20 || byte == 0x7f;
  });
}

// The result always has at least one field: "a\t\tb" gives "a", "", "b", and a trailing tab gives
// an empty last field.
std::vector<std::string> SplitTabs(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab - start));
    if (tab == std::string::npos)
      return fields;
    start = tab + 1;
  }
}

}  // namespace

// A line has seven tab-separated fields: domain, tail-match flag, path, secure flag, expiry, name
// and value. cookie is changed only when the function returns true.
bool ParseCookieLine(const std::string& line, HttpCookie& cookie) {
  const std::vector<std::string> fields = SplitTabs(line);
  if (fields.size() != 7)
    return false;
  HttpCookie parsed;
  std::string domain = fields[0];
  constexpr std::string_view kHttpOnly = "#HttpOnly_";
  // "#HttpOnly_" marks an http-only cookie; any other line starting with '#' is a comment.
  if (domain.rfind(kHttpOnly, 0) == 0) {
    parsed.http_only = true;
    domain.erase(0, kHttpOnly.size());
  } else if (!domain.empty() && domain[0] == '#') {
    return false;  // a comment
  }
  if (domain.empty())
    return false;
  const bool tail_match = fields[1] == "TRUE";
  if (tail_match && domain[0] != '.')
    domain.insert(0, ".");
  parsed.domain = std::move(domain);
  parsed.path = fields[2].empty() ? "/" : fields[2];
  parsed.secure = fields[3] == "TRUE";
  try {
    // stoll throws on text that is not a number or is out of range, but accepts trailing text, so
    // "12x" reads as 12.
    parsed.expires = std::stoll(fields[4]);
  } catch (const std::exception&) {
    return false;
  }
  parsed.name = fields[5];
  parsed.value = fields[6];
  cookie = std::move(parsed);
  return true;
}

bool CookieMatchesUrl(const HttpCookie& cookie, const std::string& url, std::int64_t now) {
  // An expiry of 0 is a session cookie and never expires here.
  if (cookie.expires != 0 && cookie.expires <= now)
    return false;
  const std::optional<UrlParts> parts = SplitUrl(url);
  if (!parts || (parts->scheme != "http" && parts->scheme != "https"))
    return false;
  if (cookie.secure && parts->scheme != "https")
    return false;
  const std::string domain = ToLowerAscii(cookie.domain);
  if (!domain.empty() && domain[0] == '.') {
    const std::string bare = domain.substr(1);
    const bool same = parts->host == bare;
    // For ".example.com", the host "example.com" is the same and "a.example.com" is below it.
    // "badexample.com" is neither, because the compared tail includes the dot.
    const bool below =
        parts->host.size() > domain.size() &&
        parts->host.compare(parts->host.size() - domain.size(), domain.size(), domain) == 0;
    if (!same && !below)
      return false;
  } else if (parts->host != domain) {
    return false;
  }
  const std::string& path = cookie.path.empty() ? std::string("/") : cookie.path;
  if (parts->path.compare(0, path.size(), path) != 0)
    return false;
  // Path "/a" matches "/a" and "/a/b" but not "/ab"; "/a/" matches "/a/b".
  return parts->path.size() == path.size() || path.back() == '/' || parts->path[path.size()] == '/';
}

HttpPageBrowser::HttpPageBrowser(MainThreadQueue& main_thread, HttpLimits limits)
    : main_thread_(main_thread), limits_(limits), alive_(std::make_shared<char>(0)) {}

// alive_ goes first so closures already queued on the main thread do nothing; the worker then
// joins its thread.
HttpPageBrowser::~HttpPageBrowser() {
  alive_.reset();
  worker_.reset();
}

// The worker is built on first need, by a load or SetCookie; its constructor may throw CurlError.
HttpPageBrowser::Worker& HttpPageBrowser::EnsureWorker() {
  if (!worker_) {
    std::weak_ptr<char> token = alive_;
    MainThreadQueue* queue = &main_thread_;
    worker_ = std::make_unique<Worker>(
        limits_, [this, token, queue](std::uint64_t generation, Page page) {
          queue->Post([this, token, generation, page = std::move(page)]() mutable {
            if (!token.expired())
              Deliver(generation, std::move(page));
          });
        });
  }
  return *worker_;
}

void HttpPageBrowser::Navigate(const std::string& url) {
  const std::string address(TrimBlanks(url));
  // The new generation makes Deliver ignore every earlier load still on its way.
  ++generation_;
  loaded_ = false;
  busy_ = true;
  url_ = address;
  body_.clear();
  content_type_.clear();
  // about:blank loads no network address but is still delivered through the queue, so on_loaded
  // runs after Navigate returns.
  if (EqualsIgnoreCase(address, kBlankPage)) {
    if (worker_)
      worker_->Abandon(generation_);
    PostResult(generation_, Page{{}, {}, address});
    return;
  }
  try {
    EnsureWorker().Start(generation_, address);
  } catch (const CurlError&) {
    // No transfers can be made (libcurl missing or out of resources): the page fails, and a
    // failed page is a loaded empty one.
    PostResult(generation_, Page{{}, {}, address});
  }
}

void HttpPageBrowser::PostResult(std::uint64_t generation, Page page) {
  std::weak_ptr<char> token = alive_;
  main_thread_.Post([this, token, generation, page = std::move(page)]() mutable {
    if (!token.expired())
      Deliver(generation, std::move(page));
  });
}

// Stop raises the generation without starting a new load, so nothing from the old load arrives and
// loaded_ stays false.
void HttpPageBrowser::Stop() {
  ++generation_;
  busy_ = false;
  if (worker_)
    worker_->Abandon(generation_);
}

void HttpPageBrowser::Deliver(std::uint64_t generation, Page page) {
  // After Navigate (generation 5) and Stop (generation 6), the page of generation 5 is dropped
  // here.
  if (generation != generation_)
    return;  // a load that was stopped or replaced
  loaded_ = true;
  busy_ = false;
  body_ = std::move(page.body);
  content_type_ = std::move(page.content_type);
  url_ = std::move(page.url);
  if (on_loaded_) {
    // The handler is copied so it may replace on_loaded_ during its own call without destroying
    // the function that is running.
    const std::function<void()> on_loaded = on_loaded_;
    on_loaded();
  }
}

std::string HttpPageBrowser::ReplyText() {
  return ReplyTextFromBody(body_, content_type_);
}

std::string HttpPageBrowser::ReplyXml() {
  // An empty body returns empty text without being parsed.
  if (body_.empty())
    return {};
  return XmlDocumentElementSource(body_);
}

std::string HttpPageBrowser::CookieString() {
  std::vector<HttpCookie> cookies = Cookies();
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  // Cookies are matched against url_, which after a load is the address reached after redirects.
  std::erase_if(cookies,
                [&](const HttpCookie& cookie) { return !CookieMatchesUrl(cookie, url_, now); });
  // Longer paths first, as browsers send them.
  std::stable_sort(cookies.begin(), cookies.end(), [](const HttpCookie& a, const HttpCookie& b) {
    // The stable sort keeps the store's order among cookies with paths of the same length.
    return a.path.size() > b.path.size();
  });
  std::string out;
  for (const HttpCookie& cookie : cookies)
    out += (out.empty() ? "" : "; ") + cookie.name + "=" + cookie.value;
  return out;
}

std::vector<HttpCookie> HttpPageBrowser::Cookies() const {
  if (!worker_)
    return {};  // nothing was loaded or set yet
  // A temporary handle on this thread reads the same share that the worker's transfers fill.
  CurlEasy easy;
  worker_->AttachCookies(easy);
  const std::optional<std::vector<std::string>> lines = easy.CookieLines();
  if (!lines)
    return {};
  std::vector<HttpCookie> cookies;
  const std::int64_t now = static_cast<std::int64_t>(std::time(nullptr));
  for (const std::string& line : *lines) {
    HttpCookie cookie;
    // Lines that do not parse and cookies already expired are skipped.
    if (ParseCookieLine(line, cookie) && (cookie.expires == 0 || cookie.expires > now))
      cookies.push_back(std::move(cookie));
  }
  return cookies;
}

// This is the inverse of ParseCookieLine. The checks refuse anything that could not survive as one
// tab-separated line.
std::string FormatCookieLine(const HttpCookie& cookie) {
  std::string domain = cookie.domain;
  const bool tail_match = !domain.empty() && domain[0] == '.';
  if (tail_match)
    domain.erase(0, 1);
  const std::string path = cookie.path.empty() ? "/" : cookie.path;
  if (domain.empty() || cookie.name.empty() || HasControlCharacter(domain) ||
      HasControlCharacter(path) || HasControlCharacter(cookie.name) ||
      HasControlCharacter(cookie.value) || cookie.name.find('=') != std::string::npos) {
    throw std::invalid_argument("not a cookie the browser can hold");
  }
  // A cookie {".example.com", path "", not secure, expires 0, "a", "1"} gives
  // ".example.com\tTRUE\t/\tFALSE\t0\ta\t1".
  return (cookie.http_only ? "#HttpOnly_" : "") + (tail_match ? "." + domain : domain) + "\t" +
         (tail_match ? "TRUE" : "FALSE") + "\t" + path + "\t" + (cookie.secure ? "TRUE" : "FALSE") +
         "\t" + std::to_string(cookie.expires) + "\t" + cookie.name + "\t" + cookie.value;
}

void HttpPageBrowser::SetCookie(const HttpCookie& cookie) {
  // An unfit cookie throws before any worker is made.
  const std::string line = FormatCookieLine(cookie);
  Worker& worker = EnsureWorker();
  CurlEasy easy;
  worker.AttachCookies(easy);
  // Handing one Netscape line to COOKIELIST adds that cookie to the shared store.
  easy.Set(CURLOPT_COOKIELIST, line.c_str());
}

}  // namespace miravon
