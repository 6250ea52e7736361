// Lyrics of service songs: fetched by address off the main thread when the song starts, saved
// in the lyrics folder as UTF-16 LRC named after the title, and shown only while the same song
// is loaded with that lyric address.
#include "core/service/service_lyrics.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/playback/fake_media.h"
#include "core/playback/player_session.h"
#include "core/ports/task_runner.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Two timed lines with non-ASCII text, so the UTF-16 conversion of the saved file is exercised.
constexpr char kLyric[] = "[00:01.00]你好\n[00:02.00]世界";

// The display ignores position and clearing; the test only records which paths were opened through
// lyric_display.
struct NullLyrics final : LyricDisplay {
  void SetPosition(std::int64_t) override {}
  void Clear() override {}
};

// Keeps every visibility change of the add-lyrics label, in order.
struct LabelRecorder final : PlayerObserver {
  std::vector<bool> add_lyrics;
  void OnAddLyricsLabel(bool visible) override { add_lyrics.push_back(visible); }
};

// A GET the test holds at its start until it opens the gate, so the song can change while the
// lyric is on its way.
class Gate {
 public:
  // Counts the caller as held and wakes WaitUntilHeld before blocking until Open.
  void Wait() {
    std::unique_lock lock(mutex_);
    ++waiting_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return open_; });
  }
  // Returns once at least one GET is blocked in Wait.
  void WaitUntilHeld() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_ > 0; });
  }
  // open_ stays true, so later Wait calls on this gate return at once.
  void Open() {
    std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int waiting_ = 0;
  bool open_ = false;
};

