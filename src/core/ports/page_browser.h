// What the service channel needs from a hidden page browser. The program's browser is an HTTP
// client with a cookie store of its own; tests script the pages.
#pragma once

#include <string>

namespace miravon {

// Every call is made on the main thread.
class PageBrowser {
 public:
  virtual ~PageBrowser() = default;
  // Drops any load in flight and starts loading url. PageLoaded() is false from here until the
  // page has arrived (or failed: an unreachable page counts as loaded, with an empty reply).
  virtual void Navigate(const std::string& url) = 0;
  virtual void Stop() = 0;
  virtual bool PageLoaded() const = 0;
  // The reply forms of the current page: the text content of its body, and the source of its
  // XML document. Either may throw std::runtime_error when the page cannot be read.
  virtual std::string ReplyText() = 0;
  virtual std::string ReplyXml() = 0;
  // The cookies the browser holds for the page: "name=value; name=value".
  virtual std::string CookieString() = 0;
};

}  // namespace miravon
