// The service link over scripted browsers, manual timers and a manual clock: the echo test and
// NetState, the start-up requests, the pump and the page wait, the install report timer, the
// run-time report at close and the shut-down.
#include "app/service_link.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/service/fake_browser.h"
#include "core/service/install_identity.h"
#include "support/hand_timer.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

constexpr char kHost[] = "svc:8580";
constexpr char kSalt[] = "MiravonStandInKey";
// The start-up information request. The queue stores it with tag 9, as the remembered-login test
// shows.
const std::string kPlayerInfo = "http://svc:8580/servlet/PlayerInfo";

// Builds a link whose browsers, timers, clock, echoes and connection state are all in the test's
// hands. Every browser and timer it makes is recorded by name or interval. Every echo request is
// kept unanswered, so a test can reply whenever and however it likes.
struct Rig {
  explicit Rig(MainThreadQueue* main_thread = nullptr) {
    ServiceLinkParts parts;
    parts.main_thread = main_thread;
    // on_loaded is kept per name, so a test can deliver a browser's loaded notice itself.
    parts.make_browser = [this](const std::string& name, std::function<void()> on_loaded) {
      loaded[name] = std::move(on_loaded);
      return std::make_unique<test::FakeBrowserRef>(browsers[name]);
    };
    // Timers are keyed by interval in milliseconds, which is how pump(), wait(), echo() and
    // timer6() find them.
    parts.timers = [this](std::chrono::milliseconds interval, std::function<void()> on_tick) {
      auto timer = std::make_unique<test::HandTimer>(std::move(on_tick));
      timers[interval.count()] = timer.get();
      return timer;
    };
    parts.clock = &clock;
    parts.send_echo = [this](std::function<void(bool)> reply) { echoes.push_back(reply); };
    parts.is_connected = [this] { return connected; };
    parts.tick = [this] { return tick; };
    parts.log = [this](const std::string& text) { log.push_back(text); };
    parts.service_host = kHost;
    parts.report_salt = kSalt;
    parts.install_id_file = dir / "UIID.UID";
    link = std::make_unique<ServiceLink>(std::move(parts));
    // Records every NetState change the link reports, so tests can check which changes were heard.
    link->AddNetStateObserver([this](NetState state) { heard.push_back(state); });
  }
  test::FakeBrowser& queue() { return browsers[ServiceLink::kQueueBrowserName]; }
  test::FakeBrowser& report() { return browsers[ServiceLink::kReportBrowserName]; }
  test::HandTimer& pump() { return *timers.at(200); }
  test::HandTimer& wait() { return *timers.at(100); }
  test::HandTimer& echo() { return *timers.at(1000); }
  test::HandTimer& timer6() { return *timers.at(10000); }
  // Starts the link and answers its first echo as reachable.
  void Reachable() {
    link->Start();
    echoes.back()(true);
  }

  test::TempDir dir;
  test::ManualClock clock;
  std::map<std::string, test::FakeBrowser> browsers;
  std::map<std::string, std::function<void()>> loaded;
  std::map<long long, test::HandTimer*> timers;
  std::vector<std::function<void(bool)>> echoes;
  std::vector<NetState> heard;
  std::vector<std::string> log;
  bool connected = true;
  std::uint32_t tick = 0;
  std::unique_ptr<ServiceLink> link;
};

// Three names and four intervals are counted because the maps would merge any duplicates, so the
// counts also prove every name and interval is distinct.
TEST(ServiceLinkTest, MakesTheThreeBrowsersAndTheFourTimersAllStopped) {
  Rig r;
  EXPECT_EQ(r.browsers.size(), 3u);
  EXPECT_EQ(r.browsers.count("TFrmDownWeb.WebBrowser1"), 1u);
  EXPECT_EQ(r.browsers.count("TFrmDownWeb.wb1"), 1u);
  EXPECT_EQ(r.browsers.count("TForm1.WebBrowser1"), 1u);
  ASSERT_EQ(r.timers.size(), 4u);
  for (const auto& [interval, timer] : r.timers)
    EXPECT_FALSE(timer->enabled()) << interval;
}

