// The service play link: a play command link queues its play list, the HTTP step runs only while
// the service is reachable, the list plays and its lyric follows; and the plain GET it fetches
// with, against a real HTTP server on the loopback.
#include "app/service_play_link.h"

#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <map>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/run_state.h"
#include "core/playback/fake_media.h"
#include "core/playback/player_session.h"
#include "core/ports/task_runner.h"
#include "core/service/reply_parsers.h"
#include "support/local_http_server.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Fixture that joins a real PlayerSession and a ServicePlayLink to manual test doubles. Each test
// drives the pump timer, the global network state and the main-thread queue by hand, and reads
// back what was requested, shown and switched.
class ServicePlayLinkTest : public ::testing::Test {
 protected:
  // session is built in the initializer list from SessionParts(), which points at framework and
  // displays; both are declared before session, so they already exist. The body then points the
  // app paths at the temporary home and sets the network state to kUnknown, so every test starts
  // with the service not known to be reachable.
  ServicePlayLinkTest() : session(SessionParts()) {
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    AppRunState().Net = NetState::kUnknown;
  }
  // link is reset first, so it is destroyed while the global network state and app paths still
  // hold the test's values; both are then put back for the next test.
  ~ServicePlayLinkTest() override {
    link.reset();
    AppRunState().Net = NetState::kUnknown;
    SetAppPaths(AppPaths{});
  }

  // The session's timers are inert ManualTimers, and its lyric display hook only records each path
  // it is asked to show and returns no display.
  PlayerSessionParts SessionParts() {
    PlayerSessionParts p;
    p.framework = &framework;
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::ManualTimer>();
    };
    p.lyric_display = [this](const std::string& path) {
      displays.push_back(path);
      return nullptr;
    };
    return p;
  }

  // The timers hook captures the pump's interval, tick and timer, so tests call pump_tick()
  // themselves instead of waiting. The get hook logs every URL under the mutex, because Asked()
  // reads the log from the test thread while fetches go through runner. It then returns the body
  // stored for the URL, or throws for any URL without one, which is how a failed fetch is made.
  void Make() {
    ServicePlayLinkParts parts;
    parts.session = &session;
    parts.main_thread = &main_thread;
    parts.runner = &runner;
    parts.timers = [this](std::chrono::milliseconds interval, std::function<void()> tick) {
      pump_interval = interval.count();
      pump_tick = std::move(tick);
      auto timer = std::make_unique<test::ManualTimer>();
      pump_timer = timer.get();
      return timer;
    };
    parts.get = [this](const std::string& url) {
      {
        std::lock_guard lock(mutex);
        asked.push_back(url);
      }
      const auto found = bodies.find(url);
      if (found == bodies.end())
        throw std::runtime_error("404");
      return found->second;
    };
    // The host "svc:1" matches the host in every URL the tests store in bodies.
    parts.service_host = [] { return std::string("svc:1"); };
    parts.lyrics_folder = [] { return Paths().LrcDir; };
    link = std::make_unique<ServicePlayLink>(std::move(parts));
    // refresh keeps every on/off request for the refresh timer, in order, so tests can check the
    // whole sequence.
    link->SetRefreshTimer([this](bool on) { refresh.push_back(on); });
  }

  // Returns a copy taken under the lock, so the test compares a stable snapshot even if a worker
  // is still adding URLs.
  std::vector<std::string> Asked() {
    std::lock_guard lock(mutex);
    return asked;
  }

  test::TempDir home;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  test::ManualMainThread main_thread;
  TaskRunner runner;  // the play lists' and lyrics' fetches
  std::vector<std::string> displays;
  PlayerSession session;
  std::map<std::string, std::string> bodies;
  std::mutex mutex;
  std::vector<std::string> asked;
  std::vector<bool> refresh;
  long pump_interval = 0;
  std::function<void()> pump_tick;
  test::ManualTimer* pump_timer = nullptr;
  std::unique_ptr<ServicePlayLink> link;
};

