// The compact playlist over the player session and the playlist window, wired as the program
// wires it: its slide beside a normal window frame, its rows, the click that selects the
// playlist window's row and the double click that plays through the session.
#include "ui/compact/nm_music_list.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QSignalSpy>
#include <QTest>
#include <QTreeView>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/library/database.h"
#include "core/playback/fake_media.h"
#include "core/playback/hand_ticked_session.h"
#include "core/playback/player_session.h"
#include "core/playback/session_playlist_playback.h"
#include "core/ports/event_pump.h"
#include "support/gui_test_support.h"
#include "support/hand_timer.h"
#include "support/test_support.h"
#include "ui/compact/compact_list_link.h"
#include "ui/controls/vx_image.h"
#include "ui/playlist/list_trees.h"
#include "ui/playlist/music_lst.h"
#include "ui/playlist/playlist_session_link.h"
#include "ui/playlist/song_list_view.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

QApplication& App() {
  return test::TestApplication("compact_list_test");
}

// The normal window's frame the list slides out beside.
const QRect kNormalFrame(100, 200, 383, 187);

class CompactListTest : public ::testing::Test {
 protected:
  CompactListTest() {
    EXPECT_TRUE(test::DressHomeWithShippedSkins(home, "Skin2.ini"));
    CreateFolderPath(music);
    InstallEventPump([] { QCoreApplication::processEvents(); });
    dm = std::make_unique<TDm>(home.path());

    // The session's ticks are called by hand.
    session = std::make_unique<PlayerSession>(test::HandTickedSessionParts(framework));
  }
  ~CompactListTest() override {
    compact.reset();
    link.reset();
    playlist.reset();
    session.reset();
    InstallEventPump(nullptr);
    dm.reset();
  }

  // A song file with a History row, so that it is in "正在播放" when the playlist window starts.
  std::string Song(const std::string& name, const std::string& title, const std::string& artist,
                   int seconds) {
    const std::string path = music + name;
    test::WriteFile(path, test::Mp3Bytes(40, false));
    dm->AddHistoryEntry(
        MakeSongRecord(0, name, title, path, "MP3", artist, "", "", "", seconds, 0));
    return path;
  }

  // The playlist window showing "正在播放" and the compact playlist over the same session.
  void Open() {
    MusicLstHost host;
    host.playback = std::make_shared<SessionPlaylistPlayback>(*session);
    host.now_playing = &session->NowPlaying();
    host.flash_loaded = [] { return false; };
    host.show_music_tab = [] {};
    host.lyric_bitmap = &lyric_bitmap;
    host.choose_song_files = [] { return std::vector<std::string>{}; };
    host.choose_lyric_file = [] { return std::string(); };
    playlist = std::make_unique<TFrmMusicLst>(*dm, host, "");
    link = std::make_unique<PlaylistSessionLink>(*playlist, *session);
    playlist->list_tree()->setCurrentItem(playlist->now_playing_node());
    playlist->TVClick();

    NmMusicListHost compact_host = SessionCompactListHost(*session, *playlist);
    compact_host.timers = [this](std::chrono::milliseconds interval, std::function<void()>) {
      timer_interval = interval.count();
      auto timer = std::make_unique<test::HandTimer>();
      timer_ = timer.get();
      return timer;
    };
    compact = std::make_unique<TFrmNmMusicList>(std::move(compact_host));
    new CompactListSessionLink(*compact, *session);
  }

  // Opens the list beside the frame and runs the slide to its end.
  void SlideOut(const QRect& frame = kNormalFrame) {
    compact->SlideOutBeside(frame);
    ASSERT_TRUE(QTest::qWaitForWindowExposed(compact.get()));
    for (int i = 0; i < 100 && compact->sliding(); ++i)
      compact->SlideTick();
  }