TEST(ServiceLinkTest, EchoDecidesNetStateAndObserversHearEachChange) {
  Rig r;
  // AppRunState is process-wide and outlives any one link, which is why Start must reset it.
  AppRunState().Net = NetState::kReachable;  // left over from before: start-up resets it
  r.link->Start();
  EXPECT_EQ(AppRunState().Net.load(), NetState::kUnknown);
  ASSERT_EQ(r.echoes.size(), 1u);  // one echo at once
  EXPECT_TRUE(r.link->echo_enabled());
  EXPECT_FALSE(r.link->wait_enabled()) << "no page is awaited";
  EXPECT_EQ(r.link->net_state(), NetState::kUnknown);

  r.echoes[0](true);
  EXPECT_EQ(r.link->net_state(), NetState::kReachable);
  EXPECT_EQ(AppRunState().Net.load(), NetState::kReachable);
  r.echo().Fire();
  ASSERT_EQ(r.echoes.size(), 2u);
  // The state is reachable again, so no observer is told.
  r.echoes[1](true);  // no change: nobody hears it
  r.echo().Fire();
  r.echoes[2](false);
  EXPECT_EQ(r.link->net_state(), NetState::kUnreachable);
  // Unknown was already the state before the first echo: only the two changes are heard.
  EXPECT_EQ(r.heard, (std::vector<NetState>{NetState::kReachable, NetState::kUnreachable}));
}

TEST(ServiceLinkTest, StartupRequestsWaitForTheEchoAndThePumpThenRunInOrder) {
  Rig r;
  r.link->Start();
  // The address expected below shows the name trimmed, with its inner space as '+'. The & and # in
  // the password are percent-encoded.
  r.link->QueueStartupRequests(true, "  zhang san ", "p&w#d 1");
  // Remembering the login queues it after the information request.
  EXPECT_EQ(r.link->channel().queue().size(), 2u);
  EXPECT_FALSE(r.link->pump_enabled()) << "the pump waits for the window";
  // The pump only runs once the main window has been shown, and even then it needs a reachable
  // service.
  r.link->OnMainWindowShown();
  // NetState unknown, then unreachable: held back, and the pump's timer sleeps meanwhile.
  EXPECT_FALSE(r.link->pump_enabled());
  // A pump tick made by hand while the state is unknown starts nothing.
  r.link->PumpTick();
  EXPECT_TRUE(r.queue().navigations.empty());
  r.echoes[0](false);
  EXPECT_FALSE(r.link->pump_enabled());
  r.link->PumpTick();
  EXPECT_TRUE(r.queue().navigations.empty());

  std::vector<int> ran;
  r.link->channel().SetHandler(9, [&](ReplyContext& reply) {
    ran.push_back(9);
    EXPECT_EQ(reply.Xml(), "<PlayerInfo/>");
  });
  r.link->channel().SetHandler(1, [&](ReplyContext&) { ran.push_back(1); });
  r.queue().pages[kPlayerInfo].xml = "<PlayerInfo/>";
  const std::string login =
      "http://svc:8580/servlet/UserLoginPlayer?email=zhang+san&password=p%26w%23d+1";
  r.queue().pages[login] = {"0", "", false};  // arrives later

  r.echo().Fire();
  r.echoes[1](true);
  EXPECT_TRUE(r.link->pump_enabled()) << "the service is reachable: the pump wakes";
  EXPECT_FALSE(r.link->wait_enabled());
  // Only the first entry is navigated, and the channel marks tag 9 as the request in flight.
  r.pump().Fire();
  EXPECT_EQ(r.queue().navigations, std::vector<std::string>{kPlayerInfo});
  EXPECT_EQ(r.link->channel().active_tag(), 9);
  EXPECT_TRUE(r.link->wait_enabled()) << "a page is awaited";
  EXPECT_TRUE(r.link->pump_enabled()) << "the login still waits";
  r.pump().Fire();  // one request in flight at a time
  EXPECT_EQ(r.queue().navigations.size(), 1u);
  // The loaded notice delivers the reply at once, without waiting for the wait timer.
  r.loaded.at(ServiceLink::kQueueBrowserName)();  // the browser's loaded notice
  EXPECT_EQ(ran, std::vector<int>{9});
  EXPECT_TRUE(r.link->channel().idle());
  EXPECT_FALSE(r.link->wait_enabled());

  // The login is the last entry, so the pump goes back to sleep after starting it.
  r.pump().Fire();
  EXPECT_EQ(r.queue().navigations.back(), login);
  EXPECT_FALSE(r.link->pump_enabled()) << "nothing left to start";
  EXPECT_TRUE(r.link->wait_enabled());
  r.wait().Fire();  // still loading, time-out not reached
  EXPECT_EQ(ran, std::vector<int>{9});
  // Once the page has finished loading, the next wait tick hands it to tag 1's handler.
  r.queue().FinishLoading();
  r.wait().Fire();
  EXPECT_EQ(ran, (std::vector<int>{9, 1}));
  EXPECT_TRUE(r.link->channel().idle());
  EXPECT_FALSE(r.link->wait_enabled());
}

