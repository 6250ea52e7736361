// The main window dressed from a shipped skin, with a fake media framework behind its playback:
// where the skin puts the controls, the views and tabs, the search box, Space, dropped files,
// the play-mode and sound buttons, and the position follow-up on the bottom bar.
#include <gtest/gtest.h>

#include <QAction>
#include <QDropEvent>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QUrl>
#include <QtTest/QTest>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "core/base/settings.h"
#include "core/library/play_queue.h"
#include "core/playback/fake_media.h"
#include "core/playback/fake_playback.h"
#include "core/playback/play_object.h"
#include "core/skin/skin_loader.h"
#include "main_window_support.h"
#include "platform/device_identity.h"
#include "support/test_support.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/controls/vx_panel.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/main/account_plate.h"
#include "ui/main/banner.h"
#include "ui/main/caption_bar.h"
#include "ui/main/click_label.h"
#include "ui/main/flash_play_window.h"
#include "ui/main/main_window.h"
#include "ui/main/media_column.h"
#include "ui/main/search_bar.h"
#include "ui/main/transport_bar.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

using test::FakeFramework;

// Converts seconds to the fake framework's durations and positions: 65 s is 650,000,000.
constexpr std::int64_t kUnitsPerSecond = 10'000'000;  // the graph's 100 ns units

// A stand-in for the playlist window: it records the keys it is given.
class FakeContent : public QWidget {
 public:
  using QWidget::QWidget;
  // Counts the key presses that actually reach this widget. A key the main window keeps for itself
  // leaves it unchanged.
  int keys = 0;

 protected:
  void keyPressEvent(QKeyEvent*) override { ++keys; }
};

// Compares pixel data after converting to QImage, so two pixmaps loaded separately can match. A
// null pixmap never matches, even if the skin path also yields nothing.
bool SamePicture(const QPixmap& shown, const std::string& path) {
  return !shown.isNull() && shown.toImage() == SkinPixmap(path).toImage();
}

// Labels draw their text in the WindowText role, so this reads the colour the skin gave a control.
QColor TextColor(const QWidget* w) {
  return w->palette().color(QPalette::WindowText);
}

class MainWindowViewTest : public ::testing::Test {
 protected:
  MainWindowViewTest() {
    // The steps below depend on each other's order: application, data paths, seeded skins,
    // system.ini choosing Skin2, then the banner page copied into the data folder.
    test::MainWindowApp();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin2.ini\n");
    test::WriteFile(home / "ad.html", test::ReadFile(test::ShippedResource("ad.html")));
    // The lyric box is 260 by 300. The position test reads the 260 back as the lyric reader's
    // BoxWidth.
    rig.lyrics.SetBoxSize([] { return QSize(260, 300); });
    // The observer is registered before the window exists, so it sees everything the session
    // reports, and it is removed only after the window is gone.
    rig.session->AddObserver(&told);
    window = std::make_unique<TFrmMain>("", rig.Parts());
    // Running the start-up steps dresses the window from the chosen skin. The steps must live as
    // long as the window.
    steps = test::RunStartupSteps(*window, identity);
    // content has no parent until SetMusicWindow places it in the content area. service_panel and
    // field are its children, so deleting content frees them too.
    content = new FakeContent();
    service_panel = new QWidget(content);
    field = new QLineEdit(content);
    MainWindowHooks hooks;
    // Instead of opening real windows, the hooks record each call so tests can check what reached
    // them.
    hooks.on_add_and_play = [this](const std::vector<std::string>& files) {
      added.push_back(files);
    };
    hooks.search = [this](const std::string& keyword, const std::string& type) {
      searches.emplace_back(keyword, type);
    };
    window->SetHooks(std::move(hooks));
    window->SetMusicWindow(content, service_panel);
  }
  ~MainWindowViewTest() override {
    window.reset();
    steps.reset();
    delete content;
    rig.session->RemoveObserver(&told);
  }

  const SkinValues& skin() const { return CurrentSkin(); }
  // Where a control lies in the window, whichever part holds it.
  QRect InWindow(const QWidget* control) const {
    // Maps the control's origin through its parent widgets into window coordinates. Controls sit
    // inside different parts, such as the caption bar, account plate or transport bar, so their
    // own pos() is relative to those parts.
    return QRect(control->mapTo(window.get(), QPoint(0, 0)), control->size());
  }

  // A song file of the now-playing queue (WMA: the fake graph gives its clock).
  std::string AddSong(const std::string& name, const std::string& lrc = "") {
    // The file is not real audio. Only its path and the WMA type matter, because the fake
    // framework supplies the clock.
    const std::string path = home / name;
    test::WriteFile(path, "not really a WMA file");
    // Ids count down from -1 (-1, then -2), so each added song gets a distinct id.
    queue.Add(-static_cast<std::int32_t>(queue.Count() + 1), name, "标题 " + name, path, "WMA", "",
              "", "", lrc, 0, 0);
    return path;
  }

  void ShowWindow() {
    window->show();
    // Waits until the window is really exposed, so visibility, geometry and focus checks see the
    // shown state.
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window.get()));
  }

  test::TempDir home;
  test::ScriptedPrompter prompter;
  DeviceIdentityLibrary identity;
  test::PlayerRig rig;
  // Members are initialised in declaration order, so rig exists before these pointers and
  // references into it are taken.
  FakeFramework* framework = &rig.framework;
  TMusicFileList& queue = rig.session->NowPlaying();
  PlayerSession& session = *rig.session;
  // What the session tells the playlist window and the desktop.
  struct Told : PlayerObserver {
    // Counts OnRepaintLyrics calls; the position test expects at least one after a position tick.
    int lyric_repaints = 0;
    // Holds the last value passed to OnLyricBoxesVisible.
    bool lyric_boxes = false;
    // Counts OnSettled calls; the Space test only requires that it rose above zero.
    int settled = 0;
    void OnRepaintLyrics() override { ++lyric_repaints; }
    void OnLyricBoxesVisible(bool on) override { lyric_boxes = on; }
    void OnSettled() override { ++settled; }
  } told;
  // Held in unique_ptr so the destructor can control the order of teardown, and one test can
  // replace it.
  std::unique_ptr<TFrmMain> window;
  std::unique_ptr<StartupSteps> steps;
  FakeContent* content = nullptr;
  QWidget* service_panel = nullptr;
  QLineEdit* field = nullptr;
  // One entry per on_add_and_play call, so tests can tell no call apart from a call with an empty
  // list.
  std::vector<std::vector<std::string>> added;
  // Keyword and search type of each search hook call, in order.
  std::vector<std::pair<std::string, std::string>> searches;
};

