// The hidden page browser against a real HTTP server on the loopback interface: the reply
// forms, the cookie store, loads that are replaced, stopped, time out, fail or grow too large.
#include "core/service/http_page_browser.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <optional>

#include "core/lib/xml/xml_tree.h"
#include "refused_replies.h"
#include "support/local_http_server.h"
#include "support/manual_main_thread.h"
#include "support/raw_http_server.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;
using test::LocalHttpServer;
using test::ManualMainThread;
using test::RawListener;

// Runs whatever the main thread is given during the span.
void RunFor(ManualMainThread& main_thread, std::chrono::milliseconds span) {
  // The condition never becomes true, so RunUntil runs whatever is posted to the main thread for
  // the whole span.
  main_thread.RunUntil([] { return false; }, span);
}

constexpr char kXmlReply[] =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
    "<Root><Item><Name>晚风 &amp; 星河</Name></Item><Count>2</Count></Root>\n";

class HttpPageBrowserTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& http = server_.server();
    http.Get("/text", [](const httplib::Request&, httplib::Response& res) {
      // The CRLF line ends are meant to survive into ReplyText unchanged.
      res.set_content("1\r\n张三\r\n500", "text/plain; charset=utf-8");
    });
    http.Get("/html", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(
          "<html><head><title>t</title><script>var x = 1;</script></head>"
          "<body><p>第一行<br></p>\n<b>second</b></body></html>",
          "text/html; charset=utf-8");
    });
    http.Get("/xml", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(kXmlReply, "text/xml; charset=utf-8");
    });
    // The cookie given in parameter c is sent back with Path=/, so it goes to every page of the
    // server.
    http.Get("/set", [](const httplib::Request& req, httplib::Response& res) {
      res.set_header("Set-Cookie", req.get_param_value("c") + "; Path=/");
      res.set_content("set", "text/plain");
    });
    http.Get("/deep/set", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Set-Cookie", "deep=1; Path=/deep");
      res.set_content("set", "text/plain");
    });
    // This page echoes the Cookie header it received, which lets a test read what the browser
    // sent.
    http.Get("/cookies", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(req.get_header_value("Cookie"), "text/plain");
    });
    http.Get("/redirect",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/text"); });
    http.Get("/loop",
             [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/loop"); });
    test::AddRefusedReplies(server_);
    // This route holds a server thread until the gate opens or the fixture is stopping, which
    // keeps a load in flight for as long as a test needs.
    http.Get("/gate", [this](const httplib::Request&, httplib::Response& res) {
      std::unique_lock lock(gate_mutex_);
      gate_changed_.wait(lock, [this] { return gate_open_ || stopping_; });
      res.set_content("late", "text/plain");
      ++gate_answers_;
    });
    ASSERT_TRUE(server_.Start());
  }

  // The gate is opened and stopping_ is set before the server stops, so any handler still waiting
  // at the gate returns and the server can shut down.
  void TearDown() override {
    OpenGate();
    stopping_ = true;
    gate_changed_.notify_all();
    server_.Stop();
  }

  void OpenGate() {
    {
      std::lock_guard lock(gate_mutex_);
      gate_open_ = true;
    }
    gate_changed_.notify_all();
  }

  // Navigates and runs the main loop until the page has loaded.
  void Load(HttpPageBrowser& browser, const std::string& url) {
    browser.Navigate(url);
    ASSERT_TRUE(queue_.RunUntil([&] { return browser.PageLoaded(); })) << url;
  }

  // The total time-out of 600 ms is short enough that the listener that never answers ends within
  // a single RunUntil.
  static HttpLimits ShortLimits() {
    HttpLimits limits;
    limits.connect_timeout_ms = 2000;
    // In the tests that use these limits, this value sets how long a load that gets no answer
    // stays in flight.
    limits.total_timeout_ms = 600;
    limits.max_body_bytes = 64 * 1024;
    return limits;
  }

  ManualMainThread queue_;
  LocalHttpServer server_;
  std::mutex gate_mutex_;
  std::condition_variable gate_changed_;
  bool gate_open_ = false;
  std::atomic<bool> stopping_{false};
  std::atomic<int> gate_answers_{0};
};

TEST_F(HttpPageBrowserTest, TextRepliesFollowTheContentType) {
  struct Case {
    const char* path;
    const char* text;
  };
  const Case cases[] = {
      {"/text", "1\r\n张三\r\n500"},
      {"/html", "第一行\nsecond"},
      {"/redirect", "1\r\n张三\r\n500"},
  };
  HttpPageBrowser browser(queue_);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    Load(browser, server_.Url(c.path));
    // Once the page has loaded, the browser reports that it is not busy.
    EXPECT_FALSE(browser.busy());
    EXPECT_EQ(browser.ReplyText(), c.text);
  }
  // The last load in the loop went to "/redirect", and the browser's address afterwards is the
  // "/text" it was sent to.
  EXPECT_EQ(browser.url(), server_.Url("/text")) << "the page's address is the one redirected to";
}

