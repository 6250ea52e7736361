// The main window's parts on their own: each dresses itself from the skin and again on a skin
// switch, with no window around it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSignalSpy>
#include <QTextBrowser>
#include <QtTest/QTest>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/run_state.h"
#include "core/base/settings.h"
#include "core/skin/skin_loader.h"
#include "main_window_support.h"
#include "support/test_support.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/lyrics/img_lrc_read.h"
#include "ui/lyrics/lyric_display_provider.h"
#include "ui/main/account_plate.h"
#include "ui/main/banner.h"
#include "ui/main/caption_bar.h"
#include "ui/main/click_label.h"
#include "ui/main/media_column.h"
#include "ui/main/search_bar.h"
#include "ui/main/skin_part.h"
#include "ui/skin/dialog_dress.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

// Succeeds only when the control holds a picture whose pixels equal those of the skin file loaded
// fresh through SkinPixmap. Comparing as QImage compares pixel content, so a reloaded copy of the
// same file still matches. An undressed control with a null pixmap fails.
bool SamePicture(const QPixmap& shown, const std::string& path) {
  return !shown.isNull() && shown.toImage() == SkinPixmap(path).toImage();
}

// Labels draw their text in the WindowText role, so the checks below read the colour that dressing
// put into the palette.
QColor TextColor(const QWidget* w) {
  return w->palette().color(QPalette::WindowText);
}

// Where a control lies in its part.
QRect InPart(const QWidget* part, const QWidget* control) {
  // mapTo walks through every parent between control and part, so a control nested inside frames
  // still reports its place relative to part. For example, a control at (5,5) inside a child
  // placed at (90,30) gives a top-left of (95,35).
  return QRect(control->mapTo(part, QPoint(0, 0)), control->size());
}

// Each test starts from a fresh data folder with the shipped skins copied in and Skin2.ini in
// force. A test that switches skins therefore leaves nothing behind for the next.
class SkinPartsTest : public ::testing::Test {
 protected:
  SkinPartsTest() {
    // The application has to exist before any widget or pixmap is made, including those the
    // members' tests create.
    test::MainWindowApp();
    // Paths are set first so the seeded skins and the settings resolve inside home. The settings
    // file names Skin2.ini as current before LoadSkin reads that file.
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin2.ini\n");
    AppSettings() = LoadSettings(home / "system.ini", home.path());
    LoadSkin(home / "Skin2.ini", true);
  }
  test::TempDir home;
  test::ScriptedPrompter prompter;
  TaskRunner runner;  // the banner's fetches
};

// How many pixels of the image have exactly this colour.
int PixelsOf(const QImage& image, const QColor& color) {
  // Compares opaque rgb values, so differences in alpha are ignored. It visits every pixel; for
  // the 200×160 bitmap below that is 32000 reads.
  int count = 0;
  for (int y = 0; y < image.height(); ++y) {
    for (int x = 0; x < image.width(); ++x)
      count += image.pixelColor(x, y).rgb() == color.rgb() ? 1 : 0;
  }
  return count;
}