TEST_F(ServicePlayLinkTest, APlayCommandPlaysItsListWhenTheServiceIsReachable) {
  bodies["http://svc:1/servlet/AlbumPlayer?aid=7"] =
      "<Root><song><length>0:24</length><lrctype>lrc</lrctype><Lrc>Lrc?t=txt&amp;s=3</Lrc>"
      "<songtitle>听雨</songtitle><songUrl>http://svc:1/media/song/3.mp3</songUrl></song></Root>";
  bodies["http://svc:1/servlet/Lrc?t=txt&s=3"] = "[00:01.00]屋檐下滴答的雨";
  Make();
  // The pump's 200 ms period is fixed when the link is built, and its timer starts disabled.
  EXPECT_EQ(pump_interval, 200);
  EXPECT_FALSE(pump_timer->enabled());
  link->OnMainWindowShown();
  // An empty queue keeps the pump off even after the window shows.
  EXPECT_FALSE(pump_timer->enabled()) << "no URL waits";

  // Only the play forms are run here.
  EXPECT_FALSE(link->RunPlayCommand("peloplayer///download/song/3/"));
  // Neither the download form nor a plain media URL is accepted: both return false and leave the
  // refresh timer and the pump untouched.
  EXPECT_FALSE(link->RunPlayCommand("http://svc:1/a.mp3"));
  EXPECT_TRUE(refresh.empty());
  EXPECT_FALSE(pump_timer->enabled());
  // The album play form is accepted. It turns the refresh timer off once and starts the pump for
  // the queued URL.
  EXPECT_TRUE(link->RunPlayCommand("peloplayer///play/album/7"));
  EXPECT_EQ(refresh, (std::vector<bool>{false}));
  EXPECT_TRUE(pump_timer->enabled());

  // Held back while the service is not known to be reachable; the URL keeps the pump going.
  for (const NetState state : {NetState::kUnknown, NetState::kUnreachable}) {
    // With the network kUnknown and then kUnreachable, each tick leaves the URL queued: the link
    // is not busy and the pump stays enabled.
    AppRunState().Net = state;
    pump_tick();
    EXPECT_FALSE(link->busy());
    EXPECT_TRUE(pump_timer->enabled());
  }
  AppRunState().Net = NetState::kReachable;
  // Once the network is reachable, one tick hands the URL over and the pump stops, because the
  // queue is now empty.
  pump_tick();
  EXPECT_FALSE(pump_timer->enabled()) << "handed to the worker: nothing left to pump";
  // RunUntil runs the posted main-thread work until playback reaches kPlaying; the ASSERT stops
  // the test if that never happens.
  ASSERT_TRUE(main_thread.RunUntil([&] { return session.state() == PlayState::kPlaying; }));
  EXPECT_EQ(session.current_path(), "http://svc:1/media/song/3.mp3");
  EXPECT_EQ(session.title(), "听雨");
  // The first false comes from the command. The run adds one more false and then a true, so the
  // refresh timer ends switched on.
  EXPECT_EQ(refresh, (std::vector<bool>{false, false, true}));

  // The lyric is saved in the lyrics folder and named after the song title with an ".lrc" suffix.
  const std::string lyric = Paths().LrcDir + "听雨.lrc";
  ASSERT_TRUE(main_thread.RunUntil([&] { return session.lyric_path() == lyric; }));
  EXPECT_TRUE(FileExists(lyric));
  // Exactly one display request, for the saved file, so the lyric was shown only once.
  EXPECT_EQ(displays, (std::vector<std::string>{lyric}));
  // Exactly two requests, in this order: the play list, then its lyric.
  EXPECT_EQ(Asked(), (std::vector<std::string>{"http://svc:1/servlet/AlbumPlayer?aid=7",
                                               "http://svc:1/servlet/Lrc?t=txt&s=3"}));
}

