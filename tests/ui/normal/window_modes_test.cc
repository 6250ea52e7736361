// The switches between the full window, the normal window and the mini bar: where the faces go
// on screens large and small, what the lyric display draws into, minimising and restoring with
// the mini bar, drops on the bar, and the close question.
#include "ui/normal/window_modes.h"

#include <QDragEnterEvent>
#include <QDropEvent>

#include "faces_fixture.h"
#include "ui/controls/vx_image.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/main/click_label.h"
#include "ui/main/transport_bar.h"

namespace miravon {
namespace {

using test::FacesTest;

TEST_F(FacesTest, TheButtonsOfTheFullWindowSwitchFacesAndBack) {
  // "精简界面": the main window hides, the normal window shows.
  QTest::mouseClick(main->transport_bar().normal_window_button, Qt::LeftButton);
  ASSERT_NE(modes->normal(), nullptr);
  TFrmNormal& normal = *modes->normal();
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(normal.isVisible());
  EXPECT_EQ(main->window_mode(), 1);
  EXPECT_EQ(rig.lyrics.bitmap().size(), normal.LrcBox->size());

  // "完整界面": back at the design size, the compact playlist told to go.
  int list_hidden = 0;
  normal.hide_compact_list = [&] { ++list_hidden; };
  main->resize(800, 600);
  QTest::mouseClick(normal.ImgMax, Qt::LeftButton);
  EXPECT_EQ(list_hidden, 1);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(normal.isVisible());
  EXPECT_EQ(main->size(), QSize(1024, 700));
  EXPECT_EQ(main->window_mode(), 0);
  EXPECT_EQ(rig.lyrics.bitmap().size(), kPlaylistBox);

  // "迷你界面": the bar shows and a restore will bring it back.
  QTest::mouseClick(main->transport_bar().mini_window_button, Qt::LeftButton);
  ASSERT_NE(modes->mini(), nullptr);
  TFrmMini& mini = *modes->mini();
  EXPECT_FALSE(main->isVisible());
  EXPECT_TRUE(mini.isVisible());
  EXPECT_EQ(main->window_mode(), 2);
  EXPECT_TRUE(main->mini_on_restore());
  EXPECT_EQ(rig.lyrics.bitmap().size(), TFrmMini::LyricBitmapSize());
  EXPECT_EQ(rig.lyrics.bitmap().pixelColor(3, 3), ToQColor(CurrentSkin().mp.PanelColor));
  EXPECT_TRUE(mini.windowFlags() & Qt::WindowStaysOnTopHint);
  EXPECT_TRUE(mini.windowFlags() & Qt::Tool);

  QTest::mouseClick(mini.ImgMax, Qt::LeftButton);
  EXPECT_TRUE(main->isVisible());
  EXPECT_FALSE(mini.isVisible());
  EXPECT_EQ(main->window_mode(), 0);
  EXPECT_FALSE(main->mini_on_restore());
  // The faces are made once and kept.
  QTest::mouseClick(main->transport_bar().normal_window_button, Qt::LeftButton);
  EXPECT_EQ(modes->normal(), &normal);
}

TEST_F(FacesTest, FacesArePlacedOnTheScreenWhateverItsSize) {
  struct Case {
    QRect screen;
    QPoint normal_at;
    QPoint mini_at;
  } cases[] = {
      {{0, 0, 1280, 800}, {448, 306}, {413, 1}},
      {{0, 0, 1024, 768}, {320, 290}, {285, 1}},
      // Smaller than both windows: their left ends stay on the screen.
      {{0, 0, 320, 160}, {0, 0}, {0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen.width());
    screen = c.screen;
    // A fresh set of faces, so the normal window is placed as at its first show.
    modes.reset();
    WindowModesParts parts;
    parts.main = main.get();
    parts.lyrics = &rig.lyrics;
    parts.runner = &runner;
    parts.playlist_lyric_box = [] { return kPlaylistBox; };
    parts.screen_area = [this] { return screen; };
    modes = std::make_unique<WindowModes>(std::move(parts));
    modes->ShowNormal();
    EXPECT_EQ(modes->normal()->pos(), c.normal_at);
    EXPECT_EQ(modes->normal()->size(), QSize(383, 187));
    modes->NormalToFull();
    modes->ShowMini();
    EXPECT_EQ(modes->mini()->pos(), c.mini_at);
    EXPECT_EQ(modes->mini()->size(), QSize(456, 30));
    modes->MiniToFull();
  }
  // The normal window keeps where the user put it; the bar goes back to the top every time.
  modes->ShowNormal();
  modes->normal()->move(40, 50);
  modes->NormalToFull();
  modes->ShowNormal();
  EXPECT_EQ(modes->normal()->pos(), QPoint(40, 50));
  modes->NormalToFull();
  modes->ShowMini();
  modes->mini()->move(600, 500);
  modes->MiniToFull();
  modes->ShowMini();
  EXPECT_EQ(modes->mini()->pos(), QPoint(0, 1));
}

TEST_F(FacesTest, TheMiniBarHidesWhileMinimisedAndComesBackOnRestore) {
  main->VxImage2Click();
  TFrmMini& mini = *modes->mini();
  ASSERT_TRUE(mini.isVisible());
  QTest::mouseClick(mini.ImgMin, Qt::LeftButton);
  EXPECT_FALSE(mini.isVisible());
  EXPECT_TRUE(main->isMinimized());
  // Restored from the task bar: the bar again, not the full window.
  main->showNormal();
  EXPECT_TRUE(test::WaitFor([&] { return mini.isVisible(); }));
  EXPECT_FALSE(main->isVisible());
  EXPECT_EQ(main->window_mode(), 2);

  // Back in the full window, a minimise and restore leaves the bar alone.
  mini.ImgMaxClick();
  main->showMinimized();
  main->showNormal();
  QTest::qWait(20);
  EXPECT_FALSE(mini.isVisible());
  EXPECT_TRUE(main->isVisible());
  EXPECT_EQ(main->window_mode(), 0);
}

TEST_F(FacesTest, TheNormalWindowMinimisesItself) {
  main->VxImage1Click();
  TFrmNormal& normal = *modes->normal();
  QTest::mouseClick(normal.ImgMin, Qt::LeftButton);
  EXPECT_TRUE(normal.isMinimized());
  EXPECT_FALSE(main->isVisible());
}

TEST_F(FacesTest, AHundredFilesDroppedOnTheMiniBarGoWhereTheMainWindowSendsThem) {
  main->VxImage2Click();
  TFrmMini& mini = *modes->mini();
  // A hundred names in a mix: audio, video, and files of neither kind.
  const char* kinds[] = {".mp3", ".avi", ".txt", ".WMA", ".rmvb", ".lrc", ".wav", ".jpg"};
  std::vector<std::string> files;
  std::vector<std::string> audio;
  for (int i = 0; i < 100; ++i) {
    const std::string name = home / ("file " + std::to_string(i) + kinds[i % 8]);
    files.push_back(name);
    if (i % 8 == 0 || i % 8 == 3)
      audio.push_back(name);
  }
  std::unique_ptr<QMimeData> mime = test::FileDrag(files);
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QCoreApplication::sendEvent(&mini, &enter);
  EXPECT_TRUE(enter.isAccepted());
  QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(&mini, &drop);
  ASSERT_EQ(added.size(), 1u);
  EXPECT_EQ(added[0], audio);

  // Video files only: the main window opens its video view with them, as for a drop on it.
  QWidget video_window;
  QWidget video_panel(&video_window);
  std::vector<std::vector<std::string>> videos;
  main->SetVideoWindow(&video_window, &video_panel);
  main->hooks().on_add_videos_and_play = [&](const std::vector<std::string>& list) {
    videos.push_back(list);
  };
  added.clear();
  mini.DropFiles({home / "a.avi", home / "notes.txt", home / "b.rmvb"});
  EXPECT_TRUE(added.empty());
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0], (std::vector<std::string>{home / "a.avi", home / "b.rmvb"}));
  EXPECT_EQ(main->view(), MainView::kVideo);
  main->MediaButtonClick(0);
  main->SetVideoWindow(nullptr, nullptr);