TEST_F(SkinPartsTest, TheLyricDisplayTakesTheNewSkinsColours) {
  LyricDisplayProvider provider(QFont{});
  // The box size is given as a callback. FitBitmapToBox then sizes the bitmap to 200×160, and
  // pixel (0,0) is a corner that only the background fill reaches.
  provider.SetBoxSize([] { return QSize(200, 160); });
  provider.FitBitmapToBox();
  // A reference to the provider's own image, so every later read sees what the provider draws into
  // it after each switch.
  const QImage& bitmap = provider.bitmap();
  EXPECT_EQ(bitmap.pixelColor(0, 0), ToQColor(CurrentSkin().mp.PanelColor));
  // Before any song the empty bitmap follows the switch.
  ApplySkin(home / "Skin3.ini");
  EXPECT_EQ(bitmap.pixelColor(0, 0), ToQColor(CurrentSkin().mp.PanelColor));

  // Three lines stamped at 1 s, 5 s and 9 s. A position of 5500 ms lies between the second and
  // third stamps, so the second line is the current one.
  test::WriteFile(home / "a.lrc", "[00:01.00]第一行\n[00:05.00]第二行\n[00:09.00]第三行\n");
  std::unique_ptr<LyricDisplay> display = provider.Create(home / "a.lrc");
  ASSERT_EQ(provider.live_display(), display.get());
  for (int i = 0; i < 12; ++i)
    display->SetPosition(5500);          // the fade completes
  const SkinValues red = CurrentSkin();  // a copy: the switch changes the values in force
  // Some pixels carry the selected-line colour once the current line is fully drawn.
  EXPECT_GT(PixelsOf(bitmap, ToQColor(red.Colors.SelColor)), 0);

  ApplySkin(home / "Skin.ini");
  const SkinValues& fresh = CurrentSkin();
  // The two skins must differ in panel colour, or the count of old-colour pixels below could be
  // zero without any repaint.
  ASSERT_NE(fresh.mp.PanelColor, red.mp.PanelColor);
  // The lines are drawn again at once in the new colours, on the new background.
  EXPECT_EQ(bitmap.pixelColor(0, 0), ToQColor(fresh.mp.PanelColor));
  // No pixel of the old panel colour is left, which shows the whole bitmap was refilled, not only
  // its corner.
  EXPECT_EQ(PixelsOf(bitmap, ToQColor(red.mp.PanelColor)), 0);
  EXPECT_GT(PixelsOf(bitmap, ToQColor(fresh.Colors.SelColor)), 0);
  // Assumes Create returned an ImgLyricDisplay. Its reader's normal line colour must be the new
  // skin's LrcColor.
  auto& reader = static_cast<ImgLyricDisplay&>(*display).reader();
  EXPECT_EQ(reader.NormalColor(), ToQColor(fresh.Colors.LrcColor));

  // A display that is gone is not touched by the next switch.
  display.reset();
  // Destroying the display clears the provider's live display. The next switch therefore only
  // repaints the empty bitmap.
  EXPECT_EQ(provider.live_display(), nullptr);
  ApplySkin(home / "Skin2.ini");
  EXPECT_EQ(bitmap.pixelColor(0, 0), ToQColor(CurrentSkin().mp.PanelColor));
}

TEST_F(SkinPartsTest, DialogsTakeTheSkinsColours) {
  // Each skin in turn is applied, and a fresh widget is dressed after the switch, so the palette
  // comes from that skin alone.
  for (const char* file : {"Skin2.ini", "Skin3.ini", "Skin.ini"}) {
    SCOPED_TRACE(file);
    ApplySkin(home / file);
    const SkinValues& skin = CurrentSkin();
    QWidget dialog;
    DressDialog(dialog);
    const QPalette p = dialog.palette();
    EXPECT_EQ(p.color(QPalette::Window), ToQColor(skin.Colors.BackColor));
    EXPECT_EQ(p.color(QPalette::WindowText), ToQColor(skin.Colors.LabelColor));
    EXPECT_EQ(p.color(QPalette::ButtonText), ToQColor(skin.Colors.LabelColor));
    EXPECT_EQ(p.color(QPalette::Highlight), ToQColor(skin.Colors.SelColor));
    // Fields and buttons sit on the window's side of the scale: a dark skin never gets a light
    // grey box.
    const bool dark = p.color(QPalette::Window).lightness() < 128;
    for (const QPalette::ColorRole role : {QPalette::Base, QPalette::Button}) {
      EXPECT_EQ(p.color(role).lightness() < 128, dark) << role;
      // Field and button fills must differ from the text colour by more than 80 in lightness. For
      // example, a base of 30 under text of 200 differs by 170.
      EXPECT_GT(std::abs(p.color(role).lightness() - p.color(QPalette::Text).lightness()), 80);
    }
  }
}