TEST_F(HttpPageBrowserTest, XmlReplyIsTheSourceOfTheDocumentElement) {
  HttpPageBrowser browser(queue_);
  Load(browser, server_.Url("/xml"));
  const std::string xml = browser.ReplyXml();
  EXPECT_EQ(xml, "<Root><Item><Name>晚风 &amp; 星河</Name></Item><Count>2</Count></Root>");
  const XmlElement root = ParseXmlDocument(xml);
  // "count" is written in lower case but finds the <Count> element, so the test expects ChildText
  // to ignore letter case.
  EXPECT_EQ(root.ChildText("count"), "2");
  ASSERT_NE(root.Child("Item"), nullptr);
  // The parsed name has the &amp; entity turned back into "&".
  EXPECT_EQ(root.Child("Item")->ChildText("Name"), "晚风 & 星河");

  Load(browser, server_.Url("/html"));
  // An HTML page throws when read as XML, while a failed load (next) gives an empty string
  // instead.
  EXPECT_THROW(browser.ReplyXml(), std::runtime_error) << "an HTML page is not an XML document";
  Load(browser, server_.Url("/missing"));
  EXPECT_EQ(browser.ReplyXml(), "");
}

TEST_F(HttpPageBrowserTest, FailedPagesLoadEmpty) {
  RawListener refusing(false);
  HttpLimits limits = ShortLimits();
  // With max_redirects 3, the self-redirecting "/loop" fails once the redirect limit is reached.
  limits.max_redirects = 3;
  HttpPageBrowser browser(queue_, limits);
  const std::string urls[] = {
      server_.Url("/missing"),  // an error status: its page is not taken for a reply
      server_.Url("/loop"),     // too many redirects
      refusing.Url("/text"),    // connection refused
      "ftp://127.0.0.1/file",   // not a web address
      "",                       // no address at all
  };
  for (const std::string& url : urls) {
    SCOPED_TRACE(url);
    // Load still succeeds for each of these addresses: a failed page counts as loaded, only with
    // empty replies.
    Load(browser, url);
    EXPECT_EQ(browser.ReplyText(), "");
    EXPECT_EQ(browser.ReplyXml(), "");
  }
}

TEST_F(HttpPageBrowserTest, APageThatNeverAnswersLoadsEmptyAfterTheTimeOut) {
  RawListener silent(true);
  HttpPageBrowser browser(queue_, ShortLimits());
  int loaded_calls = 0;
  browser.set_on_loaded([&] { ++loaded_calls; });
  browser.Navigate(silent.Url("/never"));
  // Navigate itself never completes the load, so the page is unloaded and busy until the time-out
  // result is handled on the main thread.
  EXPECT_FALSE(browser.PageLoaded());
  EXPECT_TRUE(browser.busy());
  ASSERT_TRUE(queue_.RunUntil([&] { return browser.PageLoaded(); }));
  // The callback runs exactly once, even though the load ended by time-out.
  EXPECT_EQ(loaded_calls, 1);
  EXPECT_FALSE(browser.busy());
  EXPECT_EQ(browser.ReplyText(), "");
}

