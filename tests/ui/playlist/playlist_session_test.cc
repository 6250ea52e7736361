// The playlist window over the player session, wired as the composition root wires it: rows
// played through the session, the lyric label and box following what the session tells, and the
// now-playing rows deleted without leaving the session a record that is gone.
#include <gtest/gtest.h>

#include <QApplication>
#include <QTest>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/library/database.h"
#include "core/playback/fake_media.h"
#include "core/playback/hand_ticked_session.h"
#include "core/playback/player_session.h"
#include "core/playback/session_playlist_playback.h"
#include "core/ports/event_pump.h"
#include "support/gui_test_support.h"
#include "support/hand_timer.h"
#include "support/test_support.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/music_lst.h"
#include "ui/playlist/playlist_session_link.h"
#include "ui/playlist/song_files.h"
#include "ui/playlist/song_list_view.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

QApplication& SessionApp() {
  return test::TestApplication("playlist_session_test");
}

class PlaylistSessionTest : public ::testing::Test {
 protected:
  PlaylistSessionTest() {
    EXPECT_TRUE(test::DressHomeWithShippedSkins(home, "Skin2.ini"));
    CreateFolderPath(home / "LRC/");
    CreateFolderPath(music);
    InstallEventPump([] { QCoreApplication::processEvents(); });
    dm = std::make_unique<TDm>(home.path());

    // The session's ticks are called by hand.
    session = std::make_unique<PlayerSession>(test::HandTickedSessionParts(framework));
  }
  ~PlaylistSessionTest() override {
    link.reset();
    window.reset();
    session.reset();
    InstallEventPump(nullptr);
    dm.reset();
  }

  // A song file in the music folder with a History row (so it is in "正在播放" at start), and
  // optionally a lyric file of its own.
  std::string Song(const std::string& name, const std::string& title, bool with_lyrics = false) {
    const std::string path = music + name;
    test::WriteFile(path, test::AudioFrames(40));
    std::string lrc;
    if (with_lyrics) {
      lrc = home / ("LRC/" + fs::path(name).stem().string() + ".lrc");
      test::WriteFile(lrc, "[00:00.50]第一句\n[00:01.00]第二句\n");
    }
    dm->AddHistoryEntry(MakeSongRecord(0, name, title, path, "MP3", "歌手", "", "", lrc, 100, 0));
    return path;
  }

  void Open() {
    MusicLstHost host;
    host.playback = std::make_shared<SessionPlaylistPlayback>(*session);
    host.now_playing = &session->NowPlaying();
    host.flash_loaded = [] { return false; };
    host.show_music_tab = [] {};
    host.lyric_bitmap = &lyric_bitmap;
    host.choose_song_files = [] { return std::vector<std::string>{}; };
    host.choose_lyric_file = [] { return std::string(); };
    window = std::make_unique<TFrmMusicLst>(*dm, host, "");
    link = std::make_unique<PlaylistSessionLink>(*window, *session);
    window->resize(880, 440);
    window->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
    window->list_tree()->setCurrentItem(window->now_playing_node());
    window->TVClick();
  }

