// The request channel: entries, the pump, the wait, the dispatcher's rules, NetState and the
// exclusion between queued requests and blocking fetches, against scripted pages.
#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

#include "core/service/request_channel.h"
#include "fake_browser.h"

namespace miravon {
namespace {

// Page wait time-out in clock milliseconds.
constexpr std::int64_t kTimeout = 3000;

// An entry is the URL, then "!@#$", a blank and the tag.
TEST(RequestEntryTest, FormatsAndReadsEntries) {
  EXPECT_EQ(FormatRequestEntry("http://h/servlet/PlayerInfo", 9),
            "http://h/servlet/PlayerInfo!@#$ 9");
  // Parsing trims the blank before the separator. A tag that is missing, not a number, followed by
  // a second separator or prefixed with '$' reads as 0. Text with no separator, or with a blank
  // URL, is not an entry.
  const std::pair<const char*, std::optional<RequestEntry>> cases[] = {
      {"http://h/servlet/PlayerInfo!@#$ 9", RequestEntry{"http://h/servlet/PlayerInfo", 9}},
      {"http://h/a!@#$ 16", RequestEntry{"http://h/a", 16}},
      // The fixed refresh entry: its URL goes to the client without the trailing blank.
      {"http://h/servlet/UserInfoPlayer !@#$ 16",
       RequestEntry{"http://h/servlet/UserInfoPlayer", 16}},
      {"http://h/a!@#$ x", RequestEntry{"http://h/a", 0}},
      {"http://h/a!@#$", RequestEntry{"http://h/a", 0}},
      {"http://h/a!@#$ 9!@#$ 3", RequestEntry{"http://h/a", 0}},
      {"http://h/a!@#$ $10", RequestEntry{"http://h/a", 0}},
      {"http://h/a", std::nullopt},
      {" !@#$ 9", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& [entry, expected] : cases)
    EXPECT_EQ(ParseRequestEntry(entry), expected) << entry;
}

// Each test gets a channel over a scripted browser and a manual clock, and every failure message
// is collected.
class RequestChannelTest : public ::testing::Test {
 protected:
  RequestChannelTest() : channel_(browser_, clock_, kTimeout) {
    channel_.SetFailureLog([this](const std::string& text) { failures_.push_back(text); });
  }
  void Page(const std::string& url, const std::string& text, bool loads = true) {
    // Both text fields get the same text. With loads false the page stays loading until
    // FinishLoading, and the last field marks the page unreadable.
    browser_.pages[url] = {text, text, loads, false};
  }
  // Records every handler run as "tag:text".
  void Record(int tag) {
    channel_.SetHandler(tag, [this](ReplyContext& context) {
      runs_.push_back(std::to_string(context.tag()) + ":" + context.Text());
    });
  }

  test::FakeBrowser browser_;
  test::ManualClock clock_;
  RequestChannel channel_;
  std::vector<std::string> runs_;
  std::vector<std::string> failures_;
};

// The pump navigates only once NetState is reachable, and OnEchoReply sets that state from the
// echo's result. At most one request is in flight, and WaitTick runs its handler and frees the
// channel for the next entry.
TEST_F(RequestChannelTest, EntriesWaitForTheEchoAndRunInOrderOneAtATime) {
  Page("http://h/a", "A");
  Page("http://h/b", "B");
  Record(9);
  Record(16);
  channel_.queue().Enqueue("http://h/a", 9);
  channel_.queue().EnqueueEntry("http://h/b !@#$ 16");
  for (const NetState state : {NetState::kUnknown, NetState::kUnreachable}) {
    channel_.SetNetState(state);
    channel_.PumpTick();
    EXPECT_TRUE(browser_.navigations.empty());
  }
  channel_.OnEchoReply(false);
  EXPECT_EQ(channel_.net_state(), NetState::kUnreachable);
  channel_.OnEchoReply(true);
  EXPECT_EQ(channel_.net_state(), NetState::kReachable);

  channel_.PumpTick();
  EXPECT_EQ(browser_.navigations, (std::vector<std::string>{"http://h/a"}));
  EXPECT_EQ(channel_.active_tag(), 9);
  channel_.PumpTick();  // one request in flight at most
  EXPECT_EQ(browser_.navigations.size(), 1u);
  channel_.WaitTick();
  EXPECT_TRUE(channel_.idle());
  channel_.PumpTick();
  channel_.WaitTick();
  EXPECT_EQ(runs_, (std::vector<std::string>{"9:A", "16:B"}));
  EXPECT_EQ(browser_.navigations.back(), "http://h/b");
  EXPECT_EQ(channel_.queue().size(), 0u);
}

// FollowUp sends the next URL under a new tag while the channel stays busy. An entry queued
// meanwhile waits until the whole chain is done.
TEST_F(RequestChannelTest, FollowUpsChainOnTheSameBrowserWithoutGoingIdle) {
  Page("http://h/login", "0");
  Page("http://h/install", "1\r\n20", false);
  channel_.SetHandler(1, [](ReplyContext& context) {
    EXPECT_EQ(context.Lines(), std::vector<std::string>{"0"});
    context.FollowUp("http://h/install", 7);
  });
  Record(7);
  channel_.SetNetState(NetState::kReachable);
  channel_.queue().Enqueue("http://h/login", 1);
  channel_.queue().Enqueue("http://h/other", 9);
  channel_.PumpTick();
  channel_.WaitTick();
  EXPECT_EQ(channel_.active_tag(), 7);
  channel_.PumpTick();  // the chain holds the channel: the queued entry waits
  EXPECT_EQ(browser_.navigations.back(), "http://h/install");
  channel_.WaitTick();  // still loading, within the time-out
  EXPECT_TRUE(runs_.empty());
  browser_.FinishLoading();
  channel_.WaitTick();
  EXPECT_EQ(runs_, (std::vector<std::string>{"7:1\r\n20"}));
  EXPECT_TRUE(channel_.idle());
  EXPECT_EQ(channel_.queue().size(), 1u);
}

// At exactly kTimeout the wait goes on. One millisecond later the handler runs with the
// still-loading page's empty text.
TEST_F(RequestChannelTest, APageThatNeverLoadsRunsItsHandlerAfterTheTimeOut) {
  Page("http://h/slow", "", false);
  Record(9);
  channel_.SetNetState(NetState::kReachable);
  channel_.queue().Enqueue("http://h/slow", 9);
  channel_.PumpTick();
  clock_.Advance(kTimeout);
  channel_.WaitTick();
  EXPECT_TRUE(runs_.empty());
  clock_.Advance(1);
  channel_.WaitTick();
  EXPECT_EQ(runs_, (std::vector<std::string>{"9:"}));
  EXPECT_TRUE(channel_.idle());
}

// A throwing handler, a tag with no handler (15, and 0) and an unreadable page all end with the
// channel idle. Only handler failures reach the log, as "reply <tag>: <message>".
TEST_F(RequestChannelTest, FailingHandlersAndUnknownTagsLeaveTheChannelIdle) {
  Page("http://h/a", "x");
  browser_.pages["http://h/unreadable"] = {"", "", true, true};
  channel_.SetHandler(13, [](ReplyContext&) { throw std::runtime_error("bad price"); });
  channel_.SetHandler(8, [](ReplyContext& context) { (void)context.Text(); });
  channel_.SetNetState(NetState::kReachable);
  for (const auto& [url, tag] : std::vector<std::pair<std::string, int>>{
           {"http://h/a", 13}, {"http://h/a", 15}, {"http://h/a", 0}, {"http://h/unreadable", 8}}) {
    channel_.queue().Enqueue(url, tag);
    channel_.PumpTick();
    ASSERT_FALSE(channel_.idle());
    channel_.WaitTick();
    EXPECT_TRUE(channel_.idle()) << tag;
  }
  EXPECT_EQ(failures_,
            (std::vector<std::string>{"reply 13: bad price", "reply 8: the page cannot be read"}));
}

// After the time-out, a handler that finds the page still loading may call WaitForPage to start a
// full new wait. Once the page has loaded, the same call ends the request instead.
TEST_F(RequestChannelTest, AHandlerMayWaitForItsPageOnlyWhileItIsLoading) {
  Page("http://h/info", "", false);
  int runs = 0;
  channel_.SetHandler(8, [&runs](ReplyContext& context) {
    ++runs;
    if (context.Lines().size() != 4)
      context.WaitForPage();
  });
  channel_.SetNetState(NetState::kReachable);
  channel_.queue().Enqueue("http://h/info", 8);
  channel_.PumpTick();
  clock_.Advance(kTimeout + 1);
  channel_.WaitTick();
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(channel_.active_tag(), 8);  // the wait starts over
  clock_.Advance(kTimeout);
  channel_.WaitTick();
  EXPECT_EQ(runs, 1);
  browser_.FinishLoading();
  channel_.WaitTick();
  EXPECT_EQ(runs, 2);
  EXPECT_TRUE(channel_.idle());  // loaded and still unusable: the failure path
}

// A queued request and a blocking fetch never share the browser at once.
TEST_F(RequestChannelTest, BlockingFetchesAndQueuedRequestsExcludeEachOther) {
  Page("http://h/queued", "Q", false);
  Page("http://h/price", "0\r\nsong\r\nhttp://h/s.mp3");
  channel_.SetNetState(NetState::kReachable);
  channel_.queue().Enqueue("http://h/queued", 9);
  channel_.PumpTick();
  // While a queued page loads, a blocking fetch does not touch the browser.
  EXPECT_FALSE(channel_.CanRunBlockingFetch());
  // A refused fetch returns empty text without navigating.
  EXPECT_EQ(channel_.FetchPage("http://h/price"), "");
  EXPECT_EQ(browser_.navigations, (std::vector<std::string>{"http://h/queued"}));

  // Inside a handler the reply has been read, so a blocking fetch may run; the reply the handler
  // read stays the one of its own page.
  std::string fetched;
  std::string own_after_fetch;
  // Inside the handler the reply has already been captured, so the nested fetch does not change
  // what Text returns.
  channel_.SetHandler(9, [&](ReplyContext& context) {
    const std::string own = context.Text();
    fetched = channel_.FetchPage("http://h/price");
    own_after_fetch = context.Text();
    EXPECT_EQ(own, own_after_fetch);
  });
  browser_.FinishLoading();
  channel_.WaitTick();
  EXPECT_EQ(fetched, "0\r\nsong\r\nhttp://h/s.mp3");
  EXPECT_EQ(own_after_fetch, "Q");
  EXPECT_TRUE(channel_.idle());

  // While a blocking fetch waits, the pump starts nothing.
  Page("http://h/slow", "late", false);
  channel_.queue().Enqueue("http://h/next", 9);
  int pumps = 0;
  // The clock calls on_sleep while FetchPage sleeps between checks, so the pump runs during the
  // fetch.
  clock_.on_sleep = [&] {
    channel_.PumpTick();
    ++pumps;
  };
  const std::int64_t started = clock_.NowMs();
  EXPECT_EQ(channel_.FetchPage("http://h/slow"), "late");  // read at the time-out, as it is
  EXPECT_GT(clock_.NowMs() - started, kTimeout);
  EXPECT_GT(pumps, 0);
  EXPECT_EQ(browser_.navigations.back(), "http://h/slow");
  clock_.on_sleep = nullptr;
  channel_.PumpTick();
  EXPECT_EQ(browser_.navigations.back(), "http://h/next");
}

// The callback runs after each Enqueue or EnqueueEntry and sees the entry already counted, giving
// sizes 1 then 2.
TEST(RequestQueueTest, EachEntryAddedIsToldOutsideTheLock) {
  RequestQueue queue;
  std::vector<std::size_t> sizes;
  // The callback reads the queue: told under RequestLock, this would deadlock.
  queue.SetOnEnqueue([&] { sizes.push_back(queue.size()); });
  queue.Enqueue("http://h/a", 9);
  queue.EnqueueEntry("http://h/b!@#$ 16");
  EXPECT_EQ(sizes, (std::vector<std::size_t>{1, 2}));
  (void)queue.TakeFirst();
  queue.Clear();
  EXPECT_EQ(sizes.size(), 2u) << "taking and clearing are not told";
}

// The loading observer hears each start and end of a page wait, whichever way the dispatcher
// ends it, so a wait timer that follows it runs exactly while a page is awaited.
TEST(RequestChannelLoadingTest, TheObserverFollowsEveryWaitForAPage) {
  // heard records the loading flags in order: true when a wait starts, false when it ends, and
  // true again when a follow-up or a fresh WaitForPage starts another.
  enum class Reply { kRecord, kNoHandler, kThrow, kFollowUp, kWaitForPage };
  struct Case {
    const char* name;
    Reply reply;
    bool loads;
    std::vector<bool> heard;  // after the pump and one wait tick past the time-out
    bool loading_after;
  };
  const Case cases[] = {
      {"a reply", Reply::kRecord, true, {true, false}, false},
      {"a time-out", Reply::kRecord, false, {true, false}, false},
      {"a tag without a handler", Reply::kNoHandler, true, {true, false}, false},
      {"a failing handler", Reply::kThrow, true, {true, false}, false},
      {"a follow-up", Reply::kFollowUp, true, {true, false, true}, true},
      {"a handler waiting on a loading page",
       Reply::kWaitForPage,
       false,
       {true, false, true},
       true},
      {"a handler waiting on a loaded page", Reply::kWaitForPage, true, {true, false}, false},
  };
  for (const Case& c : cases) {
    test::FakeBrowser browser;
    test::ManualClock clock;
    RequestChannel channel(browser, clock, kTimeout);
    browser.pages["http://h/a"] = {"A", "A", c.loads, false};
    browser.pages["http://h/next"] = {"N", "N", false, false};
    std::vector<bool> heard;
    channel.SetLoadingObserver([&](bool loading) {
      heard.push_back(loading);
      // The observer runs after loading() already reports the new state.
      EXPECT_EQ(channel.loading(), loading) << c.name;
    });
    // Tag 5 has no handler, which covers the dispatcher's no-handler path.
    const int tag = c.reply == Reply::kNoHandler ? 5 : 9;
    channel.SetHandler(9, [&c](ReplyContext& context) {
      switch (c.reply) {
        case Reply::kThrow:
          throw std::runtime_error("bad");
        case Reply::kFollowUp:
          context.FollowUp("http://h/next", 7);
          break;
        case Reply::kWaitForPage:
          context.WaitForPage();
          break;
        default:
          break;
      }
    });
    channel.SetNetState(NetState::kReachable);
    channel.queue().Enqueue("http://h/a", tag);
    channel.WaitTick();  // nothing awaited yet: nothing heard
    EXPECT_TRUE(heard.empty()) << c.name;
    channel.PumpTick();
    EXPECT_EQ(heard, std::vector<bool>{true}) << c.name;
    // Going past the time-out ends the first wait in every case, whether or not the page loaded.
    clock.Advance(kTimeout + 1);
    channel.WaitTick();
    EXPECT_EQ(heard, c.heard) << c.name;
    EXPECT_EQ(channel.loading(), c.loading_after) << c.name;
  }
}

// FetchPageSettled returns the page's first text field. Text containing "error" gives empty text,
// matched as a case-sensitive substring, so "Terrors" matches and "Error" does not.
TEST(FetchPageSettledTest, ARepliesContainingErrorGiveNothing) {
  test::FakeBrowser browser;
  test::ManualClock clock;
  browser.pages["http://h/ok"] = {"MV0001\r\n", "", true, false};
  browser.pages["http://h/err"] = {"Terrors happen", "", true, false};
  browser.pages["http://h/Err"] = {"Error: not found", "", true, false};
  browser.pages["http://h/never"] = {"", "", false, false};
  const std::int64_t started = clock.NowMs();
  EXPECT_EQ(FetchPageSettled(browser, clock, "http://h/ok", kTimeout), "MV0001\r\n");
  EXPECT_EQ(clock.NowMs() - started, 2000);  // loaded at once, then the settling time
  // The last argument sets the settling time, so 0 skips the 2000 ms wait seen above.
  EXPECT_EQ(FetchPageSettled(browser, clock, "http://h/err", kTimeout, 0), "");
  EXPECT_EQ(FetchPageSettled(browser, clock, "http://h/Err", kTimeout, 0), "Error: not found");
  const std::int64_t before = clock.NowMs();
  EXPECT_EQ(FetchPageSettled(browser, clock, "http://h/never", kTimeout, 0), "");
  // A page that never loads gives empty text after the full time-out.
  EXPECT_GT(clock.NowMs() - before, kTimeout);
}

}  // namespace
}  // namespace miravon
