// The video window over a fake media framework, inside the main window: the folder's videos,
// playing a row into the video area, next and previous, full screen and back, the video area's
// menu, the video view with its tabs, dropped videos and the command-line video.
#include <gtest/gtest.h>

#include <QAction>
#include <QContextMenuEvent>
#include <QLabel>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QtTest/QTest>
#include <algorithm>
#include <filesystem>

#include "core/base/app_paths.h"
#include "core/playback/fake_media.h"
#include "core/playback/play_object.h"
#include "core/playback/player_session.h"
#include "platform/device_identity.h"
#include "support/manual_runner.h"
#include "support/test_support.h"
#include "ui/main/click_label.h"
#include "ui/main/main_window.h"
#include "ui/main/main_window_support.h"
#include "ui/skin/skin.h"
#include "ui/video/frm_video.h"
#include "ui/video/video_link.h"
#include "ui/video/video_panel.h"

namespace miravon {
namespace {

class VideoWindowTest : public ::testing::Test {
 protected:
  VideoWindowTest() {
    test::MainWindowApp();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin2.ini\n");
    test::WriteFile(home / "ad.html", test::ReadFile(test::ShippedResource("ad.html")));
    rig.framework.script.video = true;
    std::filesystem::create_directory(home / "films");
    for (const char* name : {"a.avi", "b.WMV", "c.mpg", "my.clip.avi"})
      test::WriteFile(home / (std::string("films/") + name), "RIFF");
    Make("");
  }
  ~VideoWindowTest() override {
    video.reset();
    window.reset();
    steps.reset();
  }

  // The main window with the given command line, and the video window linked to it.
  void Make(const std::string& command_line) {
    video.reset();
    window.reset();
    steps.reset();
    window = std::make_unique<TFrmMain>(command_line, rig.Parts());
    steps = test::RunStartupSteps(*window, identity);
    VideoWindowHost host;
    host.session = rig.session.get();
    host.second_tab_shown = [this] { return window->tab_index() == 1; };
    host.show_first_tab = [this] {
      ++first_tab_calls;
      window->LabelTab1Click();
    };
    host.runner = &scans;
    video = std::make_unique<TFrmVideo>(std::move(host), command_line);
    LinkVideoWindow(*window, *video, *rig.session);
  }

  // Runs the folder scans asked for, in the given order (all, in order, when empty), and lets
  // their results arrive.
  void RunScans(std::vector<int> order = {}) {
    if (order.empty())
      for (int i = 0; i < static_cast<int>(scans.waiting()); ++i)
        order.push_back(i);
    // The runner's queue closes up as jobs leave it: each is found by its place when asked for.
    std::vector<int> left;
    for (int i = 0; i < static_cast<int>(scans.waiting()); ++i)
      left.push_back(i);
    for (int i : order) {
      const auto at = std::find(left.begin(), left.end(), i);
      scans.Run(static_cast<std::size_t>(at - left.begin()));
      left.erase(at);
    }
    scans.DropWaiting();
    QCoreApplication::processEvents();
  }

  std::vector<std::string> Captions() const {
    std::vector<std::string> out;
    for (int i = 0; i < video->LstView()->count(); ++i)
      out.push_back(video->LstView()->item(i)->text().toStdString());
    return out;
  }

  std::string Film(const char* name) const { return home / (std::string("films/") + name); }

  std::vector<std::string> Films() const {
    return {Film("a.avi"), Film("b.WMV"), Film("my.clip.avi")};
  }