TEST_F(HttpPageBrowserTest, RepliesOverTheCapAreCutAndLoadEmpty) {
  HttpPageBrowser browser(queue_, ShortLimits());
  for (const char* path : {"/big", "/endless"}) {
    SCOPED_TRACE(path);
    Load(browser, server_.Url(path));
    EXPECT_EQ(browser.ReplyText(), "");
  }
  // The browser is still usable afterwards.
  Load(browser, server_.Url("/text"));
  EXPECT_EQ(browser.ReplyText(), "1\r\n张三\r\n500");
}

TEST_F(HttpPageBrowserTest, ANewNavigationReplacesTheLoadInFlight) {
  HttpPageBrowser browser(queue_);
  int loaded_calls = 0;
  browser.set_on_loaded([&] { ++loaded_calls; });
  // The gate is still closed, so this request stays in flight on the server.
  browser.Navigate(server_.Url("/gate"));  // answers only once the gate opens
  // This second navigation replaces the first one without waiting for it.
  browser.Navigate(server_.Url("/text"));
  // The text page arrives while the first one is still held back: the first transfer was
  // abandoned, not waited for.
  ASSERT_TRUE(queue_.RunUntil([&] { return browser.PageLoaded(); }));
  EXPECT_EQ(browser.ReplyText(), "1\r\n张三\r\n500");
  // Opening the gate lets the abandoned request finish; the 300 ms run gives any late result time
  // to reach the main thread, and the checks below show that it changed nothing.
  OpenGate();
  RunFor(queue_, 300ms);
  EXPECT_EQ(loaded_calls, 1);
  EXPECT_EQ(browser.ReplyText(), "1\r\n张三\r\n500");
}

TEST_F(HttpPageBrowserTest, StopDropsTheResultOfTheLoadInFlight) {
  HttpPageBrowser browser(queue_);
  int loaded_calls = 0;
  browser.set_on_loaded([&] { ++loaded_calls; });
  browser.Navigate(server_.Url("/gate"));
  // The 100 ms run gives the request time to reach the gate before the stop.
  RunFor(queue_, 100ms);
  browser.Stop();
  EXPECT_FALSE(browser.busy());
  OpenGate();
  // Even after the held reply is released, nothing loads, no callback runs and nothing is left
  // queued for the main thread.
  RunFor(queue_, 500ms);
  EXPECT_FALSE(browser.PageLoaded());
  EXPECT_EQ(loaded_calls, 0);
  EXPECT_EQ(queue_.pending(), 0u);

  // The browser loads again after a stop.
  Load(browser, server_.Url("/text"));
  EXPECT_EQ(loaded_calls, 1);
}

TEST_F(HttpPageBrowserTest, AboutBlankLoadsEmptyOnALaterTurn) {
  HttpPageBrowser browser(queue_);
  Load(browser, server_.Url("/text"));
  int loaded_calls = 0;
  browser.set_on_loaded([&] { ++loaded_calls; });
  browser.Navigate("about:blank");
  // The blank page counts as loaded only on a later turn of the main loop, yet the old reply is
  // cleared at once.
  EXPECT_FALSE(browser.PageLoaded()) << "never loaded inside Navigate itself";
  EXPECT_EQ(browser.ReplyText(), "") << "the old page is gone at once";
  ASSERT_TRUE(queue_.RunUntil([&] { return browser.PageLoaded(); }));
  EXPECT_EQ(loaded_calls, 1);
  EXPECT_EQ(browser.ReplyXml(), "");

  // The request channel's sequence: stop, the blank page, then the address; only the last
  // one reports.
  loaded_calls = 0;
  // Stop, then the blank page, then the address: the blank page's result must not be reported, so
  // only one load is counted.
  browser.Stop();
  browser.Navigate("about:blank");
  browser.Navigate(server_.Url("/text"));
  ASSERT_TRUE(queue_.RunUntil([&] { return browser.PageLoaded(); }));
  RunFor(queue_, 100ms);
  EXPECT_EQ(loaded_calls, 1);
  EXPECT_EQ(browser.ReplyText(), "1\r\n张三\r\n500");
}

TEST_F(HttpPageBrowserTest, AddressesAreTrimmedOfBlanks) {
  HttpPageBrowser browser(queue_);
  // The user refresh entry leaves one blank at the end of its address.
  Load(browser, "  " + server_.Url("/text") + " ");
  EXPECT_EQ(browser.ReplyText(), "1\r\n张三\r\n500");
}