  QTreeView& Rows() { return *compact->list_view(); }
  QString Text(int row, int column) {
    return compact->rows().data(compact->rows().index(row, column), Qt::DisplayRole).toString();
  }
  QVariant Role(int row, int role) {
    return compact->rows().data(compact->rows().index(row, 0), role);
  }
  void DoubleClickRow(int row) {
    const QRect cell = Rows().visualRect(compact->rows().index(row, 0));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
    QTest::mouseDClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }
  void ClickRow(int row) {
    const QRect cell = Rows().visualRect(compact->rows().index(row, 0));
    ASSERT_TRUE(cell.isValid());
    QTest::mouseClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, cell.center());
  }

  QApplication& app = App();
  test::TempDir home;
  std::string music = home / "music/";
  test::ScriptedPrompter prompter{kAnswerYes};
  std::unique_ptr<TDm> dm;
  test::FakeFramework framework;
  std::unique_ptr<PlayerSession> session;
  std::unique_ptr<TFrmMusicLst> playlist;
  std::unique_ptr<PlaylistSessionLink> link;
  std::unique_ptr<TFrmNmMusicList> compact;
  test::HandTimer* timer_ = nullptr;
  long timer_interval = 0;
  QImage lyric_bitmap;
};

TEST_F(CompactListTest, SlidesOutBesideTheFrameInStepsOfEight) {
  Song("a.mp3", "甲", "", 60);
  Open();
  EXPECT_EQ(timer_interval, 25);
  EXPECT_FALSE(compact->IsOut());
  EXPECT_FALSE(compact->isVisible());

  compact->SlideOutBeside(kNormalFrame);
  EXPECT_TRUE(compact->isVisible());
  EXPECT_TRUE(compact->IsOut());
  EXPECT_TRUE(timer_->enabled());
  // Left edge one pixel past the frame's right edge, as tall as the frame and centred on it.
  EXPECT_EQ(compact->geometry(), QRect(100 + 383 + 1, 200, 2, 187));
  EXPECT_EQ(compact->rows().rowCount(), 1) << "filled when it opens";

  std::vector<int> widths;
  while (timer_->enabled() && widths.size() < 100) {
    compact->SlideTick();
    widths.push_back(compact->width());
  }
  ASSERT_EQ(widths.size(), 39u);
  EXPECT_EQ(widths.front(), 10);
  EXPECT_EQ(widths[1], 18);
  EXPECT_EQ(widths.back(), 314);
  // Growing keeps the left edge and the height.
  EXPECT_EQ(compact->geometry(), QRect(484, 200, 314, 187));
  EXPECT_TRUE(compact->isVisible());
  EXPECT_TRUE(compact->IsOut());
}

TEST_F(CompactListTest, SlidesInAndHidesOnceFourPixelsWideOrLess) {
  Open();
  SlideOut();
  compact->SlideIn();
  EXPECT_FALSE(compact->IsOut());
  EXPECT_TRUE(timer_->enabled());
  int ticks = 0;
  int last_shown_width = 0;
  while (timer_->enabled() && ticks < 100) {
    compact->SlideTick();
    ++ticks;
    if (compact->isVisible())
      last_shown_width = compact->width();
  }
  EXPECT_EQ(ticks, 39);
  EXPECT_EQ(last_shown_width, 10) << "the last width shown before hiding";
  EXPECT_FALSE(compact->isVisible());
  EXPECT_FALSE(compact->IsOut());

  // Sliding in a hidden list does nothing; sliding out again starts at 2 pixels.
  compact->SlideIn();
  EXPECT_FALSE(timer_->enabled());
  EXPECT_FALSE(compact->isVisible());
  compact->SlideOutBeside(QRect(0, 0, 383, 400));
  EXPECT_EQ(compact->geometry(), QRect(384, 0, 2, 400));
}

TEST_F(CompactListTest, HidingItFromOutsideEndsTheSlide) {
  Open();
  compact->SlideOutBeside(kNormalFrame);
  for (int i = 0; i < 5; ++i)
    compact->SlideTick();
  // The switch to the full window hides it halfway out.
  compact->hide();
  EXPECT_FALSE(compact->IsOut());
  EXPECT_FALSE(timer_->enabled());
  compact->SlideIn();
  EXPECT_FALSE(timer_->enabled());
  EXPECT_FALSE(compact->isVisible());
  // The next opening starts afresh.
  compact->SlideOutBeside(kNormalFrame);
  EXPECT_EQ(compact->width(), 2);
  EXPECT_TRUE(compact->IsOut());
  EXPECT_TRUE(timer_->enabled());
}