  test::TempDir home;
  test::ScriptedPrompter prompter;
  DeviceIdentityLibrary identity;
  test::PlayerRig rig;
  PlayerSession& session = *rig.session;
  std::vector<std::string>& rendered = rig.framework.script.rendered;
  std::unique_ptr<TFrmMain> window;
  std::unique_ptr<StartupSteps> steps;
  std::unique_ptr<TFrmVideo> video;
  test::ManualRunner scans;
  int first_tab_calls = 0;
};

TEST_F(VideoWindowTest, AFoldersVideosAreListedAndADoubleClickPlaysOne) {
  video->ShowFolder(home / "films");
  EXPECT_TRUE(video->LstView()->count() == 0) << "the folder is read off the main thread";
  RunScans();
  EXPECT_EQ(Captions(), (std::vector<std::string>{"a", "b", "my"}));
  EXPECT_EQ(video->list().rows()[2].path, Film("my.clip.avi"));
  // Odd rows take the first colour, even rows the second.
  const SkinValues& s = CurrentSkin();
  EXPECT_EQ(video->LstView()->item(0)->background().color(), ToQColor(s.ListView.Line1));
  EXPECT_EQ(video->LstView()->item(1)->background().color(), ToQColor(s.ListView.Line2));

  video->LstView()->setCurrentRow(2);
  video->LstViewDblClick();
  ASSERT_FALSE(rendered.empty());
  EXPECT_EQ(rendered.back(), Film("my.clip.avi"));
  EXPECT_TRUE(session.video_mode());
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(session.title(), "my");
  EXPECT_EQ(video->lbVideoName()->text(), QStringLiteral("my"));
  EXPECT_EQ(video->current_index(), 2);
  // The picture goes to the video area's own native window.
  ASSERT_TRUE(video->Panel1()->has_surface());
  EXPECT_EQ(rig.framework.script.video_owner,
            static_cast<std::uintptr_t>(video->Panel1()->surface()->winId()));
  // The playing row is marked.
  EXPECT_EQ(video->LstView()->item(2)->foreground().color(), ToQColor(s.Colors.SelColor));
  EXPECT_NE(video->LstView()->item(0)->foreground().color(), ToQColor(s.Colors.SelColor));

  // A row whose file has gone plays nothing; its caption is still the name shown.
  std::filesystem::remove(Film("a.avi"));
  const std::size_t renders = rendered.size();
  video->LstView()->setCurrentRow(0);
  video->LstViewDblClick();
  EXPECT_EQ(rendered.size(), renders);
  EXPECT_EQ(video->current_index(), 2);
  EXPECT_EQ(session.title(), "a");
}

TEST_F(VideoWindowTest, TheFolderChosenLastWinsAndAFolderClickLeavesTheSecondTab) {
  std::filesystem::create_directory(home / "more");
  test::WriteFile(home / "more/z.avi", "RIFF");
  window->MediaButtonClick(1);
  window->LabelTab2Click();
  ASSERT_EQ(window->tab_index(), 1);
  video->ServicePanel()->show();
  video->AddAndPlay({Film("a.avi")});
  ASSERT_EQ(video->current_index(), 0);

  video->ShowFolder(home / "films");
  video->ShowFolder(home / "more");
  EXPECT_EQ(first_tab_calls, 1) << "only the first click found the second tab shown";
  EXPECT_EQ(window->tab_index(), 0);
  EXPECT_TRUE(video->ServicePanel()->isHidden());
  EXPECT_EQ(video->current_index(), -1);
  // The first folder's scan finishes last: the second folder's rows stay.
  RunScans({1, 0});
  EXPECT_EQ(Captions(), std::vector<std::string>{"z"});
  EXPECT_FALSE(video->scanning());

  // A folder that cannot be read lists nothing.
  video->ShowFolder(home / "missing");
  RunScans();
  EXPECT_TRUE(Captions().empty());
}

TEST_F(VideoWindowTest, NextAndPreviousStepThroughTheListAndSelectTheRow) {
  video->AddAndPlay(Films());
  EXPECT_EQ(rendered.back(), Film("a.avi"));
  EXPECT_EQ(video->LstView()->currentRow(), 0);

  session.PlayNext();
  EXPECT_EQ(rendered.back(), Film("b.WMV"));
  EXPECT_EQ(video->LstView()->currentRow(), 1);
  EXPECT_EQ(video->lbVideoName()->text(), QStringLiteral("b"));
  session.PlayNext();
  EXPECT_EQ(rendered.back(), Film("my.clip.avi"));
  EXPECT_EQ(session.title(), "my.clip") << "next shows the name without its extension";

  // Next on the last row stops and keeps the row.
  const std::size_t renders = rendered.size();
  session.PlayNext();
  EXPECT_EQ(session.state(), PlayState::kStopped);
  EXPECT_EQ(rendered.size(), renders);
  EXPECT_EQ(video->current_index(), 2);

  session.PlayPrevious();
  EXPECT_EQ(rendered.back(), Film("b.WMV"));
  EXPECT_EQ(video->LstView()->currentRow(), 1);
  session.PlayPrevious();
  session.PlayPrevious();
  EXPECT_EQ(session.state(), PlayState::kStopped) << "previous from the first row";
  EXPECT_EQ(video->current_index(), 0);
}

TEST_F(VideoWindowTest, FullScreenByTheMenuADoubleClickAndBackByEscape) {
  // Without a player nothing happens, Esc included.
  video->ToggleFullScreen();
  EXPECT_FALSE(video->full_screen());
  QTest::keyClick(video.get(), Qt::Key_Escape);
  EXPECT_FALSE(video->full_screen());

  window->MediaButtonClick(1);
  video->AddAndPlay({Film("a.avi")});
  ASSERT_NE(session.player(), nullptr);
  TVideoSurface* surface = video->Panel1()->surface();
  ASSERT_NE(surface, nullptr);
  const WId native = surface->winId();

  video->FullScreenItem()->trigger();
  EXPECT_TRUE(video->full_screen());
  EXPECT_EQ(video->FullScreenItem()->text(), QStringLiteral("还原"));
  // The picture leaves the panel for a top-level window covering the screen, as a child (never
  // a top-level window of its own, which a window manager would keep).
  TVideoSurface* full = video->Panel1()->full_window();
  ASSERT_NE(full, nullptr);
  EXPECT_EQ(surface->parent(), full);
  EXPECT_EQ(full->parent(), nullptr);
  EXPECT_TRUE(full->isVisible());
  EXPECT_EQ(surface->geometry(), QRect(QPoint(0, 0), full->size()));
  EXPECT_EQ(video->VideoWidth(), full->width());
  EXPECT_EQ(surface->winId(), native) << "and keeps the window the player draws into";

  // Esc reaches the program whichever of the two has the keys.
  QTest::keyClick(full, Qt::Key_Escape);
  EXPECT_FALSE(video->full_screen());
  EXPECT_FALSE(full->isVisible());
  video->ToggleFullScreen();
  ASSERT_TRUE(video->full_screen());
  QTest::keyClick(surface, Qt::Key_Escape);
  EXPECT_FALSE(video->full_screen());
  EXPECT_EQ(video->FullScreenItem()->text(), QStringLiteral("全屏"));
  EXPECT_EQ(surface->parent(), video->Panel1()->windowHandle());
  EXPECT_EQ(surface->geometry(), video->Panel1()->rect());

  QTest::mouseDClick(video->Panel1(), Qt::LeftButton);
  EXPECT_TRUE(video->full_screen());
  QTest::keyClick(video.get(), Qt::Key_Escape);
  EXPECT_FALSE(video->full_screen());
  QTest::keyClick(video.get(), Qt::Key_Escape);
  EXPECT_FALSE(video->full_screen()) << "Esc outside full screen does nothing";

  // Playback that stops takes the picture out of full screen.
  video->ToggleFullScreen();
  ASSERT_TRUE(video->full_screen());
  session.Stop();
  EXPECT_FALSE(video->full_screen());
  EXPECT_EQ(video->FullScreenItem()->text(), QStringLiteral("全屏"));
}

TEST_F(VideoWindowTest, TheMenuPausesResumesStopsAndStepsTheVolume) {
  video->AddAndPlay({Film("a.avi")});
  emit video->PopupMenu1()->aboutToShow();
  EXPECT_EQ(video->PauseItem()->text(), QStringLiteral("暂停"));
  video->PauseItem()->trigger();
  EXPECT_EQ(session.state(), PlayState::kPaused);
  EXPECT_EQ(video->PauseItem()->text(), QStringLiteral("续播"));
  video->PauseItem()->trigger();
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(video->PauseItem()->text(), QStringLiteral("暂停"));
  // Paused elsewhere (the bottom bar): the item offers to resume.
  session.Pause();
  emit video->PopupMenu1()->aboutToShow();
  EXPECT_EQ(video->PauseItem()->text(), QStringLiteral("续播"));
  video->PauseItem()->trigger();
  EXPECT_EQ(session.state(), PlayState::kPlaying);

  const struct {
    int start;
    int delta;
    int end;
  } steps_of_volume[] = {{70, 5, 75}, {70, -5, 65}, {98, 5, 100}, {3, -5, 0}};
  for (const auto& c : steps_of_volume) {
    session.SetVolume(c.start);
    video->VolumeStep(c.delta);
    EXPECT_EQ(session.volume(), c.end) << c.start << " " << c.delta;
  }

  const auto items = video->PopupMenu1()->actions();
  ASSERT_EQ(items.size(), 5);
  EXPECT_EQ(items[3]->text(), QStringLiteral("音量+"));
  session.SetVolume(50);
  items[3]->trigger();
  EXPECT_EQ(session.volume(), 55);
  items[4]->trigger();
  EXPECT_EQ(session.volume(), 50);
  items[1]->trigger();  // "停止"
  EXPECT_EQ(session.state(), PlayState::kStopped);
}

TEST_F(VideoWindowTest, TheVideoViewItsTabsAndDroppedVideos) {
  window->DropFiles({Film("a.avi"), home / "notes.txt"});
  EXPECT_EQ(window->view(), MainView::kVideo);
  EXPECT_EQ(window->content_window(), video.get());
  EXPECT_EQ(window->first_tab_label()->text(), QStringLiteral("我的视频"));
  EXPECT_EQ(window->second_tab_label()->text(), QStringLiteral("Miravon热门视频"));
  EXPECT_TRUE(window->SecondTabPage().toString().endsWith(QStringLiteral("/mv/index.jsp")));
  EXPECT_EQ(rendered.back(), Film("a.avi"));
  EXPECT_TRUE(session.video_mode());
  EXPECT_EQ(Captions(), std::vector<std::string>{"a"});

  // Dropped videos replace the list and the first plays.
  window->DropFiles({Film("b.WMV"), Film("my.clip.avi")});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "my"}));
  EXPECT_EQ(rendered.back(), Film("b.WMV"));
  EXPECT_EQ(video->current_index(), 0);

  // Audio with the video: the audio is the drop's, the video list stays.
  std::vector<std::string> audio;
  window->hooks().on_add_and_play = [&](const std::vector<std::string>& f) { audio = f; };
  window->DropFiles({home / "x.mp3", Film("a.avi")});
  EXPECT_EQ(audio, std::vector<std::string>{home / "x.mp3"});
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "my"}));

  // Back to the music view and again to the video view: the same window, its rows kept.
  window->MediaButtonClick(0);
  EXPECT_TRUE(video->isHidden());
  window->MediaButtonClick(1);
  EXPECT_EQ(window->content_window(), video.get());
  EXPECT_FALSE(video->isHidden());
  EXPECT_EQ(Captions(), (std::vector<std::string>{"b", "my"}));
}