TEST(ServiceLinkTest, ThePumpRunsOnlyWhileEntriesWaitForAReachableService) {
  Rig r;
  r.Reachable();
  r.link->OnMainWindowShown();
  EXPECT_FALSE(r.link->pump_enabled()) << "an empty queue";
  r.link->channel().SetHandler(9, [](ReplyContext&) {});
  r.queue().pages["http://svc:8580/a"] = {"A", "", true};
  auto& queue = r.link->channel().queue();
  // Queuing an entry while the service is reachable and the window is shown wakes the pump.
  queue.Enqueue("http://svc:8580/a", 9);
  EXPECT_TRUE(r.link->pump_enabled()) << "an entry wakes it";
  r.pump().Fire();
  EXPECT_EQ(r.queue().navigations, std::vector<std::string>{"http://svc:8580/a"});
  EXPECT_FALSE(r.link->pump_enabled()) << "the tick found the queue empty";

  // An entry queued while the service is unreachable waits, with the pump asleep, until the
  // echo finds it reachable again.
  r.wait().Fire();
  // The wait tick delivers page A, so the channel is free before the next entry.
  ASSERT_TRUE(r.link->channel().idle());
  r.echo().Fire();
  r.echoes.back()(false);
  // The entry is given in its stored form: address, separator and tag.
  queue.EnqueueEntry("http://svc:8580/b!@#$ 9");
  EXPECT_FALSE(r.link->pump_enabled());
  r.echo().Fire();
  r.echoes.back()(true);
  EXPECT_TRUE(r.link->pump_enabled());
  r.pump().Fire();
  // Only the address part of the stored entry is navigated.
  EXPECT_EQ(r.queue().navigations.back(), "http://svc:8580/b");
  EXPECT_FALSE(r.link->pump_enabled());
}

TEST(ServiceLinkTest, AnEntryQueuedOnAnotherThreadWakesThePumpOnTheMainThread) {
  // The test runs once with a main-thread queue and once without one.
  for (const bool with_queue : {true, false}) {
    test::ManualMainThread posted;
    Rig r(with_queue ? &posted : nullptr);
    r.Reachable();
    r.link->OnMainWindowShown();
    std::thread([&] { r.link->channel().queue().Enqueue("http://svc:8580/a", 9); }).join();
    if (!with_queue) {
      // Without a main-thread queue every request is taken to come on the main thread.
      EXPECT_TRUE(r.link->pump_enabled());
      continue;
    }
    EXPECT_FALSE(r.link->pump_enabled()) << "the timer is only touched on the main thread";
    ASSERT_EQ(posted.pending(), 1u);
    posted.RunOne();
    EXPECT_TRUE(r.link->pump_enabled());
    // A wake-up posted for a link that has gone does nothing.
    std::thread([&] { r.link->channel().queue().Enqueue("http://svc:8580/b", 9); }).join();
    // The link is destroyed while its wake-up task is still queued. Running that task afterwards
    // must do nothing.
    r.link.reset();
    ASSERT_EQ(posted.pending(), 1u);
    posted.RunOne();
  }
}

TEST(ServiceLinkTest, RememberedLoginOnlyWhenRememberedAndNoneInProgress) {
  struct Case {
    bool remember, in_progress;
    std::size_t entries;
  };
  // The cases are: not remembered gives the information request alone; remembered but with a login
  // already in progress also gives it alone; remembered and idle adds the login.
  for (const Case c : {Case{false, false, 1}, Case{true, true, 1}, Case{true, false, 2}}) {
    Rig r;
    r.link->QueueStartupRequests(c.remember, "demo", "miravon", c.in_progress);
    auto& queue = r.link->channel().queue();
    EXPECT_EQ(queue.size(), c.entries);
    // Entries are stored as the address, the separator and the tag.
    EXPECT_EQ(queue.TakeFirst(), kPlayerInfo + "!@#$ 9");
    if (c.entries == 2) {
      EXPECT_EQ(queue.TakeFirst(),
                "http://svc:8580/servlet/UserLoginPlayer?email=demo&password=miravon!@#$ 1");
    }
  }
}

