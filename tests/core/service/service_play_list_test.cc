// The play-list handler: a service play list becomes stream entries of the now-playing queue
// (titles, artists, lyric addresses, History rows) and its first song plays; failures give the
// handler's messages or a log record, and the account refresh is off while it runs.
#include "core/service/service_play_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/library/play_queue.h"
#include "core/playback/fake_media.h"
#include "core/playback/player_session.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

constexpr char kHost[] = "svc.test:8580";

// Builds one song element with every child the handler reads. Singer and disc are fixed text, so
// they are checked only once. An empty length makes a song the handler leaves out, and an lrctype
// of "none" drops its lyric.
std::string Song(const std::string& length, const std::string& title, const std::string& url,
                 const std::string& lrc = "", const std::string& lrctype = "lrc") {
  // Values go in unescaped, so callers pass text that is already valid XML, as the "&amp;" in the
  // first test shows.
  return "<song><length>" + length + "</length><lrctype>" + lrctype + "</lrctype><Lrc>" + lrc +
         "</Lrc><songtitle>" + title + "</songtitle><songUrl>" + url +
         "</songUrl><singer>歌手</singer><disc>专辑</disc></song>";
}

// Wraps the songs in the Root element. A reply whose top element is not Root plays nothing (see
// RepliesThatPlayNothing).
std::string Root(const std::string& songs) {
  return "<?xml version=\"1.0\" encoding=\"utf-8\"?><Root>" + songs + "</Root>";
}

// Builds a real PlayerSession on a fake media framework, with manual timers and a manual main
// thread. The ServicePlayList's hooks record every call into the fixture's fields.
class ServicePlayListTest : public ::testing::Test {
 protected:
  // Members are built in declaration order, so framework and posted exist before Parts() hands
  // their addresses to session. Session in turn exists before handler is constructed with it.
  ServicePlayListTest()
      : session(Parts()),
        handler(
            session, [] { return std::string(kHost); }, Hooks()) {
    // The app paths point at the temporary folder, which is where Log() reads today's log. The
    // destructor resets them to the default paths.
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
  }
  ~ServicePlayListTest() override { SetAppPaths(AppPaths{}); }

  // Timers never fire on their own, and posted work waits in `posted`. The lyric display, flash
  // bridge and flash player are all absent.
  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::ManualTimer>();
    };
    p.main_thread = &posted;
    p.lyric_display = [](const std::string&) { return nullptr; };
    p.flash_bridge = [] { return nullptr; };
    p.has_flash_player = [](int) { return false; };
    return p;
  }

  ServicePlayListHooks Hooks() {
    ServicePlayListHooks h;
    // Records each on/off call in order, so a test can check that the refresh was switched off and
    // then back on exactly once.
    h.set_refresh_timer = [this](bool on) { refresh.push_back(on); };
    // Stands in for History: each stored entry gets the next row id. Because last_row starts at
    // 40, the first entry stored gets 41.
    h.store_history = [this](const std::vector<TSongRecord*>& entries) {
      for (TSongRecord* entry : entries) {
        stored.push_back(entry->FilePath.str());
        entry->Id = ++last_row;
      }
    };
    h.show_now_playing = [this] { ++shown; };
    // Keeps the entry's address, so tests compare it by identity with the queue's entries.
    h.select_row = [this](const TSongRecord* entry) { selected = entry; };
    return h;
  }

  // Paths of the now-playing list, in queue order.
  std::vector<std::string> QueuePaths() {
    std::vector<std::string> paths;
    for (std::size_t i = 0; i < session.NowPlaying().Count(); ++i)
      paths.push_back(session.NowPlaying().At(i)->FilePath.str());
    return paths;
  }
  // Texts of every prompt shown so far, which is where the handler's messages land.
  std::vector<std::string> Messages() {
    std::vector<std::string> texts;
    for (const PromptRequest& request : prompter.asked())
      texts.push_back(request.text);
    return texts;
  }
  // Today's whole log. The tests search it, or slice off what was there before a call.
  std::string Log() { return test::TodaysLogText(home.path()); }

  test::TempDir home;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  test::ManualMainThread posted;
  PlayerSession session;
  std::vector<bool> refresh;
  std::vector<std::string> stored;
  std::int32_t last_row = 40;
  int shown = 0;
  const TSongRecord* selected = nullptr;
  ServicePlayList handler;
};