TEST_F(ServicePlayLinkTest, AURLQueuedBeforeTheWindowShowsStartsThePumpWhenItShows) {
  Make();
  // A URL queued before the window shows does not start the pump; OnMainWindowShown starts it.
  link->EnqueuePlayUrl("http://svc:1/servlet/AlbumPlayer?aid=7");
  EXPECT_FALSE(pump_timer->enabled());
  link->OnMainWindowShown();
  EXPECT_TRUE(pump_timer->enabled());
  link->EnqueuePlayUrl("http://svc:1/servlet/AlbumPlayer?aid=8");
  AppRunState().Net = NetState::kReachable;
  pump_tick();  // the first goes to the worker, the second waits for it
  // The second URL still waits, so the pump stays on.
  EXPECT_TRUE(pump_timer->enabled());
  // The tick inside the predicate keeps offering the second URL until it is taken; only then does
  // the pump turn itself off.
  ASSERT_TRUE(main_thread.RunUntil([&] {
    pump_tick();
    return !pump_timer->enabled();
  }));
  // Both album URLs are requested. Neither has a body, so both fetches fail, and this test checks
  // only that they were asked for.
  EXPECT_TRUE(main_thread.RunUntil([&] { return Asked().size() == 2u; }));
}

TEST_F(ServicePlayLinkTest, AFailedFetchTellsTheAlbumHasNothingToPlay) {
  Make();
  AppRunState().Net = NetState::kReachable;
  // No body is stored for this URL, so the get hook throws.
  link->EnqueuePlayUrl("http://svc:1/servlet/UserSongPlayer?usid=404&type=1");
  pump_tick();
  // The failure reaches the user as a prompt, posted to the main thread and recorded by the
  // fixture's scripted prompter.
  ASSERT_TRUE(main_thread.RunUntil([&] { return !prompter.asked().empty(); }));
  EXPECT_EQ(prompter.asked().front().text, "该专辑中目前没有歌曲可以播放！");
  // The failed list never starts playback.
  EXPECT_EQ(session.state(), PlayState::kStopped);
}

// A local server with a reply, an error status, a redirect to the reply and a reply too large,
// started at once (the test fails when it cannot start); stopped at the end.
class LoopbackServer : public test::LocalHttpServer {
 public:
  // Four routes: a small XML reply, a 404, a redirect to that reply and a reply one byte too
  // large.
  LoopbackServer() {
    server().Get("/ok", [](const httplib::Request&, httplib::Response& res) {
      res.set_content("<Root/>", "text/xml");
    });
    server().Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("no", "text/plain");
    });
    server().Get("/moved",
                 [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/ok"); });
    server().Get("/huge", [](const httplib::Request&, httplib::Response& res) {
      // One byte over kMaxReplyBytes, so PlainHttpGet must refuse it.
      res.set_content(std::string(kMaxReplyBytes + 1, 'x'), "text/plain");
    });
    // ADD_FAILURE is not fatal: the test still runs and fails at its first request.
    if (!Start())
      ADD_FAILURE() << "the local server did not start";
  }
};

// PlainHttpGet returns the body and follows the redirect. It throws std::runtime_error for a 404,
// for an over-limit body, for a non-HTTP scheme and for a refused connection.
TEST(PlainHttpGetTest, BodiesAndFailures) {
  LoopbackServer server;
  EXPECT_EQ(PlainHttpGet(server.Url("/ok")), "<Root/>");
  EXPECT_EQ(PlainHttpGet(server.Url("/moved")), "<Root/>");
  for (const char* path : {"/missing", "/huge"})
    EXPECT_THROW(PlainHttpGet(server.Url(path)), std::runtime_error) << path;
  EXPECT_THROW(PlainHttpGet("ftp://127.0.0.1/x"), std::runtime_error);
  // A port nobody listens on: the server's own port once it has gone.
  std::string closed;
  {
    // The server stops when this scope ends, so its URL afterwards points at a port with no
    // listener.
    LoopbackServer gone;
    closed = gone.Url("/ok");
  }
  EXPECT_THROW(PlainHttpGet(closed), std::runtime_error);
}

// AbortPlainHttpGets makes every later call throw, even against a server that still answers.
TEST(PlainHttpGetTest, AfterTheAbortEveryGetFails) {
  LoopbackServer server;
  EXPECT_EQ(PlainHttpGet(server.Url("/ok")), "<Root/>");
  AbortPlainHttpGets();
  EXPECT_THROW(PlainHttpGet(server.Url("/ok")), std::runtime_error);
}

}  // namespace
}  // namespace miravon