TEST(ServiceLinkTest, APageThatNeverArrivesLeavesTheChannelIdleAfterWebTimeout) {
  Rig r;
  r.Reachable();
  r.link->OnMainWindowShown();
  std::vector<std::string> replies;
  r.link->channel().SetHandler(9, [&](ReplyContext& reply) { replies.push_back(reply.Text()); });
  r.link->QueueStartupRequests(false, "", "");
  // This page never finishes loading, so only the time-out can end the request.
  r.queue().pages[kPlayerInfo] = {"never shown", "", false};
  r.pump().Fire();
  // At exactly 3000 ms the page is still awaited. One millisecond more ends the wait, and the
  // handler runs once, leaving the channel idle.
  r.clock.Advance(3000);
  r.wait().Fire();
  EXPECT_TRUE(replies.empty());
  EXPECT_FALSE(r.link->channel().idle());
  r.clock.Advance(1);
  r.wait().Fire();
  ASSERT_EQ(replies.size(), 1u);
  EXPECT_TRUE(r.link->channel().idle());
}

TEST(ServiceLinkTest, InstallReportTimerRunsOnceAndOnlyWhenConnectedAndReachable) {
  struct Case {
    const char* name;
    bool connected, reachable, sent;
  };
  const Case cases[] = {
      {"connected and reachable", true, true, true},
      {"not connected", false, true, false},
      {"service unreachable", true, false, false},
  };
  for (const Case& c : cases) {
    Rig r;
    // The install id the report addresses are built from.
    test::WriteFile(r.dir / "UIID.UID", "MV00000001\r\n");
    r.connected = c.connected;
    r.link->Start();
    r.echoes[0](c.reachable);
    // The install report timer waits for the main window to be shown.
    EXPECT_FALSE(r.link->install_timer_enabled()) << c.name;
    r.link->OnMainWindowShown();
    EXPECT_TRUE(r.link->install_timer_enabled()) << c.name;
    // The timer fires once and turns itself off, whether or not a report was sent.
    r.timer6().Fire();
    EXPECT_FALSE(r.link->install_timer_enabled()) << c.name;
    // The report goes through its own browser, not the queue's.
    const std::vector<std::string> sent = {InstallReportUrl(kHost, "MV00000001", kSalt)};
    EXPECT_EQ(r.report().navigations, c.sent ? sent : std::vector<std::string>{}) << c.name;
    // The queue's browser is not touched by the report.
    EXPECT_TRUE(r.queue().navigations.empty()) << c.name;
  }
}

TEST(ServiceLinkTest, RunTimeReportAtCloseOnlyWhenReachable) {
  for (const bool reachable : {true, false}) {
    Rig r;
    test::WriteFile(r.dir / "UIID.UID", "MV00000001\r\n");
    r.link->Start();
    r.echoes[0](reachable);
    r.link->OnMainWindowShown();
    // The tick count wrapped during the run: 4294966796 to 3000 is 3500 ms.
    r.tick = 3000;
    EXPECT_EQ(r.link->OnMainWindowClose(4294966796u), reachable);
    // Closing the window also stops the install report timer.
    EXPECT_FALSE(r.link->install_timer_enabled());
    if (reachable) {
      EXPECT_EQ(r.report().navigations,
                std::vector<std::string>{RunTimeReportUrl(kHost, "MV00000001", kSalt, 4)});
    } else {
      EXPECT_TRUE(r.report().navigations.empty());
    }
  }
}

TEST(ServiceLinkTest, ShutdownStopsEverythingAndLateCallbacksDoNothing) {
  Rig r;
  r.Reachable();
  r.link->OnMainWindowShown();
  r.link->QueueStartupRequests(true, "demo", "miravon");
  // Shutdown stops all four timers, empties the queue and stops every browser.
  r.link->Shutdown();
  for (const auto& [interval, timer] : r.timers)
    EXPECT_FALSE(timer->enabled()) << interval;
  EXPECT_EQ(r.link->channel().queue().size(), 0u);
  for (auto& [name, browser] : r.browsers)
    EXPECT_GE(browser.stops, 1) << name;
  // After the shut-down this echo reply is ignored, so the state stays reachable.
  r.echoes[0](false);  // an echo reply after the shut-down
  EXPECT_EQ(r.link->net_state(), NetState::kReachable);
  // A close after the shut-down sends no report and returns false.
  EXPECT_FALSE(r.link->OnMainWindowClose(0));

  // After the link has gone, a late echo reply or loaded notice is ignored.
  r.link->Start();
  auto late_echo = r.echoes.back();
  auto late_loaded = r.loaded.at(ServiceLink::kQueueBrowserName);
  r.link.reset();
  late_echo(true);
  late_loaded();
}

}  // namespace
}  // namespace miravon