TEST_F(VideoWindowTest, TheCommandLineVideoOpensTheVideoViewAndPlays) {
  Make(Film("my.clip.avi"));
  EXPECT_EQ(Captions(), std::vector<std::string>{"my"});
  EXPECT_EQ(video->current_index(), 0);
  window->show();
  ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  EXPECT_EQ(window->view(), MainView::kVideo);
  ASSERT_FALSE(rendered.empty());
  EXPECT_EQ(rendered.back(), Film("my.clip.avi"));
  EXPECT_TRUE(session.video_mode());

  // An audio name is not the video window's.
  Make(home / "song.mp3");
  EXPECT_TRUE(Captions().empty());
  EXPECT_EQ(video->current_index(), -1);
}

TEST_F(VideoWindowTest, AVideoThatCannotBePlayedGivesTheMessageAndNoMarkedRow) {
  rig.framework.script.renders = {MediaGraph::RenderResult::kPartial};
  video->AddAndPlay({Film("a.avi")});
  QCoreApplication::processEvents();
  EXPECT_EQ(session.state(), PlayState::kStopped);
  ASSERT_FALSE(prompter.asked().empty());
  EXPECT_EQ(prompter.asked().back().text, "目前程序不支持本文件格式！");
  EXPECT_NE(video->LstView()->item(0)->foreground().color(),
            ToQColor(CurrentSkin().Colors.SelColor));
  video->ToggleFullScreen();
  EXPECT_FALSE(video->full_screen()) << "no player, no full screen";
}