TEST_F(CompactListTest, AShortFrameGetsAListCentredOnIt) {
  Open();
  compact->SlideOutBeside(QRect(10, 300, 200, 40));
  const int h = TFrmNmMusicList::kMinimumHeight;
  EXPECT_EQ(compact->geometry(), QRect(211, 300 + (40 - h) / 2, 2, h));
  // A moved normal window takes the list along.
  compact->FollowBeside(QRect(50, 320, 200, 40));
  EXPECT_EQ(compact->geometry().topLeft(), QPoint(251, 320 + (40 - h) / 2));
}

TEST_F(CompactListTest, RowsShowTheQueueWithAlternatingColoursAndThePlayingRowBold) {
  Song("one.mp3", "第一首", "歌手", 225);
  Song("two.mp3", "", "", 59);
  Song("three.mp3", "第三首", "", 3);
  Open();
  SlideOut();
  ASSERT_EQ(compact->rows().rowCount(), 3);
  EXPECT_EQ(Text(0, 0), QString::fromUtf8("第一首"));
  EXPECT_EQ(Text(0, 1), "03:45");
  EXPECT_EQ(Text(1, 0), "two.mp3") << "the file name stands in for a missing title";
  EXPECT_EQ(Text(1, 1), "00:59");
  EXPECT_EQ(Text(2, 1), "00:03");

  const SkinValues& skin = CurrentSkin();
  EXPECT_EQ(Role(0, Qt::BackgroundRole).value<QColor>(), ToQColor(skin.ListView.Line1));
  EXPECT_EQ(Role(1, Qt::BackgroundRole).value<QColor>(), ToQColor(skin.ListView.Line2));
  EXPECT_EQ(Role(2, Qt::BackgroundRole).value<QColor>(), ToQColor(skin.ListView.Line1));

  // Nothing plays: no row is bold.
  for (int row = 0; row < 3; ++row)
    EXPECT_FALSE(Role(row, Qt::FontRole).value<QFont>().bold()) << row;

  session->PlayEntry(session->NowPlaying().At(1));
  ASSERT_EQ(playlist->PlayingRecord(), session->NowPlaying().At(1));
  for (int row = 0; row < 3; ++row) {
    SCOPED_TRACE(row);
    const bool playing = row == 1;
    EXPECT_EQ(Role(row, Qt::FontRole).value<QFont>().bold(), playing);
    EXPECT_EQ(Role(row, Qt::ForegroundRole).value<QColor>(),
              playing ? ToQColor(skin.Colors.SelColor) : ToQColor(skin.FrmPicList.LabelColor));
  }
}

TEST_F(CompactListTest, DoubleClickPlaysTheRowsSongAndSetsTheQueueCursor) {
  const std::string a = Song("a.mp3", "First", "A", 10);
  const std::string b = Song("b.mp3", "Vol. 2", "X", 20);
  const std::string c = Song("c.mp3", "", "", 30);
  Open();
  SlideOut();
  session->set_video_mode(true);

  struct Case {
    int row;
    std::string path;
    std::string title;
  };
  for (const Case& k : {Case{1, b, "Vol - X"}, Case{2, c, "c"}, Case{0, a, "First - A"}}) {
    SCOPED_TRACE(k.path);
    DoubleClickRow(k.row);
    TSongRecord* entry = session->NowPlaying().Find(k.path);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(session->state(), PlayState::kPlaying);
    EXPECT_EQ(session->current_path(), k.path);
    EXPECT_EQ(framework.script.rendered.back(), k.path);
    EXPECT_EQ(session->title(), k.title);
    EXPECT_FALSE(session->video_mode());
    EXPECT_EQ(session->NowPlaying().Index(), k.row);
    EXPECT_EQ(session->NowPlaying().Current(), entry);
    EXPECT_EQ(playlist->PlayingRecord(), entry) << "the playlist window marks it as playing";
    EXPECT_TRUE(Role(k.row, Qt::FontRole).value<QFont>().bold());
  }
  // The next song is the one after the row played last.
  session->PlayNext();
  EXPECT_EQ(session->current_path(), b);
}