TEST_F(MainWindowViewTest, DressingPlacesTheControlsWhereTheSkinSays) {
  // The dressing checks mean nothing unless every start-up step ran.
  ASSERT_EQ(steps->last_step(), StartupSteps::kLastStep);
  // Skin2.ini is the skin named "经典", as the skin menu test also shows.
  ASSERT_EQ(AppSettings().CurrSkinName, "经典");
  const SkinValues& s = skin();
  // The content panel: its size is given against 1024 x 768.
  EXPECT_EQ(window->content_panel()->geometry(),
            QRect(s.MP.Left, s.MP.top, 1024 + s.MP.width - 1024, 700 + s.MP.height - 768));
  // The panel's size comes from the skin's 1024 by 768 values adjusted to the 1024 by 700 window,
  // so its height is s.MP.height minus 68; its border takes the skin's MPBorderColor.
  EXPECT_EQ(window->content_panel()->borderColor(), ToQColor(s.mp.MPBorderColor));
  // The media column, its buttons stacked without gaps.
  EXPECT_EQ(window->media_column().geometry(),
            QRect(s.ImgMusicBt.Left, s.MP.top, window->media_column().ImgMusic->width(),
                  window->content_panel()->height()));
  // The first button sits at the column's origin, and each following one starts at the pixel where
  // the one above ends.
  EXPECT_EQ(window->media_column().ImgMusic->pos(), QPoint(0, 0));
  EXPECT_EQ(window->media_column().ImgVideo->y(), window->media_column().ImgMusic->height());
  EXPECT_EQ(window->media_column().ImgPic->y(),
            window->media_column().ImgVideo->y() + window->media_column().ImgVideo->height());
  EXPECT_EQ(window->media_column().ImgDownload->y(),
            window->media_column().ImgPic->y() + window->media_column().ImgPic->height());
  EXPECT_EQ(window->media_column().ImgSync->y(),
            window->media_column().ImgDownload->y() + window->media_column().ImgDownload->height());
  // The tabs side by side, each label centred on its tab, the host panel below them.
  EXPECT_EQ(window->second_tab_button()->x(),
            window->first_tab_button()->x() + window->first_tab_button()->width() + 2);
  // Each label is centred by integer division. A 100-pixel tab with a 61-pixel label puts the
  // label at tab x + 19.
  for (auto [tab, label] : {std::pair{window->first_tab_button(), window->first_tab_label()},
                            std::pair{window->second_tab_button(), window->second_tab_label()}}) {
    EXPECT_EQ(label->x(), tab->x() + (tab->width() - label->width()) / 2);
    EXPECT_EQ(label->y(), tab->y() + (tab->height() - label->height()) / 2);
  }
  // The host panel starts right under the tab buttons and is inset 8 pixels on the left, right and
  // bottom, so its width is the panel's width minus 16.
  const int panel_top = window->first_tab_button()->y() + window->first_tab_button()->height();
  EXPECT_EQ(window->content_area()->geometry(),
            QRect(8, panel_top, window->content_panel()->width() - 16,
                  window->content_panel()->height() - panel_top - 8));
  // The caption: logo, version after it, buttons counted from the right edge.
  EXPECT_EQ(InWindow(window->caption_bar().logo).topLeft(),
            QPoint(s.ImgCation.Left, s.ImgCation.Top));
  // right() is the logo's last pixel, so +1 gives the first pixel past it; the version starts 10
  // pixels after that.
  EXPECT_EQ(InWindow(window->caption_bar().lbVersion).x(),
            InWindow(window->caption_bar().logo).right() + 1 + 10);
  EXPECT_EQ(window->caption_bar().lbVersion->text(), "版本：1.0.0.4");
  // The caption buttons' Left values are offsets from the right edge, so the expected x adds them
  // to the 1024-pixel width.
  EXPECT_EQ(InWindow(window->caption_bar().ImgClose).topLeft(),
            QPoint(1024 + s.ImgCloseBt.Left, s.ImgCloseBt.Top));
  EXPECT_EQ(InWindow(window->caption_bar().ImgMax).topLeft(),
            QPoint(1024 + s.ImgMaxBt.Left, s.ImgMaxBt.Top));
  EXPECT_EQ(InWindow(window->caption_bar().ImgMin).topLeft(),
            QPoint(1024 + s.ImgMinBt.Left, s.ImgMinBt.Top));
  EXPECT_EQ(InWindow(window->caption_bar().ImgMenu).topLeft(),
            QPoint(1024 + s.ImgMenuBt.Left, s.ImgMenuBt.Top));
  // The XCh button is hidden in this skin.
  EXPECT_TRUE(window->caption_bar().ImgXCh->isHidden());
  // The caption strip spans the full 1024-pixel width and is 34 pixels high.
  EXPECT_EQ(InWindow(window->caption_bar().caption_strip), QRect(0, 0, 1024, 34))
      << "the caption strip";
  // The banner, the face and the account texts on the user plate.
  EXPECT_EQ(InWindow(&window->banner()),
            QRect(s.FlashCtrl.Left, s.FlashCtrl.Top, s.FlashCtrl.Width, s.FlashCtrl.Height));
  EXPECT_EQ(InWindow(window->account_plate().face),
            QRect(s.ImgUserInfoDefault.Left, s.ImgUserInfoDefault.Top, s.ImgUserInfoDefault.width,
                  s.ImgUserInfoDefault.height));
  const QPoint plate(s.ImgUserInfo.Left, s.ImgUserInfo.Top);
  // Nick, login and register texts are placed at fixed offsets from the plate's skin position. The
  // register link follows the login link with a 12-pixel gap, on the row at y 60.
  EXPECT_EQ(InWindow(window->account_plate().LbNick).topLeft(), plate + QPoint(96, 12));
  EXPECT_EQ(InWindow(window->account_plate().register_link).topLeft(),
            plate + QPoint(96 + window->account_plate().login_link->width() + 12, 60));
  // The information labels sit in rows of fixed-size cells. Label 1 is at (490, 34) in a 90 by 20
  // cell, and label 12 is the third 76-pixel cell from x 258, on the row at y 58.
  EXPECT_EQ(InWindow(window->account_plate().VxImgLabel[1]),
            QRect(plate + QPoint(490, 34), QSize(90, 20)));
  EXPECT_EQ(InWindow(window->account_plate().VxImgLabel[12]),
            QRect(plate + QPoint(258 + 2 * 76, 58), QSize(76, 20)));
  // The bottom bar: four panels 3 pixels above the bottom edge, each after the one before, the
  // progress bar 5 pixels above them.
  const int bar_h = SkinPixmap(s.BP.BorderLeft).height();
  // The panels' top is the window height minus the height of the bar's left border picture, minus
  // 3 pixels of margin.
  const int top = 700 - bar_h - 3;
  EXPECT_EQ(window->transport_bar().title_panel->geometry().topLeft(), QPoint(2, top));
  EXPECT_EQ(
      window->transport_bar().play_panel->x(),
      window->transport_bar().title_panel->x() + window->transport_bar().title_panel->width());
  EXPECT_EQ(window->transport_bar().stop_mode_panel->x(),
            window->transport_bar().play_panel->x() + window->transport_bar().play_panel->width());
  EXPECT_EQ(window->transport_bar().sound_panel->x(),
            window->transport_bar().stop_mode_panel->x() +
                window->transport_bar().stop_mode_panel->width());
  // The last panel ends 3 pixels in from the right edge; right() gives 1021 for a 1024-pixel
  // window.
  EXPECT_EQ(window->transport_bar().sound_panel->geometry().right(), 1024 - 3);
  for (TBKPanel* p : {window->transport_bar().play_panel, window->transport_bar().stop_mode_panel,
                      window->transport_bar().sound_panel})
    EXPECT_EQ(p->y(), top);
  const int pro_h = SkinPixmap(s.MainProBar.ImgMainProBarBk).height();
  // The progress bar starts at x 3, is 1012 pixels wide (1024 - 12), and its bottom lies 5 pixels
  // above the panels.
  EXPECT_EQ(window->transport_bar().ProBar->geometry(),
            QRect(3, top - pro_h - 5, 1024 - 12, pro_h));
  // Pause lies under play, at its place; the stop button shows its stopped look.
  EXPECT_EQ(window->transport_bar().ImgPause->pos(), window->transport_bar().ImgPlay->pos());
  // Before anything plays, Play is visible and Pause is hidden at the same spot. Image style 1 is
  // the stop button's stopped look.
  EXPECT_FALSE(window->transport_bar().ImgPlay->isHidden());
  EXPECT_TRUE(window->transport_bar().ImgPause->isHidden());
  EXPECT_EQ(window->transport_bar().ImgPlayStop->imageStyle(), 1u);
  // The volume starts at 70. The sound test expects this to become volume fraction 0.7.
  EXPECT_EQ(window->transport_bar().VolBar->position(), 70);
  EXPECT_EQ(window->transport_bar().normal_window_button->pos(),
            QPoint(s.BP.ImgNormalBtnLeft, s.BP.ImgNormalBtnTop));
  EXPECT_EQ(window->transport_bar().mini_window_button->pos(),
            QPoint(s.BP.ImgMiniBtnLeft, s.BP.ImgMiniBtnTop));
  // The search type's caption over its button.
  EXPECT_EQ(window->search_bar().type_caption->x(), window->search_bar().ImgSearchType->x() + 5);
  // The type caption sits 5 pixels in from its button, is 20 pixels narrower, and ends 3 pixels
  // above the button's bottom edge.
  EXPECT_EQ(window->search_bar().type_caption->width(),
            window->search_bar().ImgSearchType->width() - 20);
  EXPECT_EQ(
      window->search_bar().type_caption->geometry().bottom() + 1,
      window->search_bar().ImgSearchType->y() + window->search_bar().ImgSearchType->height() - 3);
  // Colours: labels, titles, links, the bars' fill.
  const QColor label = ToQColor(s.Colors.LabelColor);
  const QColor sel = ToQColor(s.Colors.SelColor);
  // The window's own text colour is the label colour, and the account texts inherit it; titles,
  // the type caption and the selected tab use SelColor instead.
  EXPECT_EQ(TextColor(window.get()), label);
  EXPECT_EQ(TextColor(window->account_plate().LbNick), label);
  EXPECT_EQ(TextColor(window->account_plate().community_title), sel);
  EXPECT_EQ(TextColor(window->account_plate().info_title), sel);
  EXPECT_EQ(TextColor(window->search_bar().type_caption), sel);
  EXPECT_EQ(TextColor(window->first_tab_label()), sel);
  // The second tab's label is not selected, so it uses the content panel's own label colour.
  EXPECT_EQ(TextColor(window->second_tab_label()), ToQColor(s.mp.LabelColor));
  for (int i = 1; i <= 12; ++i)
    EXPECT_EQ(window->account_plate().VxImgLabel[i]->fontColor(), label) << i;
  // The bars' fill pictures are solid SelColor, so checking one pixel is enough.
  EXPECT_EQ(window->transport_bar().VolBar->fillBmp().toImage().pixelColor(0, 0), sel);
  EXPECT_EQ(window->transport_bar().ProBar->fillBmp().toImage().pixelColor(0, 0), sel);

  // The pictures each control takes.
  struct Picture {
    // References into the window's controls and the current skin, valid only while neither changes
    // within this test.
    const char* what;
    const QPixmap& shown;
    const std::string& path;
  };
  // Each row pairs a picture a control shows with the skin path it should come from, covering
  // normal, second and hover pictures and the labels' active and inactive bitmaps.
  const Picture pictures[] = {
      {"ImgMusic second", window->media_column().ImgMusic->vxPicture1(), s.ImgMusicBt.ImgMusicBt2},
      {"ImgVideo normal", window->media_column().ImgVideo->vxPicture(), s.ImgMovieBt.ImgMovieBt1},
      {"ImgSync hover", window->media_column().ImgSync->vxPicture2(), s.ImgSyncBt.ImgSyncBt3},
      {"ImgTab1 normal", window->first_tab_button()->vxPicture(), s.Tab.Normal},
      {"ImgTab1 second", window->first_tab_button()->vxPicture1(), s.Tab.selected},
      {"ImgPlay", window->transport_bar().ImgPlay->vxPicture(), s.PlayBtn.bt1},
      {"ImgPause", window->transport_bar().ImgPause->vxPicture(), s.PlayPause.bt1},
      {"ImgPlayStop shown", window->transport_bar().ImgPlayStop->picture(), s.PlayStop.bt2},
      {"ImgVoice", window->transport_bar().ImgVoice->vxPicture(), s.MainFrmVoice.ImgVoice1},
      {"ImgPlayType", window->transport_bar().ImgPlayType->vxPicture(),
       s.MainFrmPlayType.ImgMainNormalPlay1},
      {"ImgSearchType", window->search_bar().ImgSearchType->vxPicture(),
       s.ImgSearchStyle.ImgSearchStyle},
      {"ImgMusicSch hover", window->search_bar().ImgMusicSch->vxPicture2(),
       s.ImgMusicSch.ImgMusicSch3},
      {"ImgClose", window->caption_bar().ImgClose->vxPicture(), s.ImgCloseBt.ImgCloseBt1},
      {"normal window button", window->transport_bar().normal_window_button->vxPicture(),
       s.BP.ImgNormalBtn},
      {"mini window button hover", window->transport_bar().mini_window_button->vxPicture2(),
       s.BP.ImgMiniBtn1},
      {"service link", window->account_plate().VxImgLabel[1]->activeBmp(), s.StarSpaceIco.Icon},
      {"service link off", window->account_plate().VxImgLabel[6]->disActiveBMp(),
       s.StarSpaceIco.Icon1},
      {"diary", window->account_plate().VxImgLabel[7]->activeBmp(), s.TP.diary},
      {"board", window->account_plate().VxImgLabel[8]->activeBmp(), s.TP.MusicBox},
      {"charge", window->account_plate().VxImgLabel[12]->activeBmp(), s.TP.repay},
      {"volume handle", window->transport_bar().VolBar->dragBmp(), s.MainVolBar.ImgMainVolBarDrag},
      {"progress track", window->transport_bar().ProBar->bgBmp(), s.MainProBar.ImgMainProBarBk},
      {"bar left", window->transport_bar().stop_mode_panel->leftBmp(), s.BP.BorderLeft},
  };
  for (const Picture& p : pictures)
    EXPECT_TRUE(SamePicture(p.shown, p.path)) << p.what;
  // The play-mode button starts in mode 0 and shows that mode's hint.
  EXPECT_EQ(window->transport_bar().ImgPlayType->toolTip(), "顺序播放");
}