TEST_F(SkinPartsTest, TheMediaColumnDressesAndFollowsASkinSwitch) {
  TMediaColumn column;
  // The width of 10 is a placeholder that Dress replaces with the image width. The height of 400
  // must survive Dress.
  column.resize(10, 400);
  column.Dress();
  EXPECT_EQ(column.width(), column.ImgMusic->width());
  EXPECT_EQ(column.height(), 400) << "the window gives the height";
  // ImgSync sits directly under ImgDownload, with no gap between them.
  EXPECT_EQ(column.ImgSync->y(), column.ImgDownload->y() + column.ImgDownload->height());
  EXPECT_TRUE(SamePicture(column.ImgMusic->vxPicture(), CurrentSkin().ImgMusicBt.ImgMusicBt1));
  EXPECT_EQ(column.color(), ToQColor(CurrentSkin().mp.Color));

  ApplySkin(home / "Skin3.ini");
  // The new skin's picture path must really be a skin3 file, so the comparison after the switch
  // checks a different image rather than one shared by both skins.
  ASSERT_NE(CurrentSkin().ImgMusicBt.ImgMusicBt1.find("skin3"), std::string::npos);
  EXPECT_TRUE(SamePicture(column.ImgMusic->vxPicture(), CurrentSkin().ImgMusicBt.ImgMusicBt1));
  EXPECT_TRUE(SamePicture(column.ImgSync->vxPicture2(), CurrentSkin().ImgSyncBt.ImgSyncBt3));
  EXPECT_EQ(column.color(), ToQColor(CurrentSkin().mp.Color));

  std::vector<int> views;
  QObject::connect(&column, &TMediaColumn::viewClicked, [&](int tag) { views.push_back(tag); });
  // Across the click and the MarkView call, exactly one viewClicked arrives, with tag 2.
  // Afterwards ImgPic shows style 1 and ImgMusic style 0.
  column.ImgPic->clicked();
  column.MarkView(2);
  EXPECT_EQ(views, std::vector<int>{2});
  EXPECT_EQ(column.ImgPic->imageStyle(), 1u);
  EXPECT_EQ(column.ImgMusic->imageStyle(), 0u);
}

TEST_F(SkinPartsTest, TheSearchBarDressesAndFollowsASkinSwitch) {
  TSearchBar bar;
  // Dress takes the row height. The width is the three parts laid side by side.
  bar.Dress(40);
  EXPECT_EQ(bar.height(), 40);
  EXPECT_EQ(bar.width(),
            bar.ImgSearchType->width() + bar.query_frame->width() + bar.ImgMusicSch->width());
  EXPECT_TRUE(
      SamePicture(bar.ImgSearchType->vxPicture(), CurrentSkin().ImgSearchStyle.ImgSearchStyle));
  // The type caption is coloured with SelColor, not LabelColor.
  EXPECT_EQ(bar.type_caption->palette().color(QPalette::WindowText),
            ToQColor(CurrentSkin().Colors.SelColor));

  ApplySkin(home / "Skin3.ini");
  EXPECT_TRUE(SamePicture(bar.ImgMusicSch->vxPicture(), CurrentSkin().ImgMusicSch.ImgMusicSch1));
  EXPECT_EQ(bar.type_caption->palette().color(QPalette::WindowText),
            ToQColor(CurrentSkin().Colors.SelColor));
  EXPECT_EQ(bar.palette().color(QPalette::Window), ToQColor(CurrentSkin().mp.Color));
  EXPECT_EQ(bar.height(), 40) << "the row height is kept across the switch";

  // Enter asks for a search with the type chosen.
  int searches = 0;
  QObject::connect(&bar, &TSearchBar::searchRequested, [&] { ++searches; });
  // Triggering the album item sets both the type and its caption. returnPressed is emitted
  // directly, standing in for Enter without focus or key events.
  bar.album_item->trigger();
  emit bar.query_edit->returnPressed();
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(bar.search_type(), "album");
  EXPECT_EQ(bar.type_caption->text(), "专辑");
}