TEST_F(HttpPageBrowserTest, CookiesAreKeptAcrossPagesAndSeparateBetweenBrowsers) {
  HttpPageBrowser first(queue_);
  HttpPageBrowser second(queue_);
  Load(first, server_.Url("/set?c=session%3Dabc"));
  Load(first, server_.Url("/set?c=user%3D42"));
  Load(first, server_.Url("/cookies"));
  const std::string sent = first.ReplyText();
  EXPECT_NE(sent.find("session=abc"), std::string::npos) << sent;
  EXPECT_NE(sent.find("user=42"), std::string::npos) << sent;
  // Both cookies set by earlier pages are sent back, and CookieString lists them as "name=value"
  // pairs separated by "; ".
  EXPECT_EQ(first.CookieString(), "session=abc; user=42");

  Load(second, server_.Url("/cookies"));
  // The second browser has its own store, so it sends nothing and holds nothing.
  EXPECT_EQ(second.ReplyText(), "");
  EXPECT_EQ(second.CookieString(), "");
  EXPECT_TRUE(second.Cookies().empty());

  // A cookie for a deeper path is held but not sent to a page outside it.
  Load(first, server_.Url("/deep/set"));
  // Loaded from a page under /deep, the deep cookie is included; the names in the expected string
  // appear in alphabetical order.
  EXPECT_EQ(first.CookieString(), "deep=1; session=abc; user=42");
  Load(first, server_.Url("/cookies"));
  // Outside /deep, the deep cookie leaves CookieString but is still held, which is why there are
  // three cookies in all.
  EXPECT_EQ(first.CookieString(), "session=abc; user=42");
  EXPECT_EQ(first.Cookies().size(), 3u);
}

TEST_F(HttpPageBrowserTest, CookiesCopyFromOneBrowserToAnother) {
  HttpPageBrowser first(queue_);
  HttpPageBrowser second(queue_);
  Load(first, server_.Url("/set?c=session%3Dabc"));
  const std::vector<HttpCookie> cookies = first.Cookies();
  ASSERT_EQ(cookies.size(), 1u);
  EXPECT_EQ(cookies[0].name, "session");
  EXPECT_EQ(cookies[0].value, "abc");
  EXPECT_EQ(cookies[0].domain, "127.0.0.1");
  EXPECT_EQ(cookies[0].path, "/");
  // A cookie set without an expiry reads back with expires 0.
  EXPECT_EQ(cookies[0].expires, 0);
  for (const HttpCookie& cookie : cookies)
    second.SetCookie(cookie);
  Load(second, server_.Url("/cookies"));
  EXPECT_EQ(second.ReplyText(), "session=abc");

  // A cookie set by hand replaces the one of the same name, domain and path.
  HttpCookie changed = cookies[0];
  changed.value = "xyz";
  second.SetCookie(changed);
  // Setting a cookie with the same name, domain and path leaves one cookie, carrying the new
  // value.
  EXPECT_EQ(second.Cookies(), std::vector<HttpCookie>{changed});

  HttpCookie hostile = cookies[0];
  hostile.value = "a\nb";
  // A line break in the value is refused with std::invalid_argument, and so is an empty domain
  // below.
  EXPECT_THROW(second.SetCookie(hostile), std::invalid_argument);
  HttpCookie no_domain = cookies[0];
  no_domain.domain.clear();
  EXPECT_THROW(second.SetCookie(no_domain), std::invalid_argument);
}

TEST_F(HttpPageBrowserTest, ABrowserDestroyedWithALoadInFlightDeliversNothing) {
  auto browser = std::make_unique<HttpPageBrowser>(queue_);
  bool called = false;
  browser->set_on_loaded([&] { called = true; });
  browser->Navigate(server_.Url("/text"));
  // This navigation posts its loaded result to the main thread before the browser is destroyed.
  browser->Navigate("about:blank");  // posts its result at once
  browser.reset();
  // The main loop runs after the destruction, so any result that was already posted reaches a
  // browser that is gone, and the callback must not run.
  RunFor(queue_, 200ms);  // results posted before the browser went must find it gone
  EXPECT_FALSE(called);
}