// The happy path: three of four songs are listed, every field is filled, History rows are assigned
// and the first song plays.
TEST_F(ServicePlayListTest, SongsBecomeStreamEntriesAndTheFirstPlays) {
  // The second song has no length and is left out. The third has lrctype "none" despite having a
  // lyric, and the fourth has no lyric at all.
  handler.Handle(Root(Song("3:45", "月亮代表我的心", "http://s/a.mp3", "Lrc?t=txt&amp;s=1") +
                      Song("", "没有长度", "http://s/skipped.mp3") +
                      Song("0:07", "Second", "http://s/b.mp3", "Lrc?s=2", "none") +
                      Song("12:00", "Third", "http://s/c.mp3")));
  // The left-out song leaves no gap, and the other three keep their order.
  ASSERT_EQ(QueuePaths(),
            (std::vector<std::string>{"http://s/a.mp3", "http://s/b.mp3", "http://s/c.mp3"}));
  const TMusicFileList& queue = session.NowPlaying();
  const TSongRecord& a = *queue.At(0);
  // The title fills both FileName and MusicName.
  EXPECT_EQ(a.FileName.str(), "月亮代表我的心");
  EXPECT_EQ(a.MusicName.str(), "月亮代表我的心");
  EXPECT_EQ(a.Singers.str(), "歌手");
  EXPECT_EQ(a.Disc.str(), "专辑");
  EXPECT_EQ(a.MusicType.str(), "");
  // "3:45" is read as minutes and seconds: 3 × 60 + 45 = 225.
  EXPECT_EQ(a.MusicLength, 225);
  EXPECT_EQ(a.LrcFile.str(), "http://svc.test:8580/servlet/Lrc?t=txt&s=1");
  // "none" means no lyric, whatever "Lrc" holds; an empty "Lrc" gives none either.
  EXPECT_EQ(queue.At(1)->LrcFile.str(), "");
  // "0:07" gives 7 seconds.
  EXPECT_EQ(queue.At(1)->MusicLength, 7);
  EXPECT_EQ(queue.At(2)->LrcFile.str(), "");
  // Every accepted song got its History row, and the entry carries the row's id.
  EXPECT_EQ(stored, QueuePaths());
  // The first stored entry got row 40 + 1.
  EXPECT_EQ(a.Id, 41);

  // The first song plays, with its title and lyric address, from the now-playing list shown.
  EXPECT_EQ(framework.script.rendered, (std::vector<std::string>{"http://s/a.mp3"}));
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(session.title(), "月亮代表我的心");
  EXPECT_EQ(session.lyric_path(), "http://svc.test:8580/servlet/Lrc?t=txt&s=1");
  EXPECT_EQ(session.PlayingRecord(), &a);
  EXPECT_EQ(queue.Current(), &a);
  EXPECT_EQ(selected, &a);
  EXPECT_EQ(shown, 1);
  EXPECT_TRUE(Messages().empty());
  // The refresh was switched off before the work and back on after it.
  EXPECT_EQ(refresh, (std::vector<bool>{false, true}));

  // Next follows the list's order.
  session.PlayNext();
  // The skipped song is not in the queue, so the next song after a is b.
  EXPECT_EQ(session.current_path(), "http://s/b.mp3");
}

// Without History, each entry's id is minus its position in the reply, counting the skipped songs.
// So a at 0 gets 0, b at 1 is skipped, c at 2 gets −2 and d at 3 gets −3.
TEST_F(ServicePlayListTest, SongsWithoutALengthKeepTheirPositionInTheIds) {
  // Entries not stored in History keep -position as their id.
  ServicePlayList without_history(session, [] { return std::string(kHost); }, {});
  without_history.Handle(Root(Song("1:00", "a", "http://s/0") + Song("", "b", "http://s/1") +
                              Song("1:00", "c", "http://s/2") + Song("0:01", "d", "http://s/3")));
  const TMusicFileList& queue = session.NowPlaying();
  ASSERT_EQ(queue.Count(), 3u);
  EXPECT_EQ(queue.At(0)->Id, 0);
  EXPECT_EQ(queue.At(1)->Id, -2);
  EXPECT_EQ(queue.At(2)->Id, -3);
}