  TLstView& Rows() { return *window->song_view(); }
  void DoubleClickRow(int row) {
    const QRect cell = Rows().visualRect(Rows().songs().index(row, 1));
    QTest::mouseClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  void SelectRow(int row) {
    Rows().clearSelection();
    Rows().SelectRow(row);
  }

  QApplication& app = SessionApp();  // first: the members below need it
  test::TempDir home;
  std::string music = home / "music/";
  test::ScriptedPrompter prompter{kAnswerYes};
  std::unique_ptr<TDm> dm;
  test::FakeFramework framework;
  std::unique_ptr<PlayerSession> session;
  std::unique_ptr<TFrmMusicLst> window;
  std::unique_ptr<PlaylistSessionLink> link;
  QImage lyric_bitmap;
};

TEST_F(PlaylistSessionTest, DoubleClickingARowPlaysItThroughTheSession) {
  const std::string a = Song("a.mp3", "甲"), b = Song("b.mp3", "乙");
  Open();
  ASSERT_EQ(&window->NowPlaying(), &session->NowPlaying()) << "one queue, the session's";
  ASSERT_EQ(Rows().songs().rowCount(), 2);

  for (const auto& [row, path] : {std::pair{1, b}, std::pair{0, a}}) {
    SCOPED_TRACE(path);
    DoubleClickRow(row);
    EXPECT_EQ(session->state(), PlayState::kPlaying);
    EXPECT_EQ(session->current_path(), path);
    EXPECT_EQ(framework.script.rendered.back(), path);
    TSongRecord* entry = session->NowPlaying().Find(path);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(session->PlayingRecord(), entry);
    EXPECT_EQ(window->PlayingRecord(), entry) << "the window marks what the session plays";
  }
  // Played from elsewhere (the transport bar's next): the window's mark follows.
  session->PlayNext();
  EXPECT_EQ(session->current_path(), b);
  EXPECT_EQ(window->PlayingRecord(), session->NowPlaying().Find(b));
}

TEST_F(PlaylistSessionTest, TheLyricLabelAndBoxFollowTheSession) {
  // WMA: the fake graph gives the clock (an MP3 runs on the player's own).
  Song("plain.wma", "无词");
  Song("sung.wma", "有词", /*with_lyrics=*/true);
  Open();
  framework.script.position = 1'500 * 10'000LL;  // 1.5 s in, in 100 ns units
  struct Case {
    int row;
    bool label;  // "添加歌词": the song has no lyric file
    bool box;
  };
  for (const Case& c : {Case{0, true, false}, Case{1, false, true}, Case{0, true, false}}) {
    SCOPED_TRACE(c.row);
    DoubleClickRow(c.row);
    ASSERT_EQ(session->state(), PlayState::kPlaying);
    session->PositionTick();
    EXPECT_EQ(window->add_lyrics_visible(), c.label);
    EXPECT_EQ(window->lyric_box_visible(), c.box);
  }
  session->Stop();
  EXPECT_FALSE(window->add_lyrics_visible()) << "a stopped player asks for no lyrics";
}

// The playing row can be deleted once its song is stopped (a playing or paused one stays in its
// list); the session must then let go of the entry the window frees.
struct DeleteCase {
  const char* what;
  void (*after_start)(PlayerSession&);
  bool deletable;
  PlayState state_kept;  // when it is not deletable
};

void PrintTo(const DeleteCase& c, std::ostream* os) {
  *os << c.what;
}

class DeletingThePlayingRow : public PlaylistSessionTest,
                              public ::testing::WithParamInterface<DeleteCase> {};

TEST_P(DeletingThePlayingRow, LeavesTheSessionNoRecordThatIsGone) {
  const DeleteCase& c = GetParam();
  const std::string a = Song("a.mp3", "甲"), b = Song("b.mp3", "乙");
  Open();
  DoubleClickRow(0);
  ASSERT_EQ(session->current_path(), a);
  c.after_start(*session);
  ASSERT_NE(session->PlayingRecord(), nullptr) << "the entry is kept as the one played";

  SelectRow(0);
  window->N3Click();
  if (!c.deletable) {
    EXPECT_EQ(session->NowPlaying().Count(), 2u) << "a playing song stays in its list";
    EXPECT_EQ(session->PlayingRecord(), session->NowPlaying().Find(a));
    EXPECT_EQ(session->state(), c.state_kept);
    return;
  }
  ASSERT_EQ(session->NowPlaying().Count(), 1u);
  EXPECT_EQ(session->NowPlaying().Find(a), nullptr);
  EXPECT_EQ(session->PlayingRecord(), nullptr) << "the session holds no freed entry";
  EXPECT_EQ(window->PlayingRecord(), nullptr);
  // The queue goes on from what is left.
  session->Stop();
  session->PlayNext();
  EXPECT_EQ(session->current_path(), b);
  EXPECT_EQ(session->PlayingRecord(), session->NowPlaying().Find(b));
}

INSTANTIATE_TEST_SUITE_P(States, DeletingThePlayingRow,
                         ::testing::Values(DeleteCase{"playing", [](PlayerSession&) {}, false,
                                                      PlayState::kPlaying},
                                           DeleteCase{"paused", [](PlayerSession& s) { s.Pause(); },
                                                      false, PlayState::kPaused},
                                           DeleteCase{"stopped", [](PlayerSession& s) { s.Stop(); },
                                                      true, PlayState::kStopped}),
                         [](const ::testing::TestParamInfo<DeleteCase>& param) {
                           return std::string(param.param.what);
                         });

}  // namespace
}  // namespace miravon
