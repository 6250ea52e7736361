// A scripted page browser and a manual clock for the request channel's tests.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/ports/clock.h"
#include "core/ports/page_browser.h"

namespace miravon::test {

class ManualClock final : public SteadyClock {
 public:
  std::int64_t NowMs() const override { return now_; }
  void SleepMs(int ms) override {
    now_ += ms;
    if (on_sleep)
      on_sleep();
  }
  void Advance(std::int64_t ms) { now_ += ms; }
  std::function<void()> on_sleep;

 private:
  std::int64_t now_ = 1000;
};

// Each page is its text, its XML and whether it loads at once; an address without a page never
// finishes loading and reads as empty.
class FakeBrowser final : public PageBrowser {
 public:
  struct Page {
    std::string text;
    std::string xml;
    bool loads = true;
    bool unreadable = false;
  };
  void Navigate(const std::string& url) override {
    navigations.push_back(url);
    current_ = url;
    const auto found = pages.find(url);
    loaded_ = found != pages.end() && found->second.loads;
  }
  void Stop() override { ++stops; }
  bool PageLoaded() const override { return loaded_; }
  std::string ReplyText() override { return Current(&Page::text); }
  std::string ReplyXml() override { return Current(&Page::xml); }
  std::string CookieString() override { return cookies; }
  // The page in flight arrives now.
  void FinishLoading() { loaded_ = true; }

  std::map<std::string, Page> pages;
  std::vector<std::string> navigations;
  std::string cookies;
  int stops = 0;

 private:
  std::string Current(std::string Page::*field) {
    const auto found = pages.find(current_);
    if (found == pages.end())
      return {};
    if (found->second.unreadable)
      throw std::runtime_error("the page cannot be read");
    return found->second.*field;
  }
  std::string current_;
  bool loaded_ = false;
};

// A browser that forwards to a FakeBrowser the test keeps, for code that owns the browsers it
// makes.
class FakeBrowserRef final : public PageBrowser {
 public:
  explicit FakeBrowserRef(FakeBrowser& fake) : fake_(fake) {}
  void Navigate(const std::string& url) override { fake_.Navigate(url); }
  void Stop() override { fake_.Stop(); }
  bool PageLoaded() const override { return fake_.PageLoaded(); }
  std::string ReplyText() override { return fake_.ReplyText(); }
  std::string ReplyXml() override { return fake_.ReplyXml(); }
  std::string CookieString() override { return fake_.CookieString(); }

 private:
  FakeBrowser& fake_;
};

}  // namespace miravon::test