TEST_F(MainWindowViewTest, ResizingKeepsTheAnchoredControlsAtTheirEdges) {
  // The window is shown first, so the resize below lays out a visible window.
  ShowWindow();
  const QRect panel = window->content_panel()->geometry();
  const QRect search = window->search_bar().geometry();
  // The search bar's distance to the panel's right edge is measured before resizing, to check that
  // it keeps that distance afterwards.
  const int search_right = window->content_panel()->width() - search.right();
  // 1280 by 800 is 256 pixels wider and 100 higher than the starting size, the amounts used in the
  // checks below.
  window->resize(1280, 800);
  // The content panel grows by exactly the window's growth and keeps its top-left corner.
  EXPECT_EQ(window->content_panel()->geometry(), panel.adjusted(0, 0, 256, 100));
  EXPECT_EQ(window->content_area()->width(), window->content_panel()->width() - 16);
  EXPECT_EQ(window->media_column().height(), window->content_panel()->height());
  EXPECT_EQ(window->content_panel()->width() - window->search_bar().geometry().right(),
            search_right);
  // The close button stays at the same offset from the new right edge.
  EXPECT_EQ(InWindow(window->caption_bar().ImgClose).x(), 1280 + skin().ImgCloseBt.Left);
  EXPECT_EQ(InWindow(window->caption_bar().caption_strip).width(), 1280)
      << "the caption strip follows the width";
  // The face keeps its place at the left; the banner and the information links keep theirs
  // against the right edge, as far from it as in the 1024-wide window.
  EXPECT_EQ(InWindow(&window->banner()).topLeft(),
            QPoint(skin().FlashCtrl.Left + 256, skin().FlashCtrl.Top));
  EXPECT_EQ(InWindow(window->account_plate().face).topLeft(),
            QPoint(skin().ImgUserInfoDefault.Left, skin().ImgUserInfoDefault.Top));
  // Label 6 is the third 90-pixel cell after x 490, shifted right by the 256-pixel growth.
  EXPECT_EQ(InWindow(window->account_plate().VxImgLabel[6]).x(),
            skin().ImgUserInfo.Left + 490 + 2 * 90 + 256);
  EXPECT_EQ(window->transport_bar().sound_panel->geometry().right(), 1280 - 3);
  EXPECT_EQ(window->transport_bar().title_panel->x(), 2);
  EXPECT_EQ(
      window->transport_bar().play_panel->x(),
      window->transport_bar().title_panel->x() + window->transport_bar().title_panel->width());
  // The bottom panels follow the new bottom edge, 3 pixels above it.
  EXPECT_EQ(window->transport_bar().title_panel->y(),
            800 - window->transport_bar().title_panel->height() - 3);
  EXPECT_EQ(
      window->transport_bar().ProBar->geometry(),
      QRect(3,
            window->transport_bar().title_panel->y() - window->transport_bar().ProBar->height() - 5,
            1280 - 12, window->transport_bar().ProBar->height()));
  EXPECT_EQ(content->geometry(), window->content_area()->rect())
      << "the content window fills its host";
  // The mask covers the top-left corner and the middle of the bottom edge but not the bottom-left
  // corner, so only the bottom corners are rounded.
  EXPECT_TRUE(window->mask().contains(QPoint(0, 0)));
  EXPECT_TRUE(window->mask().contains(QPoint(640, 799)));
  EXPECT_FALSE(window->mask().contains(QPoint(0, 799))) << "round bottom corners";
}

TEST_F(MainWindowViewTest, TheBackgroundCarriesTheUserPlate) {
  const SkinValues& s = skin();
  // grab() paints the window into a pixmap without showing it, so the background is checked as
  // painted.
  const QImage shot = window->grab().toImage();
  const QImage plate = SkinImage(s.ImgUserInfo.ImgUserInfo);
  const QImage right = SkinImage(s.TP.TP_Right);
  ASSERT_FALSE(plate.isNull());
  // A point inside the plate away from the controls, and one inside its right end: both
  // opaque in their pictures, so the window shows exactly their colour.
  const QPoint in_plate(150, 80);
  // Only a fully opaque pixel can match exactly; a translucent one would blend with what lies
  // under it.
  ASSERT_EQ(plate.pixelColor(in_plate).alpha(), 255);
  EXPECT_EQ(shot.pixelColor(in_plate + QPoint(s.ImgUserInfo.Left, s.ImgUserInfo.Top)),
            plate.pixelColor(in_plate));
  const QPoint in_right(right.width() / 2, 80);
  ASSERT_EQ(right.pixelColor(in_right).alpha(), 255);
  // The right end picture is drawn with its right edge 15 pixels in from the window's right edge,
  // at the plate's top.
  EXPECT_EQ(shot.pixelColor(in_right + QPoint(1024 - right.width() - 15, s.ImgUserInfo.Top)),
            right.pixelColor(in_right));
  // Outside the plate the back colour shows.
  EXPECT_EQ(shot.pixelColor(5, 300), ToQColor(s.Colors.BackColor));
}

