// The hidden page browser of the service channel: a PageBrowser made of an HTTP client with a
// cookie store of its own.
//
// Threads: every public member is called on the main thread. Each browser owns one worker
// thread that runs its transfers, one at a time. Navigate hands the address to the worker and
// returns at once; the finished page comes back through the MainThreadQueue, and only there do
// PageLoaded(), the reply and busy() change and on_loaded run. A new Navigate or Stop abandons
// the load in flight (the worker is woken and the transfer aborted) and the abandoned result is
// never delivered. The cookie store (a libcurl share, locked) is the one thing both threads
// touch. The MainThreadQueue must outlive the browser; results posted for a destroyed browser
// are dropped. The worker, its thread and its transfer handles are made on the first load or
// cookie set, so a browser that is never used costs no thread and never loads libcurl.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/ports/main_thread.h"
#include "core/ports/page_browser.h"
#include "core/service/http_client.h"

namespace miravon {

struct HttpCookie {
  std::string name;
  std::string value;
  // A domain with a leading "." is sent to its subdomains too; without one, to that host only.
  std::string domain;
  std::string path = "/";
  bool secure = false;
  bool http_only = false;
  // Seconds since the epoch; 0 for a cookie that lasts as long as the session.
  std::int64_t expires = 0;
  bool operator==(const HttpCookie&) const = default;
};

class HttpPageBrowser final : public PageBrowser {
 public:
  // limits apply to every page; a page that fails, times out, answers with a status of 400 or
  // more, or is larger than the cap counts as loaded with an empty reply.
  explicit HttpPageBrowser(MainThreadQueue& main_thread,
                           HttpLimits limits = LimitsFor(FetchKind::kPage));
  ~HttpPageBrowser() override;
  HttpPageBrowser(const HttpPageBrowser&) = delete;
  HttpPageBrowser& operator=(const HttpPageBrowser&) = delete;

  // Runs on the main thread each time a page has loaded (after PageLoaded() became true); the
  // program connects the request channel's wait here.
  void set_on_loaded(std::function<void()> on_loaded) { on_loaded_ = std::move(on_loaded); }

  // The address is trimmed of surrounding blanks. "about:blank" is the empty page: it loads
  // without the network, on a later turn of the main loop like every other page.
  void Navigate(const std::string& url) override;
  void Stop() override;
  bool PageLoaded() const override { return loaded_; }
  // The text content of the page (its body's text for HTML); throws ReplyFormatError when it
  // cannot be read.
  std::string ReplyText() override;
  // The source of the document element of the XML page; empty for an empty page; throws
  // std::runtime_error for a page that is not well-formed XML (or declares a document type).
  std::string ReplyXml() override;
  // "name=value; name=value" of the cookies that would be sent to the current page.
  std::string CookieString() override;

  // True from Navigate until the page has loaded or the load was stopped.
  bool busy() const noexcept { return busy_; }
  // The address of the current page after redirects (the one navigated to until it loads).
  const std::string& url() const noexcept { return url_; }

  // Every cookie of the store (expired ones left out), to copy a session elsewhere.
  std::vector<HttpCookie> Cookies() const;
  // Adds or replaces a cookie (same name, domain and path).
  void SetCookie(const HttpCookie& cookie);

 private:
  struct Page;
  class Worker;
  void Deliver(std::uint64_t generation, Page page);
  void PostResult(std::uint64_t generation, Page page);
  // The worker, made on first use; throws CurlError when its transfer handles cannot be made.
  Worker& EnsureWorker();

  MainThreadQueue& main_thread_;
  HttpLimits limits_;
  std::function<void()> on_loaded_;
  std::uint64_t generation_ = 0;
  bool loaded_ = false;
  bool busy_ = false;
  std::string url_;
  std::string body_;
  std::string content_type_;
  // Results posted to the main thread check this before touching the browser.
  std::shared_ptr<char> alive_;
  std::unique_ptr<Worker> worker_;
};

// Reads one line of a Netscape-format cookie list ("#HttpOnly_" prefix understood) into cookie;
// false, leaving cookie alone, for a line that is not one.
bool ParseCookieLine(const std::string& line, HttpCookie& cookie);
// The Netscape-format line of cookie, as ParseCookieLine reads it; throws std::invalid_argument
// for a cookie no store can hold (no name or domain, a control character, "=" in the name).
std::string FormatCookieLine(const HttpCookie& cookie);
// Whether cookie goes with a request for url at time now (seconds since the epoch).
bool CookieMatchesUrl(const HttpCookie& cookie, const std::string& url, std::int64_t now);

}  // namespace miravon