TEST_F(SkinPartsTest, TheCaptionBarDressesAndFollowsASkinSwitch) {
  // Set before Dress, because the version label's text is built from it while dressing.
  AppVersion() = "1.0.0.4";
  TCaptionBar bar;
  // Dress replaces the height of 10 with kHeight and keeps the width of 1024.
  bar.resize(1024, 10);
  bar.Dress();
  const SkinValues& s = CurrentSkin();
  EXPECT_EQ(bar.height(), TCaptionBar::kHeight);
  EXPECT_EQ(bar.caption_strip->geometry(), bar.rect()) << "the caption fills the bar";
  EXPECT_EQ(bar.logo->pos(), QPoint(s.ImgCation.Left, s.ImgCation.Top));
  EXPECT_EQ(bar.lbVersion->text(), "版本：1.0.0.4");
  EXPECT_EQ(bar.lbVersion->x(), bar.logo->x() + bar.logo->width() + 10);
  // The skin's Left for these buttons is an offset from the right edge. For example, a Left of -30
  // puts the button at x 994 in a 1024-wide bar.
  EXPECT_EQ(bar.ImgClose->pos(), QPoint(1024 + s.ImgCloseBt.Left, s.ImgCloseBt.Top));
  EXPECT_EQ(bar.ImgMenu->pos(), QPoint(1024 + s.ImgMenuBt.Left, s.ImgMenuBt.Top));
  EXPECT_TRUE(SamePicture(bar.ImgMin->vxPicture(), s.ImgMinBt.ImgMinBt1));
  EXPECT_EQ(TextColor(bar.lbVersion), ToQColor(s.Colors.LabelColor));
  EXPECT_EQ(bar.pmSkin->palette().color(QPalette::Highlight), ToQColor(s.Colors.SelColor));

  // Dressed once by the switch, in the new skin.
  QSignalSpy dressed(&bar, &TCaptionBar::dressed);
  ApplySkin(home / "Skin3.ini");
  EXPECT_EQ(dressed.count(), 1);
  EXPECT_TRUE(SamePicture(bar.ImgClose->vxPicture(), CurrentSkin().ImgCloseBt.ImgCloseBt1));
  EXPECT_TRUE(SamePicture(bar.ImgMax->vxPicture2(), CurrentSkin().ImgMaxBt.ImgMaxBt3));
  EXPECT_EQ(TextColor(bar.lbVersion), ToQColor(CurrentSkin().Colors.LabelColor));
  EXPECT_EQ(bar.pmSkin->palette().color(QPalette::Highlight),
            ToQColor(CurrentSkin().Colors.SelColor));

  // A wider bar keeps the buttons at the right edge and the caption over the whole width.
  bar.show();
  bar.resize(1280, bar.height());
  EXPECT_EQ(bar.ImgClose->x(), 1280 + CurrentSkin().ImgCloseBt.Left);
  EXPECT_EQ(bar.caption_strip->width(), 1280);

  // The buttons and a double click on the caption ask the window.
  QSignalSpy minimise(&bar, &TCaptionBar::minimiseClicked);
  QSignalSpy maximise(&bar, &TCaptionBar::maximiseClicked);
  QSignalSpy close(&bar, &TCaptionBar::closeClicked);
  QTest::mouseClick(bar.ImgMin, Qt::LeftButton);
  QTest::mouseClick(bar.ImgClose, Qt::LeftButton);
  // A double click on the caption strip emits maximiseClicked.
  QTest::mouseDClick(bar.caption_strip, Qt::LeftButton);
  EXPECT_EQ(minimise.count(), 1);
  EXPECT_EQ(close.count(), 1);
  EXPECT_EQ(maximise.count(), 1);
  bar.ShowMaximised(true);
  EXPECT_EQ(bar.ImgMax->imageStyle(), 1u);
  // Only the caption strip, the logo and the version label move the window, in this order; the
  // buttons are not handles.
  const std::vector<QWidget*> handles = bar.DragHandles();
  EXPECT_EQ(handles, (std::vector<QWidget*>{bar.caption_strip, bar.logo, bar.lbVersion}));
}