  // A drag without files is not taken.
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent plain(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  plain.ignore();
  QCoreApplication::sendEvent(&mini, &plain);
  EXPECT_FALSE(plain.isAccepted());
}

TEST_F(FacesTest, CancelOnTheCloseQuestionKeepsTheNormalWindowAndOKClosesEverything) {
  main->VxImage1Click();
  TFrmNormal& normal = *modes->normal();
  int asked = 0;
  bool allow = false;
  main->SetCloseQuery([&] {
    ++asked;
    if (!allow)
      modes->OnCloseRefused();
    return allow;
  });
  // The normal window's close button is the main window's.
  QTest::mouseClick(normal.ImgClose, Qt::LeftButton);
  EXPECT_EQ(asked, 1);
  EXPECT_TRUE(normal.isVisible());
  // Closing it from the desktop asks the same question.
  normal.close();
  EXPECT_EQ(asked, 2);
  EXPECT_TRUE(normal.isVisible());

  allow = true;
  QTest::mouseClick(normal.ImgClose, Qt::LeftButton);
  EXPECT_EQ(asked, 3);
  EXPECT_FALSE(normal.isVisible());
  main->SetCloseQuery(nullptr);
}

TEST_F(FacesTest, TheLyricsDrawOverTheNormalWindowsPictureAndPlainElsewhere) {
  const std::string lrc = home / "one.lrc";
  test::WriteFile(lrc, "[00:00.00]第一行\n[01:00.00]故事的小黄花\n[01:10.00]从出生那年就飘着\n");
  AddSong("one.wma", lrc);
  rig.framework.script.duration = 185 * test::kUnitsPerSecond;
  rig.framework.script.position = 65 * test::kUnitsPerSecond;
  main->transport_bar().ImgPlayClick();
  ASSERT_NE(main->lyric_reader(), nullptr);
  EXPECT_EQ(main->lyric_reader()->Mode(), TImgLrcRead::kPlainMode);

  main->VxImage1Click();
  TFrmNormal& normal = *modes->normal();
  TImgLrcRead* reader = main->lyric_reader();
  EXPECT_EQ(reader->Mode(), TImgLrcRead::kPictureMode);
  EXPECT_EQ(reader->BoxWidth(), TFrmNormal::kLrcBoxWidth);
  session.PositionTick();
  EXPECT_TRUE(normal.LrcBox->isVisible());
  // A corner away from the text shows the lyric background, the picture under the box.
  const QImage& bitmap = rig.lyrics.bitmap();
  const QPoint corner(bitmap.width() - 2, bitmap.height() - 2);
  EXPECT_EQ(bitmap.pixelColor(corner), normal.lyric_background().pixelColor(corner));
  EXPECT_NE(normal.lyric_background().pixelColor(corner), ToQColor(CurrentSkin().mp.PanelColor));

  // A new song while the normal window is in use draws over the picture from the start.
  AddSong("two.wma", lrc);
  main->transport_bar().ImgNextClick();
  ASSERT_EQ(session.current_path(), home / "two.wma");
  ASSERT_NE(main->lyric_reader(), nullptr);
  EXPECT_EQ(main->lyric_reader()->Mode(), TImgLrcRead::kPictureMode);

  normal.ImgMaxClick();
  EXPECT_EQ(main->lyric_reader()->Mode(), TImgLrcRead::kPlainMode);
  EXPECT_EQ(main->lyric_reader()->BoxWidth(), kPlaylistBox.width());

  main->VxImage2Click();
  EXPECT_EQ(main->lyric_reader()->Mode(), TImgLrcRead::kPlainMode);
  session.PositionTick();
  EXPECT_EQ(main->lyric_reader()->CurrentEntry(), 1);
  EXPECT_TRUE(modes->mini()->LrcBox->isVisible());
}

TEST_F(FacesTest, AFaceShownLaterTakesTheLyricLooksAsTheyAre) {
  // A paused song with lyrics: no position update comes to show the lyric box.
  const std::string lrc = home / "one.lrc";
  test::WriteFile(lrc, "[00:00.00]第一行\n[01:00.00]故事的小黄花\n");
  AddSong("one.wma", lrc);
  rig.framework.script.duration = 185 * test::kUnitsPerSecond;
  rig.framework.script.position = 65 * test::kUnitsPerSecond;
  main->transport_bar().ImgPlayClick();
  main->transport_bar().ImgPauseClick();
  ASSERT_EQ(session.state(), PlayState::kPaused);
  main->VxImage1Click();
  EXPECT_TRUE(modes->normal()->LrcBox->isVisible());
  EXPECT_FALSE(modes->normal()->Label2->isVisible());
  // The current line is drawn at once, over the picture.
  EXPECT_EQ(main->lyric_reader()->CurrentEntry(), 1);
  modes->normal()->ImgMaxClick();

  // Stopped, with the playlist window showing "添加歌词": the bar shows it too.
  main->transport_bar().ImgPlayStopClick();
  add_lyrics_shown = true;
  main->VxImage2Click();
  EXPECT_FALSE(modes->mini()->LrcBox->isVisible());
  EXPECT_TRUE(modes->mini()->Label3->isVisible());
}

}  // namespace
}  // namespace miravon