TEST_F(MainWindowViewTest, TheCaptionMovesAndMaximisesTheWindow) {
  window->move(100, 100);
  ShowWindow();
  const QPoint start = window->pos();
  // Sends a synthetic mouse event straight to target. A move event carries no triggering button,
  // only the held buttons, as Qt's mouse events expect.
  auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent e(type, QPointF(local), global,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
  };
  // Pressing on the caption and moving drags the window along (by itself where the desktop
  // cannot move it).
  QWidget* caption = window->caption_bar().caption_strip;
  send(caption, QEvent::MouseButtonPress, QPoint(300, 10), Qt::LeftButton);
  send(caption, QEvent::MouseMove, QPoint(350, 40), Qt::LeftButton);
  send(caption, QEvent::MouseButtonRelease, QPoint(350, 40), Qt::NoButton);
  // The press at (300, 10) and the move to (350, 40) move the window by the same (50, 30).
  EXPECT_EQ(window->pos(), start + QPoint(50, 30));
  // A click without moving leaves it where it is; so does moving without the button.
  send(window->caption_bar().lbVersion, QEvent::MouseButtonPress, QPoint(2, 2), Qt::LeftButton);
  send(window->caption_bar().lbVersion, QEvent::MouseButtonRelease, QPoint(2, 2), Qt::NoButton);
  // A move with no button held after the release must not move the window.
  send(caption, QEvent::MouseMove, QPoint(500, 20), Qt::NoButton);
  EXPECT_EQ(window->pos(), start + QPoint(50, 30));

  // The maximise button, and a double-click on the caption, switch between the two sizes.
  window->ImgMaxClick();
  EXPECT_TRUE(window->isMaximized());
  EXPECT_EQ(window->caption_bar().ImgMax->imageStyle(), 1u);
  QTest::mouseDClick(caption, Qt::LeftButton);
  EXPECT_FALSE(window->isMaximized());
  EXPECT_EQ(window->caption_bar().ImgMax->imageStyle(), 0u);
}

