// A page browser over cpp-httplib for the tests against the stand-in service (tests that link
// miravon_httplib).
#pragma once

#include <httplib.h>

#include <map>
#include <string>

#include "core/ports/page_browser.h"
#include "core/service/reply_parsers.h"

namespace miravon::test {

// A page browser over cpp-httplib: each navigation is one GET, finished before Navigate
// returns; the cookies the service sets are kept and sent again.
class HttpBrowser final : public PageBrowser {
 public:
  explicit HttpBrowser(int port) : port_(port) {}
  void Navigate(const std::string& url) override {
    const std::string prefix = "http://127.0.0.1:" + std::to_string(port_);
    body_.clear();
    content_type_.clear();
    if (url.rfind(prefix, 0) == 0) {
      httplib::Client client("127.0.0.1", port_);
      client.set_url_encode(false);  // the address goes out as given, as libcurl sends it
      httplib::Headers headers;
      if (!cookies_.empty())
        headers.emplace("Cookie", CookieString());
      if (auto res = client.Get(url.substr(prefix.size()), headers)) {
        body_ = res->body;
        content_type_ = res->get_header_value("Content-Type");
        for (std::size_t i = 0; i < res->get_header_value_count("Set-Cookie"); ++i) {
          const std::string set = res->get_header_value("Set-Cookie", i);
          const std::string pair = set.substr(0, set.find(';'));
          const std::size_t equals = pair.find('=');
          cookies_[pair.substr(0, equals)] = pair.substr(equals + 1);
        }
      }
    }
    loaded_ = true;
  }
  void Stop() override {}
  bool PageLoaded() const override { return loaded_; }
  std::string ReplyText() override { return ReplyTextFromBody(body_, content_type_); }
  std::string ReplyXml() override { return body_; }
  std::string CookieString() override {
    std::string out;
    for (const auto& [name, value] : cookies_)
      out += (out.empty() ? "" : "; ") + name + "=" + value;
    return out;
  }

 private:
  int port_;
  bool loaded_ = false;
  std::string body_;
  std::string content_type_;
  std::map<std::string, std::string> cookies_;
};

}  // namespace miravon::test