TEST_F(CompactListTest, ClickSelectsThePlaylistWindowsRowOfTheSong) {
  Song("a.mp3", "甲", "", 10);
  const std::string b = Song("b.mp3", "乙", "", 20);
  Song("c.mp3", "丙", "", 30);
  Open();
  SlideOut();
  TLstView& songs = *playlist->song_view();
  songs.clearSelection();
  ClickRow(1);
  const int row = songs.songs().RowOf(session->NowPlaying().Find(b));
  ASSERT_GE(row, 0);
  EXPECT_EQ(songs.SelectedRows(), std::vector<int>{row});
  EXPECT_EQ(session->state(), PlayState::kStopped) << "a single click plays nothing";
}

TEST_F(CompactListTest, AnEmptyQueueGivesNoRowsAndDoubleClickingNothingDoesNothing) {
  Open();
  SlideOut();
  EXPECT_EQ(compact->rows().rowCount(), 0);
  QTest::mouseDClick(Rows().viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 10));
  compact->LstViewDblClick(0);
  compact->LstViewClick(0);
  EXPECT_EQ(session->state(), PlayState::kStopped);
  EXPECT_EQ(session->current_path(), "");
}

TEST_F(CompactListTest, ASongLeavingTheQueueWhileOpenIsNotPlayedFromItsOldRow) {
  const std::string a = Song("a.mp3", "甲", "", 10);
  const std::string b = Song("b.mp3", "乙", "", 20);
  Open();
  SlideOut();
  session->RemoveEntry(session->NowPlaying().Find(a));
  ASSERT_EQ(session->NowPlaying().Count(), 1u);
  // The rows are not refilled while open; the old row still paints from its own copy.
  ASSERT_EQ(compact->rows().rowCount(), 2);
  EXPECT_EQ(Text(0, 0), QString::fromUtf8("甲"));
  compact->LstViewDblClick(0);
  EXPECT_EQ(session->state(), PlayState::kStopped);
  // The other row plays, with the cursor on its place in the queue (now the first).
  compact->LstViewDblClick(1);
  EXPECT_EQ(session->current_path(), b);
  EXPECT_EQ(session->NowPlaying().Index(), 0);
  // Opening again shows the queue as it is.
  compact->SlideIn();
  compact->SlideOutBeside(kNormalFrame);
  EXPECT_EQ(compact->rows().rowCount(), 1);
}

TEST_F(CompactListTest, TheCloseButtonAsksToBeClosed) {
  Open();
  SlideOut();
  QSignalSpy spy(compact.get(), &TFrmNmMusicList::closeRequested);
  QTest::mouseClick(compact->close_button(), Qt::LeftButton);
  EXPECT_EQ(spy.count(), 1);
  EXPECT_TRUE(compact->isVisible()) << "the normal window closes it by sliding it in";
}

TEST_F(CompactListTest, EachShippedSkinDressesTheWindow) {
  Song("a.mp3", "甲", "", 10);
  Open();
  SlideOut();
  for (const char* file : {"Skin.ini", "Skin3.ini", "Skin2.ini"}) {
    SCOPED_TRACE(file);
    ApplySkin(home / file);
    const SkinValues& skin = CurrentSkin();
    TVxImage& close = *compact->close_button();
    ASSERT_FALSE(close.picture().isNull());
    // A left of 0 or less counts from the right edge.
    ASSERT_LT(skin.ImgCloseBt.Left, 1);
    EXPECT_EQ(close.pos(), QPoint(314 + skin.ImgCloseBt.Left, skin.ImgCloseBt.Top));
    EXPECT_EQ(Rows().palette().color(QPalette::Base), ToQColor(skin.FrmPicList.BackColor));
    EXPECT_EQ(Role(0, Qt::BackgroundRole).value<QColor>(), ToQColor(skin.ListView.Line1));
    // The list lies below the header picture and stops 5 pixels short of the bottom.
    EXPECT_GT(compact->header_height(), 0);
    EXPECT_GE(Rows().geometry().top(), compact->header_height());
    EXPECT_GT(Rows().geometry().top(), compact->title_label()->geometry().bottom());
    EXPECT_EQ(Rows().geometry().bottom(), compact->height() - 1 - 5);
  }
}