TEST_F(SkinPartsTest, TheAccountPlateDressesAndFollowsASkinSwitch) {
  QWidget window;
  window.resize(1024, 700);
  // The window owns the plate through Qt parenting. Dress places each control at the skin's window
  // coordinates.
  auto* plate = new TAccountPlate(&window);
  plate->Dress();
  const SkinValues& s = CurrentSkin();
  // The plate is the rectangle around its controls, each where the skin puts it in the window.
  const QRect face(s.ImgUserInfoDefault.Left, s.ImgUserInfoDefault.Top, s.ImgUserInfoDefault.width,
                   s.ImgUserInfoDefault.height);
  EXPECT_EQ(InPart(&window, plate->face), face);
  const QPoint corner(s.ImgUserInfo.Left, s.ImgUserInfo.Top);
  // Offsets are counted from the ImgUserInfo corner: LbSort at (+96,+36) and info_title at
  // (+494,+9).
  EXPECT_EQ(InPart(&window, plate->LbSort).topLeft(), corner + QPoint(96, 36));
  EXPECT_EQ(InPart(&window, plate->info_title).topLeft(), corner + QPoint(494, 9));
  // A 90×20 link whose left edge is one 90-wide step past x 490 from the corner.
  EXPECT_EQ(InPart(&window, plate->VxImgLabel[5]),
            QRect(corner + QPoint(490 + 90, 58), QSize(90, 20)));
  // Child geometries are in plate coordinates. Their union can equal rect() only if the children
  // reach every edge, including the top-left at (0,0).
  QRect around;
  for (const QObject* child : plate->children()) {
    if (auto* w = qobject_cast<const QWidget*>(child))
      around = around.united(w->geometry());
  }
  EXPECT_EQ(around, plate->rect()) << "no wider than its controls";
  // The active and inactive pictures come from different skin entries.
  EXPECT_TRUE(SamePicture(plate->VxImgLabel[7]->activeBmp(), s.TP.diary));
  EXPECT_TRUE(SamePicture(plate->VxImgLabel[2]->disActiveBMp(), s.StarSpaceIco.Icon1));
  EXPECT_EQ(plate->VxImgLabel[3]->fontColor(), ToQColor(s.Colors.LabelColor));
  EXPECT_EQ(TextColor(plate->community_title), ToQColor(s.Colors.SelColor));
  EXPECT_EQ(TextColor(plate->LbNick), ToQColor(s.Colors.LabelColor));

  QSignalSpy dressed(plate, &TAccountPlate::dressed);
  ApplySkin(home / "Skin3.ini");
  EXPECT_EQ(dressed.count(), 1);
  EXPECT_TRUE(SamePicture(plate->VxImgLabel[7]->activeBmp(), CurrentSkin().TP.diary));
  EXPECT_TRUE(
      SamePicture(plate->face->vxPicture(), CurrentSkin().ImgUserInfoDefault.ImgUserInfoDefault));
  EXPECT_EQ(TextColor(plate->login_link), ToQColor(CurrentSkin().Colors.SelColor));
  EXPECT_EQ(plate->VxImgLabel[10]->fontColor(), ToQColor(CurrentSkin().Colors.LabelColor));

  // The links underline under the mouse.
  emit plate->VxImgLabel[4]->mouseEntered();
  EXPECT_TRUE(plate->VxImgLabel[4]->isUnderLine());
  emit plate->VxImgLabel[4]->mouseLeft();
  EXPECT_FALSE(plate->VxImgLabel[4]->isUnderLine());
}