TEST_F(MainWindowViewTest, TheLogoAndThePartsSurfacesMoveTheWindowButNotTheirControls) {
  window->move(100, 100);
  ShowWindow();
  auto send = [](QWidget* target, QEvent::Type type, QPoint local, Qt::MouseButtons buttons) {
    const QPointF global = target->mapToGlobal(QPointF(local));
    QMouseEvent e(type, QPointF(local), global,
                  type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, buttons,
                  Qt::NoModifier);
    QCoreApplication::sendEvent(target, &e);
  };
  // Presses at from, moves 20 right and 10 down with the button held, releases, and returns how
  // far the window moved.
  auto drag = [&](QWidget* target, QPoint from) {
    const QPoint before = window->pos();
    send(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    send(target, QEvent::MouseMove, from + QPoint(20, 10), Qt::LeftButton);
    send(target, QEvent::MouseButtonRelease, from + QPoint(20, 10), Qt::NoButton);
    return window->pos() - before;
  };
  // The logo.
  EXPECT_EQ(drag(window->caption_bar().logo, QPoint(2, 2)), QPoint(20, 10));
  // The account plate's own surface between the face and the texts is the window's: the press
  // goes to the plate, which leaves it to the window.
  QWidget* plate = window->account_plate().face->parentWidget();
  // The face's parent is the account plate itself; the cast confirms it before using it as a drag
  // target.
  ASSERT_NE(qobject_cast<TAccountPlate*>(plate), nullptr);
  // 4 pixels right of the face's top-right corner, 10 down, lies a spot with no child widget, so
  // the press lands on the plate itself.
  const QPoint gap = window->account_plate().face->geometry().topRight() + QPoint(4, 10);
  ASSERT_EQ(plate->childAt(gap), nullptr);
  EXPECT_EQ(drag(plate, gap), QPoint(20, 10));
  // A control on a part does not move the window.
  EXPECT_EQ(drag(window->account_plate().VxImgLabel[2], QPoint(2, 2)), QPoint(0, 0));
  // The banner's page viewport is a control too: dragging there leaves the window in place.
  EXPECT_EQ(drag(window->banner().page_view->viewport(), QPoint(5, 5)), QPoint(0, 0));
  // A maximised window stays, and keeps its parts placed.
  window->ImgMaxClick();
  ASSERT_TRUE(window->isMaximized());
  // A maximised window must not be dragged, so its position is recorded and must stay the same.
  const QPoint maximised_at = window->pos();
  send(window->caption_bar().caption_strip, QEvent::MouseButtonPress, QPoint(300, 10),
       Qt::LeftButton);
  send(window->caption_bar().caption_strip, QEvent::MouseMove, QPoint(350, 40), Qt::LeftButton);
  send(window->caption_bar().caption_strip, QEvent::MouseButtonRelease, QPoint(350, 40),
       Qt::NoButton);
  EXPECT_EQ(window->pos(), maximised_at);
  // After maximising, the close button follows the larger width, while the banner and face return
  // to the positions the skin gives them.
  EXPECT_EQ(InWindow(window->caption_bar().ImgClose).x(), window->width() + skin().ImgCloseBt.Left);
  EXPECT_EQ(InWindow(&window->banner()).topLeft(),
            QPoint(skin().FlashCtrl.Left, skin().FlashCtrl.Top));
  EXPECT_EQ(InWindow(window->account_plate().face).topLeft(),
            QPoint(skin().ImgUserInfoDefault.Left, skin().ImgUserInfoDefault.Top));
  // Restores the window, leaving it unmaximised for teardown.
  window->ImgMaxClick();
}

TEST_F(MainWindowViewTest, EveryPartDressesItselfOnceOnASkinSwitch) {
  ShowWindow();
  struct Part {
    const char* name;
    // Held in unique_ptr because QSignalSpy cannot be copied or moved, while the aggregate array
    // needs movable elements.
    std::unique_ptr<QSignalSpy> dressed;
  };
  // Each part's dressed signal gets a spy. The caption bar and account plate are reached as the
  // parents of their controls, and a failed cast leaves the spy invalid, which the next loop
  // catches.
  Part parts[] = {
      {"caption bar",
       std::make_unique<QSignalSpy>(
           qobject_cast<TCaptionBar*>(window->caption_bar().caption_strip->parentWidget()),
           &TCaptionBar::dressed)},
      {"account plate",
       std::make_unique<QSignalSpy>(
           qobject_cast<TAccountPlate*>(window->account_plate().face->parentWidget()),
           &TAccountPlate::dressed)},
      {"banner", std::make_unique<QSignalSpy>(&window->banner(), &TBanner::dressed)},
      {"search bar", std::make_unique<QSignalSpy>(&window->search_bar(), &TSearchBar::dressed)},
      {"media column",
       std::make_unique<QSignalSpy>(&window->media_column(), &TMediaColumn::dressed)},
  };
  for (const Part& part : parts)
    ASSERT_TRUE(part.dressed->isValid()) << part.name;
  // The third skin menu item switches to Skin3.ini. The ASSERT checks that the close button's
  // picture path now names skin3, so the switch really happened.
  window->caption_bar().pmSkin->actions()[2]->trigger();  // "中国红"
  ASSERT_NE(CurrentSkin().ImgCloseBt.ImgCloseBt1.find("skin3"), std::string::npos);
  // Exactly one dressed signal per part: a skin switch must not dress any part twice.
  for (const Part& part : parts)
    EXPECT_EQ(part.dressed->count(), 1) << part.name;
  // Each is then where the window puts it, in the new skin.
  EXPECT_TRUE(SamePicture(window->caption_bar().ImgClose->vxPicture(),
                          CurrentSkin().ImgCloseBt.ImgCloseBt1));
  EXPECT_EQ(InWindow(window->caption_bar().ImgClose).x(), 1024 + CurrentSkin().ImgCloseBt.Left);
  // After the switch the search bar is as high as the taller of the first tab and the type button,
  // and it ends 9 pixels from the panel's right edge.
  EXPECT_EQ(window->search_bar().height(), std::max(window->first_tab_button()->height(),
                                                    window->search_bar().ImgSearchType->height()));
  EXPECT_EQ(window->search_bar().geometry().right(), window->content_panel()->width() - 9);
  EXPECT_EQ(window->media_column().width(), window->media_column().ImgMusic->width());
  EXPECT_TRUE(
      SamePicture(window->account_plate().VxImgLabel[8]->activeBmp(), CurrentSkin().TP.MusicBox));
}

TEST_F(MainWindowViewTest, TheSkinMenuSwitchesAndTheWindowRedresses) {
  const QList<QAction*> items = window->caption_bar().pmSkin->actions();
  ASSERT_EQ(items.size(), 3);
  EXPECT_EQ(items[0]->text(), "清新");
  EXPECT_EQ(items[1]->text(), "经典");
  EXPECT_EQ(items[2]->text(), "中国红");
  // The checked item matches the skin in system.ini, Skin2, the second item.
  EXPECT_TRUE(items[1]->isChecked());
  items[2]->trigger();
  // The items are exclusive: checking the third unchecks the second.
  EXPECT_TRUE(items[2]->isChecked());
  EXPECT_FALSE(items[1]->isChecked());
  EXPECT_EQ(AppSettings().CurrSkinFile, "Skin3.ini");
  // The choice is also written back to system.ini, so it is kept for the next start.
  EXPECT_NE(test::ReadFile(home / "system.ini").find("Skin3.ini"), std::string::npos);
  EXPECT_TRUE(SamePicture(window->transport_bar().ImgPlay->vxPicture(), CurrentSkin().PlayBtn.bt1));
  EXPECT_NE(CurrentSkin().PlayBtn.bt1.find("skin3"), std::string::npos);
  EXPECT_EQ(TextColor(window->account_plate().community_title),
            ToQColor(CurrentSkin().Colors.SelColor));
  // The painted background takes the new skin's back colour at the same spot as before.
  EXPECT_EQ(window->grab().toImage().pixelColor(5, 300), ToQColor(CurrentSkin().Colors.BackColor));
}

TEST_F(MainWindowViewTest, TheMusicViewAndTheTwoTabs) {
  ShowWindow();
  EXPECT_EQ(window->view(), MainView::kMusic);
  EXPECT_EQ(window->content_window(), content);
  EXPECT_EQ(content->parentWidget(), window->content_area());
  EXPECT_EQ(content->geometry(), window->content_area()->rect());
  EXPECT_TRUE(content->isVisible());
  // Image style 1 marks the selected view button, 0 the others.
  EXPECT_EQ(window->media_column().ImgMusic->imageStyle(), 1u);
  for (TVxImage* b : {window->media_column().ImgVideo, window->media_column().ImgPic,
                      window->media_column().ImgDownload})
    EXPECT_EQ(b->imageStyle(), 0u);
  EXPECT_EQ(window->first_tab_label()->text(), "我的音乐");
  EXPECT_EQ(window->second_tab_label()->text(), "Miravon排行音榜");
  EXPECT_TRUE(window->second_tab_label()->isVisible());
  EXPECT_TRUE(window->search_bar().isVisible());
  EXPECT_TRUE(window->transport_bar().ImgPlayType->isVisible());
  EXPECT_EQ(window->tab_index(), 0);
  // The service panel belongs to the second tab and stays hidden while the first tab is selected.
  EXPECT_FALSE(service_panel->isVisible());

  // Choosing the second tab swaps the tab pictures and label colours and shows the service panel.
  window->LabelTab2Click();
  EXPECT_EQ(window->tab_index(), 1);
  EXPECT_EQ(window->first_tab_button()->imageStyle(), 0u);
  EXPECT_EQ(window->second_tab_button()->imageStyle(), 1u);
  EXPECT_EQ(TextColor(window->second_tab_label()), ToQColor(skin().Colors.SelColor));
  EXPECT_EQ(TextColor(window->first_tab_label()), ToQColor(skin().mp.LabelColor));
  EXPECT_TRUE(service_panel->isVisible());

  // A click on the first tab's label selects that tab, just as its button would.
  QTest::mouseClick(window->first_tab_label(), Qt::LeftButton);
  EXPECT_EQ(window->tab_index(), 0);
  EXPECT_EQ(window->first_tab_button()->imageStyle(), 1u);
  EXPECT_FALSE(service_panel->isVisible());
  EXPECT_TRUE(content->isVisible());

  // The other views have no content windows yet: their buttons change nothing.
  for (TVxImage* b : {window->media_column().ImgVideo, window->media_column().ImgPic,
                      window->media_column().ImgDownload, window->media_column().ImgSync})
    QTest::mouseClick(b, Qt::LeftButton);
  EXPECT_EQ(window->view(), MainView::kMusic);
  EXPECT_EQ(window->media_column().ImgMusic->imageStyle(), 1u);
  EXPECT_EQ(window->content_window(), content);
}

TEST_F(MainWindowViewTest, TheDownloadViewShowsTheDownloadWindow) {
  ShowWindow();
  auto downloads = std::make_unique<QWidget>();
  // The download window is supplied before the click, so no hook has to make it.
  window->SetDownloadWindow(downloads.get());
  QTest::mouseClick(window->media_column().ImgDownload, Qt::LeftButton);
  EXPECT_EQ(window->view(), MainView::kDownload);
  EXPECT_EQ(window->content_window(), downloads.get());
  EXPECT_EQ(downloads->parentWidget(), window->content_area());
  EXPECT_EQ(downloads->geometry(), window->content_area()->rect());
  EXPECT_TRUE(downloads->isVisible());
  EXPECT_FALSE(content->isVisible());
  EXPECT_EQ(window->media_column().ImgDownload->imageStyle(), 1u);
  EXPECT_EQ(window->media_column().ImgMusic->imageStyle(), 0u);
  EXPECT_EQ(window->first_tab_label()->text(), "我的下载");
  // The download view hides the second tab, the window-size buttons and the search bar.
  for (QWidget* hidden : std::initializer_list<QWidget*>{
           window->second_tab_label(), window->second_tab_button(),
           window->transport_bar().normal_window_button, window->transport_bar().mini_window_button,
           &window->search_bar()})
    EXPECT_FALSE(hidden->isVisible());
  // The small notice sits beside the downloads button.
  EXPECT_EQ(window->DownloadHintPosition(),
            QPoint(window->media_column().ImgDownload->x() +
                       window->media_column().ImgDownload->width() - 10,
                   window->media_column().y() + window->media_column().ImgDownload->y() + 10));

  // Back to the music view: the playlist window comes back in front.
  QTest::mouseClick(window->media_column().ImgMusic, Qt::LeftButton);
  EXPECT_EQ(window->view(), MainView::kMusic);
  EXPECT_TRUE(content->isVisible());
  EXPECT_FALSE(downloads->isVisible());
  EXPECT_TRUE(window->search_bar().isVisible());
  EXPECT_TRUE(window->second_tab_label()->isVisible());
  // The download window is its owner's: the main window hands it back when it goes.
  window.reset();
  EXPECT_EQ(downloads->parentWidget(), nullptr);
}

TEST_F(MainWindowViewTest, TheSearchBoxHintAndItsTypeMenu) {
  QLineEdit* edit = window->search_bar().query_edit;
  const QString hint = "请在这儿输入搜索关键字";
  // The hint is a placeholder in grey, not text: nothing to select, nothing searched for.
  EXPECT_EQ(edit->placeholderText(), hint);
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(edit->palette().color(QPalette::Text), QColor(Qt::black));
  EXPECT_NE(edit->palette().color(QPalette::PlaceholderText), QColor(Qt::black));
  QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &in);
  // The selection is read only after pending events have run.
  QCoreApplication::processEvents();
  EXPECT_EQ(edit->selectedText(), QString());
  // Entering selects everything typed before.
  edit->setText("周杰伦");
  QCoreApplication::sendEvent(edit, &in);
  QCoreApplication::processEvents();
  // Focus coming in with text present selects all of it, so typing replaces it.
  EXPECT_EQ(edit->selectedText(), "周杰伦");
  // A menu taking the focus for a while is no leaving.
  QFocusEvent popup(QEvent::FocusOut, Qt::PopupFocusReason);
  // A popup reason, for example the type menu opening, does not count as leaving, so the text is
  // kept.
  QCoreApplication::sendEvent(edit, &popup);
  EXPECT_EQ(edit->text(), "周杰伦");
  // Enter searches with the chosen type.
  window->SearchTypeChosen(window->search_bar().lyrics_item);
  QTest::keyClick(edit, Qt::Key_Return);
  ASSERT_EQ(searches.size(), 1u);
  // The search hook gets the typed keyword and the type chosen just before.
  EXPECT_EQ(searches[0], (std::pair<std::string, std::string>{"周杰伦", "lyrics"}));
  // Leaving gives the hint back, whatever was typed.
  QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
  QCoreApplication::sendEvent(edit, &out);
  // Any other focus-out clears the text, so the placeholder shows again.
  EXPECT_EQ(edit->text(), QString());
  EXPECT_EQ(edit->placeholderText(), hint);

  // The type menu: one checked item, its caption on the button.
  struct Choice {
    QAction* item;
    const char* type;
    const char* caption;
  };
  // Triggering each item sets the search type string, puts the item's caption on the type button,
  // and leaves only that item checked.
  for (const Choice c : {Choice{window->search_bar().lyrics_item, "lyrics", "歌词"},
                         Choice{window->search_bar().album_item, "album", "专辑"},
                         Choice{window->search_bar().song_name_item, "song", "歌曲名称"}}) {
    c.item->trigger();
    EXPECT_EQ(window->search_type(), c.type);
    EXPECT_EQ(window->search_bar().type_caption->text(), c.caption);
    for (QAction* other : {window->search_bar().song_name_item, window->search_bar().lyrics_item,
                           window->search_bar().album_item})
      EXPECT_EQ(other->isChecked(), other == c.item) << c.caption;
  }
  // The menu opens just below the type button.
  const QPoint origin = window->mapToGlobal(QPoint(0, 0));
  // The expected point is the window's screen origin plus the panel, search bar and type button
  // offsets, 1 pixel right, and below the button's height plus 10 pixels.
  const QPoint expected(origin.x() + window->content_panel()->x() + window->search_bar().x() +
                            window->search_bar().ImgSearchType->x() + 1,
                        origin.y() + window->content_panel()->y() + window->search_bar().y() +
                            window->search_bar().ImgSearchType->height() + 10);
  EXPECT_EQ(window->SearchTypeMenuPosition(), expected);
  ShowWindow();
  QTest::mouseClick(window->search_bar().type_caption, Qt::LeftButton);
  EXPECT_TRUE(window->search_bar().type_menu->isVisible());
  // The menu is closed so the open popup does not carry into teardown.
  window->search_bar().type_menu->close();
}

