// libcurl is opened by the program's first transfer, not when the program starts: a browser
// that is made but not used loads nothing. This test runs in a process of its own, so nothing
// before it can have opened the library.
#include "core/lib/curl/libcurl_on_demand.h"

#include <gtest/gtest.h>

#include "core/service/http_page_browser.h"
#include "support/local_http_server.h"
#include "support/manual_main_thread.h"

namespace miravon {
namespace {

using test::LocalHttpServer;
using test::ManualMainThread;

TEST(LibcurlOnDemand, TheFirstTransferOpensTheLibraryAndNothingBefore) {
  LocalHttpServer server;
  server.server().Get("/hello", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("你好", "text/plain; charset=utf-8");
  });
  ASSERT_TRUE(server.Start());
  ManualMainThread queue;
  ASSERT_FALSE(LibcurlLoaded()) << "something linked libcurl into the program again";

  HttpPageBrowser browser(queue);
  // What a start-up does with a browser it has not used yet.
  EXPECT_TRUE(browser.Cookies().empty());
  EXPECT_EQ(browser.CookieString(), "");
  browser.Stop();
  browser.Navigate("about:blank");
  ASSERT_TRUE(queue.RunUntil([&] { return browser.PageLoaded(); }));
  EXPECT_FALSE(LibcurlLoaded());

  browser.Navigate(server.Url("/hello"));
  ASSERT_TRUE(queue.RunUntil([&] { return browser.PageLoaded(); }));
  EXPECT_EQ(browser.ReplyText(), "你好");
  EXPECT_TRUE(LibcurlLoaded());
  EXPECT_EQ(LibcurlLoadError(), "");

  // A cookie set on a browser that has not loaded anything makes its transfer handles then.
  HttpPageBrowser fresh(queue);
  fresh.SetCookie(HttpCookie{"session", "42", "127.0.0.1", "/", false, false, 0});
  ASSERT_EQ(fresh.Cookies().size(), 1u);
  EXPECT_EQ(fresh.Cookies()[0].value, "42");
}

}  // namespace
}  // namespace miravon