// A widget that counts the mouse presses and context menus that reach it.
class PressCounter : public QWidget {
 public:
  using QWidget::QWidget;
  int left = 0, right = 0, menus = 0;

 protected:
  void mousePressEvent(QMouseEvent* event) override {
    ++(event->button() == Qt::RightButton ? right : left);
  }
  void contextMenuEvent(QContextMenuEvent*) override { ++menus; }
};

TEST_F(VideoWindowTest, TheServicePageGetsNoRightClicks) {
  // The page's view and the widget it draws through arrive after the window was made.
  auto* view = new PressCounter(video->ServicePanel());
  auto* surface = new PressCounter(view);
  video->ServicePanel()->show();
  view->show();
  surface->show();
  for (PressCounter* target : {view, surface}) {
    QTest::mouseClick(target, Qt::RightButton);
    QTest::mouseClick(target, Qt::LeftButton);
    QContextMenuEvent menu(QContextMenuEvent::Mouse, QPoint(2, 2),
                           target->mapToGlobal(QPoint(2, 2)));
    QCoreApplication::sendEvent(target, &menu);
    EXPECT_EQ(target->right, 0);
    EXPECT_EQ(target->menus, 0);
    EXPECT_EQ(target->left, 1) << "left clicks pass";
  }
  // The list beside it keeps its right clicks.
  auto* outside = new PressCounter(video.get());
  outside->show();
  QTest::mouseClick(outside, Qt::RightButton);
  EXPECT_EQ(outside->right, 1);
}

TEST_F(VideoWindowTest, ThePartsFollowTheWindowsSize) {
  video->resize(800, 500);
  video->show();
  EXPECT_EQ(video->Panel1()->geometry(), QRect(162, 40, 800 - 180 - 152 - 20, 500 - 34 - 25));
  EXPECT_EQ(video->ServicePanel()->geometry(), QRect(156, 4, 800 - 156 - 10, 500 - 5));
  EXPECT_EQ(video->LstView()->x(), 800 - 166);
  video->AddAndPlay({Film("a.avi")});
  video->resize(900, 600);
  EXPECT_EQ(video->VideoWidth(), 900 - 180 - 152 - 20);
  EXPECT_EQ(video->VideoHeight(), 600 - 59);
  EXPECT_EQ(video->Panel1()->surface()->size(), video->Panel1()->size());
}

}  // namespace
}  // namespace miravon