TEST_F(MainWindowViewTest, SpacePlaysAndPausesFromAnywhereInTheWindow) {
  AddSong("one.wma");
  ShowWindow();
  // In the search box the blank is only typed: the music is left alone.
  window->search_bar().query_edit->setFocus();
  // Clearing first means the later text check sees exactly the typed keys.
  window->search_bar().query_edit->clear();
  QTest::keyClicks(window->search_bar().query_edit, "a b");
  EXPECT_EQ(window->search_bar().query_edit->text(), QStringLiteral("a b"));
  // The space went into the text, and playback stayed stopped.
  EXPECT_EQ(session.state(), PlayState::kStopped);
  // Outside a text field Space plays.
  QTest::keyClick(content, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(session.current_path(), queue.At(0)->FilePath.str());
  EXPECT_TRUE(window->transport_bar().ImgPlay->isHidden());
  EXPECT_FALSE(window->transport_bar().ImgPause->isHidden());
  EXPECT_TRUE(session.position_timer_enabled());
  EXPECT_EQ(window->transport_bar().ImgPlayStop->imageStyle(), 0u);
  // A read-only field takes no text: there Space still plays and pauses.
  window->search_bar().query_edit->setReadOnly(true);
  QTest::keyClick(window->search_bar().query_edit, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPaused);
  QTest::keyClick(window->search_bar().query_edit, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  window->search_bar().query_edit->setReadOnly(false);
  // The read-only presses added nothing to the text.
  EXPECT_EQ(window->search_bar().query_edit->text(), QStringLiteral("a b"));
  // In the content window: pause, then play again; the key stops at the window.
  QTest::keyClick(content, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPaused);
  EXPECT_FALSE(window->transport_bar().ImgPlay->isHidden());
  // Pausing stops the position timer and shows Play again.
  EXPECT_FALSE(session.position_timer_enabled());
  // A text field of the content window (a list being named) types its blank too.
  field->setFocus();
  QTest::keyClick(field, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPaused);
  EXPECT_EQ(field->text(), QStringLiteral(" "));
  content->setFocus();
  QTest::keyClick(content, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(content->keys, 0);
  // A held key does not toggle again; other keys and other windows are left alone.
  QTest::keyPress(content, Qt::Key_Space, Qt::NoModifier);
  QKeyEvent repeat(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, " ", true);
  QCoreApplication::sendEvent(content, &repeat);
  EXPECT_EQ(session.state(), PlayState::kPaused);
  QTest::keyClick(content, Qt::Key_A);
  // A key other than Space passes through to the content window.
  EXPECT_EQ(content->keys, 1);
  QWidget other;
  // Space in a widget outside the main window is left alone.
  QTest::keyClick(&other, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPaused);
  // The session reported at least one settled state during the toggles.
  EXPECT_GT(told.settled, 0);
}

// The caller owns the returned QMimeData; drag and drop events only borrow it.
QMimeData* FileDrag(const std::vector<std::string>& paths) {
  auto* mime = new QMimeData();
  QList<QUrl> urls;
  for (const std::string& p : paths)
    urls.push_back(QUrl::fromLocalFile(QString::fromStdString(p)));
  mime->setUrls(urls);
  return mime;
}

// The video, picture and download views ask for their windows the first time they are picked,
// and once only; a dropped video opens the video view and so makes its window too.
TEST_F(MainWindowViewTest, TheViewWindowsAreMadeWhenTheirViewIsFirstPicked) {
  ShowWindow();
  std::vector<MainView> made;
  std::vector<std::unique_ptr<QWidget>> windows;
  // The hook is assigned after SetHooks, through hooks(). It has to call the matching setter
  // itself, as the window expects the view window to exist once the hook returns.
  window->hooks().make_view_window = [&](MainView view) {
    made.push_back(view);
    windows.push_back(std::make_unique<QWidget>());
    QWidget* w = windows.back().get();
    if (view == MainView::kVideo)
      window->SetVideoWindow(w, nullptr);
    else if (view == MainView::kPicture)
      window->SetPictureWindow(w, nullptr);
    else
      window->SetDownloadWindow(w);
  };
  std::vector<std::vector<std::string>> videos;
  window->hooks().on_add_videos_and_play = [&](const std::vector<std::string>& files) {
    videos.push_back(files);
  };
  EXPECT_TRUE(made.empty()) << "a view window was made before its view was picked";

  struct Case {
    const char* what;
    TVxImage* button;
    MainView view;
  };
  const Case cases[] = {
      {"the video view", window->media_column().ImgVideo, MainView::kVideo},
      {"the picture view", window->media_column().ImgPic, MainView::kPicture},
      {"the download view", window->media_column().ImgDownload, MainView::kDownload}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    made.clear();
    QTest::mouseClick(c.button, Qt::LeftButton);
    // Exactly one window of the clicked view is requested on the first pick.
    ASSERT_EQ(made, std::vector<MainView>{c.view});
    EXPECT_EQ(window->view(), c.view);
    EXPECT_EQ(window->content_window(), windows.back().get());
    EXPECT_TRUE(windows.back()->isVisible());
    // Picked again after another view: the same window, not a new one.
    QTest::mouseClick(window->media_column().ImgMusic, Qt::LeftButton);
    // Going to the music view and back reuses the window made first: the hook is not called again.
    QTest::mouseClick(c.button, Qt::LeftButton);
    EXPECT_EQ(made, std::vector<MainView>{c.view});
    EXPECT_EQ(window->content_window(), windows.back().get());
  }

  // A fresh window: a dropped AVI makes the video window and plays there.
  window->SetVideoWindow(nullptr, nullptr);
  made.clear();
  QTest::mouseClick(window->media_column().ImgMusic, Qt::LeftButton);
  const std::string film = home / "film.avi";
  // A dropped AVI switches to the video view, has its window made, and reaches
  // on_add_videos_and_play.
  window->DropFiles({film});
  EXPECT_EQ(made, std::vector<MainView>{MainView::kVideo});
  EXPECT_EQ(window->view(), MainView::kVideo);
  ASSERT_EQ(videos.size(), 1u);
  EXPECT_EQ(videos[0], std::vector<std::string>{film});
}

TEST_F(MainWindowViewTest, DroppedFilesReachTheRightPlace) {
  struct Case {
    const char* what;
    std::vector<std::string> files;
    // Audio is picked by extension regardless of case (b.MP3 counts). Video and other files never
    // reach the now-playing list.
    std::vector<std::string> audio;  // what reaches the now-playing list, empty for nothing
  };
  const std::string d = home.path();
  const Case cases[] = {
      {"three MP3 files",
       {d + "a.mp3", d + "b.MP3", d + "c.mp3"},
       {d + "a.mp3", d + "b.MP3", d + "c.mp3"}},
      {"one AVI file (the video view's)", {d + "film.avi"}, {}},
      {"a text file", {d + "notes.txt"}, {}},
      {"a mix keeps the audio", {d + "notes.txt", d + "x.wma", d + "film.avi"}, {d + "x.wma"}},
  };
  // Dropped on the content window, on the search box and on the window itself.
  for (QWidget* target :
       {static_cast<QWidget*>(content), static_cast<QWidget*>(window->search_bar().query_edit),
        static_cast<QWidget*>(window.get())}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(c.what);
      added.clear();
      std::unique_ptr<QMimeData> mime(FileDrag(c.files));
      QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton,
                            Qt::NoModifier);
      // A new event starts out accepted, so it is ignored first. Acceptance can then only come
      // from the window's handling.
      enter.ignore();
      QCoreApplication::sendEvent(target, &enter);
      EXPECT_TRUE(enter.isAccepted());
      QDropEvent drop(QPointF(5, 5), Qt::CopyAction, mime.get(), Qt::LeftButton, Qt::NoModifier);
      QCoreApplication::sendEvent(target, &drop);
      // An empty audio list means the hook is not called at all, not called with nothing.
      if (c.audio.empty()) {
        EXPECT_TRUE(added.empty());
      } else {
        ASSERT_EQ(added.size(), 1u);
        EXPECT_EQ(added[0], c.audio);
      }
    }
  }
  // A drag without files is not the window's.
  QMimeData text;
  text.setText("hello");
  QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
  enter.ignore();
  QCoreApplication::sendEvent(content, &enter);
  // A drag that carries only text is not accepted.
  EXPECT_FALSE(enter.isAccepted());
}

TEST_F(MainWindowViewTest, ThePlayModeButtonCyclesThroughFourLooks) {
  ShowWindow();
  // Each look lists a mode, its hint and its normal, second and hover pictures, in the order
  // successive clicks reach them starting from mode 0.
  const auto& t = skin().MainFrmPlayType;
  struct Look {
    int mode;
    const char* hint;
    const std::string *a, *b, *c;
  };
  const Look looks[] = {
      {1, "循环播放", &t.ImgMainCyclePlay1, &t.ImgMainCyclePlay2, &t.ImgMainCyclePlay3},
      {2, "随机播放", &t.ImgMainRanDomPlay1, &t.ImgMainRanDomPlay2, &t.ImgMainRanDomPlay3},
      {3, "单曲循环播放", &t.ImgMainSingleCyPlay1, &t.ImgMainSingleCyPlay2,
       &t.ImgMainSingleCyPlay3},
      {0, "顺序播放", &t.ImgMainNormalPlay1, &t.ImgMainNormalPlay2, &t.ImgMainNormalPlay3},
  };
  for (const Look& look : looks) {
    // The clicks cycle 0, 1, 2, 3 and back to 0, and the button's image style stays 0 throughout.
    QTest::mouseClick(window->transport_bar().ImgPlayType, Qt::LeftButton);
    SCOPED_TRACE(look.hint);
    EXPECT_EQ(queue.Mode(), look.mode);
    EXPECT_EQ(window->transport_bar().ImgPlayType->toolTip(), look.hint);
    EXPECT_TRUE(SamePicture(window->transport_bar().ImgPlayType->vxPicture(), *look.a));
    EXPECT_TRUE(SamePicture(window->transport_bar().ImgPlayType->vxPicture1(), *look.b));
    EXPECT_TRUE(SamePicture(window->transport_bar().ImgPlayType->vxPicture2(), *look.c));
    EXPECT_EQ(window->transport_bar().ImgPlayType->imageStyle(), 0u);
  }
  // A skin switch keeps showing the mode in force.
  window->transport_bar().ImgPlayTypeClick();
  ApplySkin(home / "Skin3.ini");
  EXPECT_EQ(window->transport_bar().ImgPlayType->toolTip(), "循环播放");
  EXPECT_TRUE(SamePicture(window->transport_bar().ImgPlayType->vxPicture(),
                          CurrentSkin().MainFrmPlayType.ImgMainCyclePlay1));
}

TEST_F(MainWindowViewTest, TheSoundSwitchMutesAndRestores) {
  ShowWindow();
  const SkinValues& s = skin();
  AddSong("one.wma");
  window->transport_bar().ImgPlayClick();
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  // The volume bar's 70 reaches the framework as fraction 0.7.
  EXPECT_EQ(framework->script.volumes.back(), TPlayObject::VolumeForFraction(0.7));

  // Muting sets the Tag property to 1, swaps in the silence pictures and sends -10000 to the
  // framework.
  QTest::mouseClick(window->transport_bar().ImgVoice, Qt::LeftButton);
  EXPECT_TRUE(session.muted());
  EXPECT_EQ(window->transport_bar().ImgVoice->property("Tag").toInt(), 1);
  EXPECT_TRUE(
      SamePicture(window->transport_bar().ImgVoice->vxPicture(), s.MainFrmVoice.ImgSilence1));
  EXPECT_TRUE(
      SamePicture(window->transport_bar().ImgVoice->vxPicture2(), s.MainFrmVoice.ImgSilence3));
  EXPECT_EQ(framework->script.volumes.back(), -10000);
  // A new song while muted starts silent.
  AddSong("two.wma");
  window->transport_bar().ImgNextClick();
  ASSERT_EQ(session.current_path(), queue.At(1)->FilePath.str());
  EXPECT_EQ(framework->script.volumes.back(), -10000);

  // Unmuting brings back the voice pictures, Tag 0 and the 0.7 volume in force before muting.
  window->transport_bar().ImgVoiceClick();
  EXPECT_FALSE(session.muted());
  EXPECT_EQ(window->transport_bar().ImgVoice->property("Tag").toInt(), 0);
  EXPECT_TRUE(SamePicture(window->transport_bar().ImgVoice->vxPicture(), s.MainFrmVoice.ImgVoice1));
  EXPECT_EQ(window->transport_bar().ImgVoice->imageStyle(), 0u);
  EXPECT_EQ(framework->script.volumes.back(), TPlayObject::VolumeForFraction(0.7));
  // The volume bar sets the player's volume.
  window->transport_bar().VolBar->setPosition(25);
  // The bar position is a percentage: 25 reaches the framework as fraction 0.25.
  window->transport_bar().VolBarChange();
  EXPECT_EQ(framework->script.volumes.back(), TPlayObject::VolumeForFraction(0.25));
}

TEST_F(MainWindowViewTest, ThePositionFollowUpWritesTimeProgressAndLyrics) {
  ShowWindow();
  const std::string lrc = home / "one.lrc";
  // Three entries at 0, 60 and 70 s; position 65 s falls in the second, entry 1.
  test::WriteFile(lrc, "[00:00.00]第一行\n[01:00.00]故事的小黄花\n[01:10.00]从出生那年就飘着\n");
  AddSong("one.wma", lrc);
  framework->script.duration = 185 * kUnitsPerSecond;
  framework->script.position = 65 * kUnitsPerSecond;
  window->transport_bar().ImgPlayClick();
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  // Playing a song with lyrics creates the lyric reader, using the 260-pixel box from the fixture
  // and bytes per row computed from the window's font.
  ASSERT_NE(window->lyric_reader(), nullptr);
  EXPECT_EQ(window->lyric_reader()->BoxWidth(), 260);
  EXPECT_EQ(window->lyric_reader()->BytesPerRow(),
            TImgLrcRead::BytesPerRowForBox(260, window->font()));

  session.StatusTick();  // tmStatus: the bar is enabled while playing
  EXPECT_TRUE(window->transport_bar().ProBar->isEnabled());
  // copy() takes a separate snapshot, so the later comparison sees whether the shared bitmap was
  // repainted.
  const QImage before = rig.lyrics.bitmap().copy();
  session.PositionTick();  // Timer1
  EXPECT_EQ(window->transport_bar().LbMusic->text(), "标题 one.wma");
  // 65 s shows as 01:05 and 185 s as 03:05.
  EXPECT_EQ(window->transport_bar().lbTime->text(), "01:05/03:05");
  // 65 * 100 / 185 = 35.1, shown as 35.
  EXPECT_EQ(window->transport_bar().ProBar->position(), 35);  // 65 / 185 = 35.1 %
  EXPECT_EQ(window->lyric_reader()->CurrentEntry(), 1);
  EXPECT_GT(told.lyric_repaints, 0);
  EXPECT_TRUE(told.lyric_boxes);
  EXPECT_NE(rig.lyrics.bitmap(), before) << "the current line is painted";

  // Dragging the progress bar seeks the player.
  window->transport_bar().ProBar->setPosition(50);
  // Position 50 of 100 seeks to half the 185 s duration, 92.5 s in framework units.
  window->transport_bar().ProBarChange();
  ASSERT_FALSE(framework->script.seeks.empty());
  EXPECT_EQ(framework->script.seeks.back(), 185 * kUnitsPerSecond / 2);

  // Stopped: empty texts, the stopped look, the bar disabled at 0.
  QTest::mouseClick(window->transport_bar().ImgPlayStop, Qt::LeftButton);
  EXPECT_EQ(window->transport_bar().LbMusic->text(), "");
  EXPECT_EQ(window->transport_bar().lbTime->text(), "");
  EXPECT_EQ(window->transport_bar().ImgPlayStop->imageStyle(), 1u);
  EXPECT_FALSE(session.position_timer_enabled());
  // The next status tick disables the progress bar and resets it to 0.
  session.StatusTick();
  EXPECT_FALSE(window->transport_bar().ProBar->isEnabled());
  EXPECT_EQ(window->transport_bar().ProBar->position(), 0);
}

TEST_F(MainWindowViewTest, TheBannerShowsTheLocalPage) {
  // The local page is not showing before the first tick and show.
  EXPECT_FALSE(window->banner_local());
  window->Timer2Tick();
  ShowWindow();
  EXPECT_TRUE(window->banner_local());
  EXPECT_TRUE(window->banner().page_view->toPlainText().contains("Miravon"));
  // The page comes from the ad.html the fixture copied into the data folder.
  EXPECT_EQ(window->banner().page_view->source(),
            QUrl::fromLocalFile(QString::fromStdString(home / "ad.html")));
  // Right clicks on the banner never reach the page: it shows no menu of its own.
  struct Counter : QObject {
    int right_presses = 0;
    int left_presses = 0;
    bool eventFilter(QObject*, QEvent* e) override {
      if (e->type() == QEvent::MouseButtonPress) {
        auto* m = static_cast<QMouseEvent*>(e);
        ++(m->button() == Qt::RightButton ? right_presses : left_presses);
      }
      return false;
    }
  } counter;
  QWidget* page = window->banner().page_view->viewport();
  page->installEventFilter(&counter);
  QTest::mouseClick(page, Qt::RightButton);
  QTest::mouseClick(page, Qt::LeftButton);
  // The right click never reaches the page; the left click does.
  EXPECT_EQ(counter.right_presses, 0);
  EXPECT_EQ(counter.left_presses, 1);
  page->removeEventFilter(&counter);
  // "刷新" loads the page again; without the page file the banner is empty.
  std::remove((home / "ad.html").c_str());
  // With ad.html removed, reloading through the menu's first item leaves the banner empty.
  window->banner().pmFlash->actions().front()->trigger();  // "刷新"
  EXPECT_TRUE(window->banner().page_view->toPlainText().isEmpty());
}

TEST_F(MainWindowViewTest, AnFlvSongPlaysInTheMovieWindowMadeOnFirstUse) {
  EXPECT_EQ(rig.flash.window(), nullptr);
  const std::string address = "http://127.0.0.1/songs/a.flv";
  // An FLV address does not go to the player object; it creates the movie window on first use.
  session.PlayFile(address);
  TFrmFlashPlay* flash = rig.flash.window();
  ASSERT_NE(flash, nullptr);
  ASSERT_NE(rig.movie, nullptr);
  EXPECT_EQ(&flash->movie(), rig.movie);
  // The movie gets the address, the current volume 70 as text, and a first label of loadflv.
  EXPECT_EQ(rig.movie->vars["_root.fn"], address);
  EXPECT_EQ(rig.movie->vars["_root.volumn"], "70");
  EXPECT_EQ(rig.movie->labels.front(), "loadflv");
  EXPECT_TRUE(flash->loaded());
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_FALSE(session.PlayerPlaying()) << "not through the player object";
  // The window: shown, on top, but outside the screen.
  EXPECT_TRUE(flash->isVisible());
  // The movie window is shown and kept on top, but placed 1000 pixels left of the screen, with a
  // size of 524 by 383.
  EXPECT_EQ(flash->geometry(), QRect(-1000, 0, 524, 383));
  EXPECT_TRUE(flash->windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  // The position follow-up reads the movie.
  rig.movie->vars["_root.CurTime"] = "01:05";
  rig.movie->vars["_root.duration"] = "185.4";
  rig.movie->vars["_root.CurPress"] = "0.351";
  rig.movie->vars["_root.isStop"] = "false";
  // The tick reads the time and progress from the movie's variables: 185.4 s shows as 03:05, and
  // 0.351 as 35.
  session.PositionTick();
  EXPECT_EQ(window->transport_bar().lbTime->text(), "01:05/03:05");
  EXPECT_EQ(window->transport_bar().ProBar->position(), 35);
  // Stopping stops the movie; the window stays for the next FLV song.
  window->transport_bar().ImgPlayStopClick();
  // Stopping sends _stopPlay to the movie and keeps the same window for the next FLV song.
  EXPECT_EQ(rig.movie->labels.back(), "_stopPlay");
  EXPECT_EQ(rig.flash.window(), flash);
}

TEST_F(MainWindowViewTest, WithoutTheMovieElementsAnFlvSongIsRefused) {
  // With no Flash player reported, the FLV song does not play and no movie window is made.
  rig.has_flash = false;
  session.PlayFile("http://127.0.0.1/songs/a.FLV");
  EXPECT_EQ(rig.flash.window(), nullptr);
  EXPECT_EQ(session.state(), PlayState::kStopped);
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！");
  // The first show says the same.
  ShowWindow();
  // The first show repeats the same message, so two prompts are recorded in all.
  EXPECT_EQ(prompter.asked().size(), 2u);
}

// Where the test may wait (GStreamer's first plugin scan), the first show asks it without waiting
// and says the same once the answer comes.
TEST_F(MainWindowViewTest, TheFirstShowTakesALateFlashAnswer) {
  // Runs once without and once with the player, each time with a fresh window.
  for (const bool has_flash : {false, true}) {
    SCOPED_TRACE(has_flash);
    const std::size_t asked_before = prompter.asked().size();
    int waited = 0;
    std::vector<int> versions;
    std::function<void(bool)> pending;
    MainWindowParts parts = rig.Parts();
    // The blocking check only counts calls. The first show must not use it, so waited has to stay
    // 0.
    parts.has_flash_player = [&](int) {
      ++waited;
      return has_flash;
    };
    // Records the requested version and keeps the answer callback, so the test can decide when the
    // answer arrives.
    parts.ask_flash_player = [&](int version, std::function<void(bool)> answer) {
      versions.push_back(version);
      pending = std::move(answer);
    };
    // The fixture's window is replaced by one built from these parts; no start-up steps run for
    // it, since only the first show matters here.
    window = std::make_unique<TFrmMain>("", std::move(parts));
    window->SetMusicWindow(content, service_panel);
    ShowWindow();
    EXPECT_EQ(versions, std::vector<int>{9});
    EXPECT_EQ(waited, 0);
    // Until the answer comes, nothing is shown to the user.
    EXPECT_EQ(prompter.asked().size(), asked_before);
    ASSERT_TRUE(pending);
    // Answering late gives one message if the player is missing, and none if it is present.
    pending(has_flash);
    ASSERT_EQ(prompter.asked().size(), asked_before + (has_flash ? 0u : 1u));
    if (!has_flash) {
      EXPECT_EQ(prompter.asked().back().text,
                "需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！");
    }
  }
}

}  // namespace
}  // namespace miravon
