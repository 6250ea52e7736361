// The play-list channel: one fetch at a time on its worker, replies back on the main thread,
// failures delivered as empty text.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <stdexcept>

#include "core/ports/task_runner.h"
#include "core/service/play_list_fetcher.h"
#include "support/manual_main_thread.h"

namespace miravon {
namespace {

TEST(PlayListFetcherTest, FetchesInOrderAndDeliversFailuresAsEmptyText) {
  test::ManualMainThread main_thread;
  std::atomic<int> gets{0};
  // The first fetch holds the worker until the test lets it go.
  std::mutex gate_mutex;
  std::condition_variable gate;
  bool open = false;
  const HttpGetBytes get = [&](const std::string& url) -> std::string {
    ++gets;
    if (url == "http://h/a") {
      std::unique_lock lock(gate_mutex);
      gate.wait(lock, [&] { return open; });
    }
    if (url == "http://h/fail")
      throw std::runtime_error("connection refused");
    if (url == "http://h/binary")
      return std::string("\xff\xfe<Root/>", 9);
    return "<Root>" + url + "</Root>";
  };
  std::vector<std::string> replies;
  TaskRunner runner;
  PlayListFetcher fetcher(get, main_thread, runner,
                          [&replies](const std::string& reply) { replies.push_back(reply); });
  EXPECT_FALSE(fetcher.busy());
  fetcher.PumpTick();  // nothing waiting: nothing happens
  for (const char* url : {"http://h/a", "http://h/fail", "http://h/binary"})
    fetcher.Enqueue(url);
  EXPECT_EQ(fetcher.waiting(), 3u);
  fetcher.PumpTick();
  EXPECT_TRUE(fetcher.busy());
  fetcher.PumpTick();  // one fetch at a time: nothing more is handed over
  EXPECT_EQ(fetcher.waiting(), 2u);
  {
    std::lock_guard lock(gate_mutex);
    open = true;
  }
  gate.notify_all();
  ASSERT_TRUE(main_thread.RunUntil([&] { return replies.size() == 1; }));
  for (std::size_t expected = 2; expected <= 3; ++expected) {
    ASSERT_TRUE(main_thread.RunUntil([&] {
      fetcher.PumpTick();
      return replies.size() == expected;
    }));
  }
  EXPECT_EQ(replies, (std::vector<std::string>{"<Root>http://h/a</Root>", "", ""}));
  EXPECT_EQ(gets.load(), 3);
  EXPECT_EQ(fetcher.waiting(), 0u);
}

TEST(PlayListFetcherTest, AReplyArrivingAfterTheFetcherIsGoneIsDropped) {
  test::ManualMainThread main_thread;
  int delivered = 0;
  TaskRunner runner;
  {
    PlayListFetcher fetcher([](const std::string&) { return std::string("<Root/>"); }, main_thread,
                            runner, [&delivered](const std::string&) { ++delivered; });
    fetcher.Enqueue("http://h/a");
    fetcher.PumpTick();
    // Wait until the worker has posted its reply, without running it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (main_thread.pending() == 0 && std::chrono::steady_clock::now() < end)
      std::this_thread::yield();
    ASSERT_EQ(main_thread.pending(), 1u);
  }
  EXPECT_EQ(main_thread.RunPending(), 1);
  EXPECT_EQ(delivered, 0);
}

}  // namespace
}  // namespace miravon