// A maximised window: the header's controls in the right half of the skin's 1024-wide window
// keep their distance to the right edge, the others to the left; nothing is left behind.
TEST_F(SkinPartsTest, TheHeaderKeepsItsPlacesAgainstTheRightEdgeAtAnyWidth) {
  QWidget window;
  // Starts at the skin's own width, so the first measurement is the skin's layout as written.
  window.resize(kSkinDesignWidth, 700);
  auto* plate = new TAccountPlate(&window);
  auto* banner = new TBanner(runner, &window);
  plate->Dress();
  banner->Dress();
  window.show();
  const SkinValues& s = CurrentSkin();
  // The space between the banner's right edge and the window's right edge at design width. For
  // example, a width of 1024, Left 700 and Width 300 give 24.
  const int banner_gap = kSkinDesignWidth - s.FlashCtrl.Left - s.FlashCtrl.Width;
  // From the left edge in the 1024-wide window: the face and the community column stay there;
  // the information column and the banner move with the right edge.
  struct Place {
    const char* name;
    QWidget* control;
    QRect at_design_width;
  };
  // at_design_width is left empty here and filled after dressing and showing.
  std::vector<Place> places = {{"face", plate->face, {}},
                               {"nickname", plate->LbNick, {}},
                               {"community title", plate->community_title, {}},
                               {"first community link", plate->VxImgLabel[7], {}},
                               {"last community link", plate->VxImgLabel[12], {}},
                               {"information title", plate->info_title, {}},
                               {"first information link", plate->VxImgLabel[1], {}},
                               {"last information link", plate->VxImgLabel[6], {}},
                               {"banner", banner, {}}};
  for (Place& p : places)
    p.at_design_width = InPart(&window, p.control);
  // QRect::right() is left + width - 1, hence the extra 1.
  EXPECT_EQ(banner->geometry().right(), kSkinDesignWidth - banner_gap - 1);

  // FollowsRightEdge decides, control by control, whether the control shifts by width minus design
  // width. At 1920 a right-edge control moves 896 px right; the others keep their place.
  auto check_width = [&](int width) {
    SCOPED_TRACE(width);
    for (const Place& p : places) {
      SCOPED_TRACE(p.name);
      const QRect design = p.at_design_width;
      const QRect expected =
          FollowsRightEdge(design) ? design.translated(width - kSkinDesignWidth, 0) : design;
      EXPECT_EQ(InPart(&window, p.control), expected);
    }
    EXPECT_EQ(width - banner->geometry().right() - 1, banner_gap) << "no band at the right";
    // The plate's right edge must stay at or left of the banner's x.
    EXPECT_LE(plate->geometry().right(), banner->x()) << "the plate's links stay left of it";
  };
  // places[5] is the information title and places[4] the last community link.
  EXPECT_TRUE(FollowsRightEdge(places[5].at_design_width)) << "the information column";
  EXPECT_FALSE(FollowsRightEdge(places[4].at_design_width)) << "the community column";
  // The widths grow and then shrink back to design width, so each place must also return after the
  // window narrows.
  for (int width : {1920, 1280, kSkinDesignWidth}) {
    window.resize(width, 700);
    check_width(width);
  }
  // Dressed again while wide (a skin switch when maximised): the same places.
  window.resize(1920, 1040);
  // Dressing at 1920 wide must give the same places as resizing to 1920, and shrinking afterwards
  // must restore the design layout.
  ApplySkin(home / "Skin3.ini");
  check_width(1920);
  window.resize(kSkinDesignWidth, 700);
  check_width(kSkinDesignWidth);
}

TEST_F(SkinPartsTest, TheBannerDressesFollowsASkinSwitchAndShowsTheLocalPage) {
  // The banner's fetches go through the fixture's runner.
  TBanner banner(runner);
  banner.Dress();
  const SkinValues& s = CurrentSkin();
  EXPECT_EQ(banner.geometry(),
            QRect(s.FlashCtrl.Left, s.FlashCtrl.Top, s.FlashCtrl.Width, s.FlashCtrl.Height));
  EXPECT_EQ(banner.page_view->geometry(), banner.rect());
  // The rounded mask leaves out the corner pixel but keeps the centre.
  EXPECT_FALSE(banner.mask().contains(QPoint(0, 0))) << "round corners";
  EXPECT_TRUE(banner.mask().contains(QPoint(banner.width() / 2, banner.height() / 2)));
  EXPECT_EQ(banner.pmFlash->palette().color(QPalette::Window), ToQColor(s.mp.Color));

  QSignalSpy dressed(&banner, &TBanner::dressed);
  ApplySkin(home / "Skin3.ini");
  EXPECT_EQ(dressed.count(), 1);
  EXPECT_EQ(banner.pmFlash->palette().color(QPalette::Window), ToQColor(CurrentSkin().mp.Color));

  // Unreachable service: the local page, once; a missing page leaves the banner empty.
  AppRunState().Net = NetState::kUnknown;
  // AdPage lies inside home, because the fixture pointed the app paths there.
  test::WriteFile(Paths().AdPage, "<p>Miravon banner</p>");
  EXPECT_FALSE(banner.local());
  banner.Timer2Tick();
  EXPECT_TRUE(banner.local());
  EXPECT_TRUE(banner.page_view->toPlainText().contains("Miravon banner"));
  EXPECT_TRUE(banner.refresh_timer().isActive()) << "the tick starts the timer again";
  // With the file gone, showing the page again clears the view instead of keeping the old text.
  std::remove(Paths().AdPage.c_str());
  banner.ShowBannerPage();
  EXPECT_TRUE(banner.page_view->toPlainText().isEmpty());
  // Holds is true for the page view's viewport, and false for the banner itself and for null.
  EXPECT_TRUE(banner.Holds(banner.page_view->viewport()));
  EXPECT_FALSE(banner.Holds(&banner));
  EXPECT_FALSE(banner.Holds(nullptr));
}

}  // namespace
}  // namespace miravon