TEST_F(ServicePlayListTest, ASongAlreadyListedIsNotAddedTwiceButStillPlays) {
  // An existing entry with id 7 and the same address as the incoming first song.
  session.NowPlaying().Add(7, "old", "old", "http://s/b.mp3", "MP3", "", "", "", "", 0, 0);
  session.NowPlaying().Add(8, "local", "local", home / "x.mp3", "MP3", "", "", "", "", 0, 0);
  // B matches row 0 and is not added again. C goes to the end, after the local file.
  handler.Handle(Root(Song("1:00", "B", "http://s/b.mp3") + Song("1:00", "C", "http://s/c.mp3")));
  EXPECT_EQ(QueuePaths(),
            (std::vector<std::string>{"http://s/b.mp3", home / "x.mp3", "http://s/c.mp3"}));
  // Only the newly added entry is sent to History.
  EXPECT_EQ(stored, (std::vector<std::string>{"http://s/c.mp3"}));
  // The row with the first song's address plays: the entry that was there.
  EXPECT_EQ(session.PlayingRecord(), session.NowPlaying().At(0));
  EXPECT_EQ(session.title(), "old");
}

// Replies that list nothing. Each case starts from a playing local file and records the messages,
// whether playback stopped and whether an error was logged.
TEST_F(ServicePlayListTest, RepliesThatPlayNothing) {
  struct Case {
    const char* what;
    std::string reply;
    std::vector<std::string> messages;
    bool stops;  // the song playing before is stopped
    // Whether the log text added during Handle contains kPlayListErrorPrefix.
    bool logged;
  };
  // The "=" reply, a non-Root reply and a reply that is not XML give no message. An empty reply
  // gives the empty-list message. A Root holding no playable song gives the no-song message and
  // stops the previous song. The parse failures are logged.
  const std::vector<Case> cases = {
      {"the reply \"=\"", "=", {}, false, false},
      {"a failed fetch (empty reply)", "", {kPlayListEmptyMessage}, false, false},
      {"no Root element", "<album><song/></album>", {}, false, false},
      {"Root without children", "<root/>", {kPlayListNoSongMessage}, true, false},
      {"no song with a length",
       Root(Song("", "a", "http://s/a")),
       {kPlayListNoSongMessage},
       true,
       false},
      {"not XML", "<Root><song>", {}, false, true},
      {"a length that is not minutes and seconds",
       Root(Song("3 minutes", "a", "http://s/a")),
       {},
       false,
       true},
      {"an entity-laden document",
       "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b \"&a;&a;&a;&a;&a;\">]><Root>&b;</Root>",
       {},
       false,
       true},
  };
  // A real MP3 file, so there is a song playing whose stop can be observed.
  const std::string local = home / "local.mp3";
  test::WriteFile(local, test::Mp3Bytes(40, false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case starts with an empty queue and the local file playing.
    session.ClearNowPlaying();
    session.PlayFile(local, "local", "");
    ASSERT_EQ(session.state(), PlayState::kPlaying);
    prompter.Clear();
    refresh.clear();
    // Snapshot of the log, so only text that Handle appends is searched.
    const std::string log_before = Log();
    handler.Handle(c.reply);
    EXPECT_EQ(Messages(), c.messages);
    EXPECT_EQ(session.state() == PlayState::kStopped, c.stops);
    // No case leaves any entry in the queue.
    EXPECT_EQ(session.NowPlaying().Count(), 0u);
    // The refresh is toggled off and on even when the reply fails.
    EXPECT_EQ(refresh, (std::vector<bool>{false, true}));
    const std::string logged = Log().substr(log_before.size());
    EXPECT_EQ(logged.find(kPlayListErrorPrefix) != std::string::npos, c.logged) << logged;
  }
}

// The first song has no length. The first song that was listed plays instead, with no message.
TEST_F(ServicePlayListTest, WhenTheFirstSongCannotBeListedTheFirstListedOnePlays) {
  handler.Handle(Root(Song("", "no length", "http://s/first") + Song("0:30", "B", "http://s/b") +
                      Song("0:30", "C", "http://s/c")));
  EXPECT_EQ(session.current_path(), "http://s/b");
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_TRUE(Messages().empty());
}

// Over-long and blank values are left out or dropped, and the count of songs left out is logged.
TEST_F(ServicePlayListTest, HostileSizesAreLeftOutNotCut) {
  const std::string long_url = "http://s/" + std::string(400, 'u');
  const std::string long_lrc = std::string(400, 'l');
  const std::string long_title(3000, 't');
  handler.Handle(Root(Song("1:00", "too long an address", long_url) +
                      Song("1:00", "long lyric", "http://s/ok", long_lrc) +
                      Song("1:00", long_title, "http://s/title") +
                      Song("1:00", "no address", "  ")));
  // The 400-character address and the blank address are left out. The songs with the long lyric
  // and the long title are kept.
  ASSERT_EQ(QueuePaths(), (std::vector<std::string>{"http://s/ok", "http://s/title"}));
  // A lyric address that does not fit is dropped rather than cut into another address.
  EXPECT_EQ(session.NowPlaying().At(0)->LrcFile.str(), "");
  // A long title is cut at its field's width.
  EXPECT_LT(session.NowPlaying().At(1)->MusicName.size(), long_title.size());
  EXPECT_EQ(session.current_path(), "http://s/ok");
  // The two songs left out are the long address and the blank one.
  EXPECT_NE(Log().find("2 songs left out"), std::string::npos);
}

// Only http and https addresses are listed. The other four, including the upper-case "FILE"
// scheme, are left out and counted.
TEST_F(ServicePlayListTest, StreamAddressesThatAreNotHttpAreLeftOutAndLogged) {
  handler.Handle(Root(Song("1:00", "local", "file:///dev/zero") +
                      Song("1:00", "bare path", "/etc/passwd") +
                      Song("1:00", "capital scheme", "FILE:///etc/passwd") +
                      Song("1:00", "other scheme", "smb://h/share/a.mp3") +
                      Song("1:00", "fine", "https://s/fine.mp3")));
  ASSERT_EQ(QueuePaths(), (std::vector<std::string>{"https://s/fine.mp3"}));
  EXPECT_EQ(session.current_path(), "https://s/fine.mp3");
  EXPECT_NE(Log().find("4 songs left out"), std::string::npos) << Log();
}

// Builds kMaxPlayListSongs + 3 minimal songs, each with only a length and an address.
TEST_F(ServicePlayListTest, AVeryLongListIsTakenUpToItsLimit) {
  std::string songs;
  for (std::size_t i = 0; i < kMaxPlayListSongs + 3; ++i)
    songs += "<s><length>0:01</length><songUrl>http://s/" + std::to_string(i) + "</songUrl></s>";
  handler.Handle(Root(songs));
  EXPECT_EQ(session.NowPlaying().Count(), kMaxPlayListSongs);
  EXPECT_EQ(stored.size(), kMaxPlayListSongs);
  EXPECT_EQ(session.current_path(), "http://s/0");
  // The three songs past the limit are counted in the log.
  EXPECT_NE(Log().find("3 songs left out"), std::string::npos);
}

// Video mode is switched off, and the stream replaces the local file that was playing.
TEST_F(ServicePlayListTest, TheHandlerLeavesVideoModeAndReplacesWhatPlayed) {
  session.set_video_mode(true);
  const std::string local = home / "local.mp3";
  test::WriteFile(local, test::Mp3Bytes(40, false));
  session.PlayFile(local, "local", "");
  handler.Handle(Root(Song("1:00", "流", "http://s/stream")));
  EXPECT_FALSE(session.video_mode());
  EXPECT_EQ(session.current_path(), "http://s/stream");
  EXPECT_EQ(session.title(), "流");
  EXPECT_EQ(framework.script.rendered.back(), "http://s/stream");
}

}  // namespace
}  // namespace miravon