class ServiceLyricsTest : public ::testing::Test {
 public:  // the cases of a table reach the fixture through a reference
  // The session is built from Parts before the body runs, and the app paths point at the temporary
  // home for the lyrics folder.
  ServiceLyricsTest() : session(Parts()) {
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    session.AddObserver(&labels);
  }
  ~ServiceLyricsTest() override {
    // The fetcher goes first, before the observer is removed and the paths are reset.
    lyrics.reset();
    session.RemoveObserver(&labels);
    SetAppPaths(AppPaths{});
  }

  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    // Manual timers never fire by themselves, so the session's timed work stays still.
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::ManualTimer>();
    };
    p.main_thread = &session_main;
    p.lyric_display = [this](const std::string& path) {
      displays.push_back(path);
      return std::make_unique<NullLyrics>();
    };
    p.flash_bridge = [] { return nullptr; };
    p.has_flash_player = [](int) { return false; };
    return p;
  }

  void Start(HttpGetBytes get) {
    // The GET runs on runner and its results are posted to main_thread. The folder is read through
    // Paths() when the callback is called.
    lyrics = std::make_unique<ServiceLyrics>(session, std::move(get), main_thread, runner,
                                             [] { return Paths().LrcDir; });
  }

  TSongRecord* AddSong(const std::string& title, const std::string& url, const std::string& lyric) {
    return session.NowPlaying().Add(0, title, title, url, "", "", "", "", lyric, 60, 0);
  }

  // Runs the main thread's work until the fetcher is idle and nothing is left to deliver.
  // (A failed fetch posts nothing, so this looks again rather than waiting for a post.)
  void Settle() {
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    // Stops only when no fetch is running and no posted result is left; the 30-second ceiling ends
    // a loop that never settles.
    while (lyrics->busy() || main_thread.pending() > 0) {
      main_thread.RunPending();
      ASSERT_LT(std::chrono::steady_clock::now(), end) << "the fetcher did not settle";
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  test::TempDir home;
  test::FakeFramework framework;
  test::ManualMainThread main_thread;
  TaskRunner runner;                    // the fetches run here
  test::ManualMainThread session_main;  // the player's own messages
  std::vector<std::string> displays;
  LabelRecorder labels;
  PlayerSession session;
  std::unique_ptr<ServiceLyrics> lyrics;
};

TEST(LyricAddressTest, OnlyWebAddressesAreFetched) {
  // Leading blanks are skipped and the scheme is matched without case. Only http and https at the
  // very start count.
  EXPECT_TRUE(IsLyricAddress("http://h/servlet/Lrc?t=txt&s=1"));
  EXPECT_TRUE(IsLyricAddress(" HTTP://h/a"));
  EXPECT_TRUE(IsLyricAddress("https://h/a"));
  EXPECT_FALSE(IsLyricAddress(""));
  EXPECT_FALSE(IsLyricAddress("/home/u/LRC/a.lrc"));
  EXPECT_FALSE(IsLyricAddress("ftp://h/a"));
  EXPECT_FALSE(IsLyricAddress("/x/http://h/a"));
}

TEST_F(ServiceLyricsTest, TheLyricIsFetchedSavedAndShownForThePlayingSong) {
  std::vector<std::string> asked;
  std::mutex asked_mutex;
  const auto main_id = std::this_thread::get_id();
  // off_main turns false if any GET runs on the test's own thread.
  std::atomic<bool> off_main{true};
  Start([&](const std::string& url) {
    if (std::this_thread::get_id() == main_id)
      off_main = false;
    std::lock_guard lock(asked_mutex);
    asked.push_back(url);
    return std::string(kLyric);
  });
  session.PlayEntry(AddSong("月亮/代表?我的心", "http://s/a.mp3", "http://s/servlet/Lrc?s=1"));
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  // Nothing is shown until the fetched lyric arrives.
  EXPECT_TRUE(displays.empty());
  Settle();

  EXPECT_TRUE(off_main);
  EXPECT_EQ(asked, (std::vector<std::string>{"http://s/servlet/Lrc?s=1"}));
  // The title's '/' becomes '-' and its '?' becomes a blank in the file name.
  const std::string saved = Paths().LrcDir + "月亮-代表 我的心.lrc";
  ASSERT_TRUE(FileExists(saved));
  EXPECT_EQ(test::ReadFile(saved), LyricFileUtf16(kLyric));
  EXPECT_EQ(test::ReadFile(saved).substr(0, 2), "\xFF\xFE");
  // Shown at once, in the lyric displays, and the "添加歌词" label goes.
  EXPECT_EQ(session.lyric_path(), saved);
  EXPECT_EQ(displays, (std::vector<std::string>{saved}));
  ASSERT_FALSE(labels.add_lyrics.empty());
  EXPECT_FALSE(labels.add_lyrics.back());
  // The song's own reference stays the address: the next play fetches again.
  EXPECT_EQ(session.NowPlaying().At(0)->LrcFile.str(), "http://s/servlet/Lrc?s=1");
}

TEST_F(ServiceLyricsTest, ALyricThatArrivesLateIsShownOnlyWhileItsSongIsLoaded) {
  // Each case changes the session while the first GET is held. The lyric is shown only if the same
  // song is still loaded with that lyric address; the file is saved in every case.
  struct Case {
    const char* what;
    std::function<void(ServiceLyricsTest&)> meanwhile;
    bool shown;
  };
  const std::vector<Case> cases = {
      {"nothing changed", [](ServiceLyricsTest&) {}, true},
      {"stopped", [](ServiceLyricsTest& t) { t.session.Stop(); }, false},
      {"paused", [](ServiceLyricsTest& t) { t.session.Pause(); }, true},
      {"a local song plays",
       [](ServiceLyricsTest& t) {
         const std::string local = t.home / "local.mp3";
         test::WriteFile(local, test::Mp3Bytes(40, false));
         t.session.PlayFile(local, "local", "");
       },
       false},
      {"the same song started again (its own fetch fails)",
       [](ServiceLyricsTest& t) { t.session.PlayEntry(t.session.NowPlaying().At(0)); }, true},
      {"the user gave the song a lyric file",
       [](ServiceLyricsTest& t) {
         const std::string own = t.home / "own.lrc";
         test::WriteFile(own, "[00:01.00]own");
         t.session.AttachLyrics(own);
       },
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.Stop();
    session.ClearNowPlaying();
    displays.clear();
    Gate gate;
    std::atomic<int> gets{0};
    // Only the first fetch brings the lyric; any later one fails.
    Start([&](const std::string&) -> std::string {
      if (gets++ > 0)
        throw std::runtime_error("503");
      gate.Wait();
      return kLyric;
    });
    session.PlayEntry(AddSong("A", "http://s/a.mp3", "http://s/lrc/a"));
    // The change must come while the GET is held, or the lyric could land first.
    gate.WaitUntilHeld();
    c.meanwhile(*this);
    gate.Open();
    Settle();
    const std::string saved = Paths().LrcDir + "A.lrc";
    EXPECT_TRUE(FileExists(saved));
    const bool shown = std::find(displays.begin(), displays.end(), saved) != displays.end();
    EXPECT_EQ(shown, c.shown);
    EXPECT_EQ(session.lyric_path() == saved, c.shown);
    // The fetcher is destroyed before this case's gate and counter leave scope, since its GET
    // refers to both.
    lyrics.reset();
  }
}

// A's GET is held while B and C start. After it, only the latest song's lyric is fetched, so B's
// is skipped, and A's late result is not shown because C is loaded.
TEST_F(ServiceLyricsTest, ANewerSongsLyricIsTheOneShown) {
  Gate gate;
  std::vector<std::string> asked;
  std::mutex asked_mutex;
  Start([&](const std::string& url) {
    {
      std::lock_guard lock(asked_mutex);
      asked.push_back(url);
    }
    if (url == "http://s/lrc/a")
      gate.Wait();
    return "[00:01.00]" + url;
  });
  session.PlayEntry(AddSong("A", "http://s/a.mp3", "http://s/lrc/a"));
  gate.WaitUntilHeld();
  // Two more songs start while A's lyric is on its way: only the last one's is fetched next.
  session.PlayEntry(AddSong("B", "http://s/b.mp3", "http://s/lrc/b"));
  session.PlayEntry(AddSong("C", "http://s/c.mp3", "http://s/lrc/c"));
  gate.Open();
  Settle();
  EXPECT_EQ(asked, (std::vector<std::string>{"http://s/lrc/a", "http://s/lrc/c"}));
  EXPECT_EQ(session.current_path(), "http://s/c.mp3");
  EXPECT_EQ(session.lyric_path(), Paths().LrcDir + "C.lrc");
  EXPECT_EQ(displays, (std::vector<std::string>{Paths().LrcDir + "C.lrc"}));
}

// An error, an empty body or text that is not UTF-8 all leave the song playing with its address as
// lyric path. Nothing is saved or shown.
TEST_F(ServiceLyricsTest, FailuresLeaveTheSongPlayingWithoutLyrics) {
  struct Case {
    const char* what;
    HttpGetBytes get;
  };
  const std::vector<Case> cases = {
      {"an HTTP error", [](const std::string&) -> std::string { throw std::runtime_error("404"); }},
      {"an empty body", [](const std::string&) { return std::string(); }},
      {"a body that is not UTF-8",
       [](const std::string&) { return std::string("\xff\xfe\x00", 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    session.ClearNowPlaying();
    displays.clear();
    Start(c.get);
    session.PlayEntry(AddSong("F", "http://s/f.mp3", "http://s/lrc/f"));
    Settle();
    EXPECT_EQ(session.state(), PlayState::kPlaying);
    EXPECT_EQ(session.lyric_path(), "http://s/lrc/f");
    EXPECT_TRUE(displays.empty());
    EXPECT_FALSE(FileExists(Paths().LrcDir + "F.lrc"));
    lyrics.reset();
  }
}

// A lyric path that is not a web address is shown directly without a fetch, and an empty one gives
// nothing.
TEST_F(ServiceLyricsTest, SongsWithoutALyricAddressFetchNothing) {
  std::atomic<int> gets{0};
  Start([&](const std::string&) {
    ++gets;
    return std::string(kLyric);
  });
  const std::string local = home / "song.mp3";
  const std::string own = home / "song.lrc";
  test::WriteFile(local, test::Mp3Bytes(40, false));
  test::WriteFile(own, "[00:01.00]own");
  session.PlayEntry(AddSong("local", local, own));
  session.PlayEntry(AddSong("stream without lyric", "http://s/n.mp3", ""));
  Settle();
  EXPECT_EQ(gets.load(), 0);
  EXPECT_EQ(displays, (std::vector<std::string>{own}));
}

// A result posted before the fetcher is destroyed does nothing when the main thread runs it later.
TEST_F(ServiceLyricsTest, AResultQueuedWhenTheFetcherGoesIsDropped) {
  Start([](const std::string&) { return std::string(kLyric); });
  session.PlayEntry(AddSong("G", "http://s/g.mp3", "http://s/lrc/g"));
  // Wait until the worker has posted its result, without running it.
  const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  // Yields until the worker's post appears, or until the ceiling passes.
  while (main_thread.pending() == 0 && std::chrono::steady_clock::now() < end)
    std::this_thread::yield();
  ASSERT_EQ(main_thread.pending(), 1u);
  lyrics.reset();
  main_thread.RunPending();
  EXPECT_EQ(session.lyric_path(), "http://s/lrc/g");
  EXPECT_TRUE(displays.empty());
}

}  // namespace
}  // namespace miravon