TEST(XmlSourceTest, TheDocumentElementComesBackAsUtf8Markup) {
  struct Case {
    std::string document;
    std::string source;
  };
  // The cases cover a declaration and its CRLF being dropped, a comment being kept, an ISO-8859-1
  // byte E9 coming back as UTF-8 "é", and CDATA being kept while &#65; becomes "A" and &lt; stays
  // escaped.
  const Case cases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<R n=\"晚风\">星河</R>",
       "<R n=\"晚风\">星河</R>"},
      {"<R n=\"晚风\">星河<!-- note --></R>", "<R n=\"晚风\">星河<!-- note --></R>"},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?><R>caf\xe9</R>", "<R>café</R>"},
      {"<R><![CDATA[a<b]]>&lt;&#65;</R>", "<R><![CDATA[a<b]]>&lt;A</R>"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.document);
    const std::string source = XmlDocumentElementSource(c.document);
    EXPECT_EQ(source, c.source);
    // Feeding the output back in gives the same text, so the conversion is stable when applied
    // twice.
    EXPECT_EQ(XmlDocumentElementSource(source), source);
  }
  // Refused inputs are an unclosed element, plain text, an empty string and a document that
  // declares its own entity.
  for (const char* refused : {"<R>", "text", "", "<!DOCTYPE R [<!ENTITY e \"x\">]><R>&e;</R>"}) {
    SCOPED_TRACE(refused);
    EXPECT_THROW(XmlDocumentElementSource(refused), XmlError);
  }
}

TEST(HttpCookieTest, CookieLinesAndTheAddressesTheyGoTo) {
  HttpCookie cookie;
  // The line follows the tab-separated cookie-file layout: domain, include-subdomains flag, path,
  // secure flag, expiry, name, value; the "#HttpOnly_" prefix marks the cookie HttpOnly instead of
  // making the line a comment.
  ASSERT_TRUE(
      ParseCookieLine("#HttpOnly_.example.com\tTRUE\t/app\tTRUE\t1900000000\tsid\tv=1", cookie));
  EXPECT_EQ(cookie, (HttpCookie{"sid", "v=1", ".example.com", "/app", true, true, 1900000000}));
  EXPECT_FALSE(ParseCookieLine("# a comment", cookie));
  // An expiry that is not a number makes the whole line fail to parse.
  EXPECT_FALSE(ParseCookieLine("example.com\tFALSE\t/\tFALSE\tsoon\tn\tv", cookie));

  // A fixed time keeps the expired case from depending on the real clock.
  const std::int64_t now = 1'800'000'000;
  const HttpCookie host_only{"n", "v", "example.com", "/", false, false, 0};
  const HttpCookie tail{"n", "v", ".example.com", "/app", false, false, 0};
  const HttpCookie secure{"n", "v", "example.com", "/", true, false, 0};
  const HttpCookie expired{"n", "v", "example.com", "/", false, false, now - 1};
  struct Case {
    const HttpCookie* cookie;
    const char* url;
    bool sent;
  };
  // The cases show the expected rules. A domain without a leading dot matches only that host, in
  // any letter case. A leading dot also matches subdomains and the bare domain. A path matches
  // itself and what lies under it, but not a longer name such as "/application". A secure cookie
  // goes only to https, an expired one to no address, and none to a non-http address.
  const Case cases[] = {
      {&host_only, "http://example.com/x", true},
      {&host_only, "http://EXAMPLE.com/x", true},
      {&host_only, "http://www.example.com/x", false},
      {&host_only, "http://badexample.com/x", false},
      {&tail, "http://www.example.com/app", true},
      {&tail, "http://example.com/app/page?q=1", true},
      {&tail, "http://example.com/application", false},
      {&tail, "http://example.com/", false},
      {&tail, "http://notexample.com/app", false},
      {&secure, "http://example.com/", false},
      {&secure, "https://example.com/", true},
      {&expired, "http://example.com/", false},
      {&host_only, "about:blank", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(CookieMatchesUrl(*c.cookie, c.url, now), c.sent);
  }
}

}  // namespace
}  // namespace miravon