TEST_F(CompactListTest, TheCloseButtonKeepsToTheRightEdgeWhileSliding) {
  Open();
  struct Case {
    int skin_left;
    int at_full_width;
  };
  for (const Case& c : {Case{-60, 254}, Case{-30, 284}, Case{280, 280}}) {
    SCOPED_TRACE(c.skin_left);
    CurrentSkin().ImgCloseBt.Left = c.skin_left;
    compact->DressFromSkin();
    SlideOut();
    EXPECT_EQ(compact->close_button()->x(), c.at_full_width);
    // Ten steps into the slide back the button keeps its distance to the right edge.
    compact->SlideIn();
    for (int i = 0; i < 10; ++i)
      compact->SlideTick();
    EXPECT_EQ(compact->width(), 314 - 80);
    EXPECT_EQ(compact->close_button()->x(), c.at_full_width - 80);
    while (compact->sliding())
      compact->SlideTick();
  }
}

// The normal window's side: the list made on the first opening only, its bar told when the list's
// own close button closes it.
TEST_F(CompactListTest, TheSlotMakesTheListOnceAndSlidesItForTheNormalWindow) {
  Song("a.mp3", "甲", "", 10);
  Open();
  int made = 0;
  std::vector<test::HandTimer*> timers;
  CompactListSlot slot([&]() {
    ++made;
    NmMusicListHost host = SessionCompactListHost(*session, *playlist);
    host.timers = [&timers](std::chrono::milliseconds, std::function<void()>) {
      auto timer = std::make_unique<test::HandTimer>();
      timers.push_back(timer.get());
      return timer;
    };
    return std::make_unique<TFrmNmMusicList>(std::move(host));
  });
  int closes = 0;
  slot.on_close = [&closes] { ++closes; };
  auto run = [&slot] {
    while (slot.list()->sliding())
      slot.list()->SlideTick();
  };

  // Closing, hiding or moving before the first opening makes nothing.
  slot.Toggle(false, kNormalFrame);
  slot.Hide();
  slot.Follow(kNormalFrame);
  EXPECT_EQ(made, 0);
  EXPECT_EQ(slot.list(), nullptr);

  slot.Toggle(true, kNormalFrame);
  ASSERT_NE(slot.list(), nullptr);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(slot.list()->geometry(), QRect(484, 200, 2, 187));
  EXPECT_EQ(slot.list()->rows().rowCount(), 1);
  run();
  EXPECT_EQ(slot.list()->width(), 314);
  slot.Follow(kNormalFrame.translated(10, 20));
  EXPECT_EQ(slot.list()->pos(), QPoint(494, 220));

  slot.Toggle(false, kNormalFrame);
  EXPECT_FALSE(slot.list()->IsOut());
  run();
  EXPECT_FALSE(slot.list()->isVisible());

  // Opened again: the same list.
  TFrmNmMusicList* first = slot.list();
  slot.Toggle(true, kNormalFrame);
  EXPECT_EQ(made, 1);
  EXPECT_EQ(slot.list(), first);
  run();

  // Its close button: the bar is told and the list slides in.
  QTest::mouseClick(slot.list()->close_button(), Qt::LeftButton);
  EXPECT_EQ(closes, 1);
  EXPECT_FALSE(slot.list()->IsOut());
  EXPECT_TRUE(slot.list()->sliding());
  run();
  EXPECT_FALSE(slot.list()->isVisible());

  // The switch to the full window hides it at once.
  slot.Toggle(true, kNormalFrame);
  run();
  slot.Hide();
  EXPECT_FALSE(slot.list()->isVisible());
  EXPECT_FALSE(slot.list()->IsOut());
}

}  // namespace
}  // namespace miravon
