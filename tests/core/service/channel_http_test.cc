// The request channel over the program's own page browser against hostile servers: whatever a
// reply is (binary, huge, never-ending, or never sent by a server that accepts and stays
// silent), the handler runs once with what the browser holds, the main thread is never held
// up, and the channel is idle again after WebTimeout, ready for the next entry.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "core/service/http_page_browser.h"
#include "core/service/request_channel.h"
#include "support/local_http_server.h"
#include "support/manual_main_thread.h"
#include "support/raw_http_server.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

constexpr std::int64_t kWebTimeoutMs = 400;

class ChannelHttpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto& http = server_.server();
    http.Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("fine", "text/plain; charset=utf-8");
    });
    http.Get("/binary", [](const httplib::Request&, httplib::Response& res) {
      std::string bytes;
      for (int i = 0; i < 4096; ++i)
        bytes += static_cast<char>((i * 37) & 0xff);
      res.set_content(bytes, "application/octet-stream");
    });
    http.Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      res.set_content(std::string(20u << 20, 'x'), "text/plain");
    });
    http.Get("/endless", server_.Endless("text/plain", 64 * 1024));
    ASSERT_TRUE(server_.Start());
  }

  // Runs the main thread as the program's loop would: posted work, and the 100 ms wait timer
  // (here every 10 ms), until done holds or the limit passes.
  void Run(RequestChannel& channel, const std::function<bool()>& done,
           std::chrono::seconds limit = 25s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done() && std::chrono::steady_clock::now() < end) {
      main_.RunPending();
      channel.WaitTick();
      std::this_thread::sleep_for(10ms);
    }
  }

  test::ManualMainThread main_;
  test::LocalHttpServer server_;
  SystemSteadyClock clock_;
};

TEST_F(ChannelHttpTest, AnyReplyLeavesTheChannelIdleAndTheNextEntryRuns) {
  test::RawListener silent(true);
  const std::vector<std::pair<const char*, std::string>> cases = {
      {"binary", server_.Url("/binary")},
      {"huge", server_.Url("/huge")},
      {"never-ending", server_.Url("/endless")},
      {"accepted, never answered", silent.Url("/never")},
      {"nobody listening", test::RawListener(false).Url("/closed")},
  };
  for (const auto& [name, url] : cases) {
    SCOPED_TRACE(name);
    HttpPageBrowser browser(main_);
    RequestChannel channel(browser, clock_, kWebTimeoutMs);
    browser.set_on_loaded([&channel] { channel.WaitTick(); });
    channel.SetNetState(NetState::kReachable);
    std::vector<std::string> replies;
    channel.SetHandler(9, [&](ReplyContext& reply) { replies.push_back(reply.Text()); });
    channel.SetHandler(1, [&](ReplyContext& reply) { replies.push_back(reply.Text()); });
    channel.queue().Enqueue(url, 9);
    channel.queue().Enqueue(server_.Url("/ok"), 1);

    channel.PumpTick();
    EXPECT_EQ(channel.active_tag(), 9);
    // Generous limits: the channel gives up on its own after WebTimeout.
    Run(channel, [&] { return channel.idle(); });
    ASSERT_TRUE(channel.idle());
    ASSERT_EQ(replies.size(), 1u);
    // The small binary page reads as its bytes decoded as text (each byte at most a 3-byte
    // character); the pages over the browser's cap read as empty, never as a flood of bytes.
    EXPECT_LE(replies[0].size(), 3u * 4096u);
    if (url == silent.Url("/never")) {
      // The browser's own limit is far off: WebTimeout, not the page, ended the wait.
      EXPECT_FALSE(browser.PageLoaded());
    }

    channel.PumpTick();
    EXPECT_EQ(channel.active_tag(), 1);
    Run(channel, [&] { return replies.size() == 2 && channel.idle(); });
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[1], "fine");
  }
}

}  // namespace
}  // namespace miravon
