// The main window's parts on their own: each dresses itself from the skin and again on a skin
// switch, with no window around it.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QMenu>

#include "core/app/app_paths.h"
#include "core/app/settings.h"
#include "main_window_support.h"
#include "support/test_support.h"
#include "ui/controls/vx_image.h"
#include "ui/main/click_label.h"
#include "ui/main/media_column.h"
#include "ui/main/search_bar.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

bool SamePicture(const QPixmap& shown, const std::string& path) {
  return !shown.isNull() && shown.toImage() == SkinPixmap(path).toImage();
}

class SkinPartsTest : public ::testing::Test {
 protected:
  SkinPartsTest() {
    test::MainWindowApp();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin2.ini\n");
    AppSettings() = LoadSettings(home / "system.ini", home.path());
    LoadSkin(home / "Skin2.ini", true);
  }
  test::TempDir home;
  test::ScriptedPrompter prompter;
};

TEST_F(SkinPartsTest, TheMediaColumnDressesAndFollowsASkinSwitch) {
  TMediaColumn column;
  column.resize(10, 400);
  column.Dress();
  EXPECT_EQ(column.width(), column.ImgMusic->width());
  EXPECT_EQ(column.height(), 400) << "the window gives the height";
  EXPECT_EQ(column.ImgSync->y(), column.ImgDownload->y() + column.ImgDownload->height());
  EXPECT_TRUE(SamePicture(column.ImgMusic->vxPicture(), CurrentSkin().ImgMusicBt.ImgMusicBt1));
  EXPECT_EQ(column.color(), ToQColor(CurrentSkin().mp.Color));

  ApplySkin(home / "Skin3.ini");
  ASSERT_NE(CurrentSkin().ImgMusicBt.ImgMusicBt1.find("skin3"), std::string::npos);
  EXPECT_TRUE(SamePicture(column.ImgMusic->vxPicture(), CurrentSkin().ImgMusicBt.ImgMusicBt1));
  EXPECT_TRUE(SamePicture(column.ImgSync->vxPicture2(), CurrentSkin().ImgSyncBt.ImgSyncBt3));
  EXPECT_EQ(column.color(), ToQColor(CurrentSkin().mp.Color));

  std::vector<int> views;
  QObject::connect(&column, &TMediaColumn::viewClicked, [&](int tag) { views.push_back(tag); });
  column.ImgPic->clicked();
  column.MarkView(2);
  EXPECT_EQ(views, std::vector<int>{2});
  EXPECT_EQ(column.ImgPic->imageStyle(), 1u);
  EXPECT_EQ(column.ImgMusic->imageStyle(), 0u);
}

TEST_F(SkinPartsTest, TheSearchBarDressesAndFollowsASkinSwitch) {
  TSearchBar bar;
  bar.Dress(40);
  EXPECT_EQ(bar.height(), 40);
  EXPECT_EQ(bar.width(),
            bar.ImgSearchType->width() + bar.Image2->width() + bar.ImgMusicSch->width());
  EXPECT_TRUE(
      SamePicture(bar.ImgSearchType->vxPicture(), CurrentSkin().ImgSearchStyle.ImgSearchStyle));
  EXPECT_EQ(bar.Label5->palette().color(QPalette::WindowText),
            ToQColor(CurrentSkin().Colors.SelColor));

  ApplySkin(home / "Skin3.ini");
  EXPECT_TRUE(SamePicture(bar.ImgMusicSch->vxPicture(), CurrentSkin().ImgMusicSch.ImgMusicSch1));
  EXPECT_EQ(bar.Label5->palette().color(QPalette::WindowText),
            ToQColor(CurrentSkin().Colors.SelColor));
  EXPECT_EQ(bar.palette().color(QPalette::Window), ToQColor(CurrentSkin().mp.Color));
  EXPECT_EQ(bar.height(), 40) << "the row height is kept across the switch";

  // Enter asks for a search with the type chosen.
  int searches = 0;
  QObject::connect(&bar, &TSearchBar::searchRequested, [&] { ++searches; });
  bar.N4->trigger();
  emit bar.Edit1->returnPressed();
  EXPECT_EQ(searches, 1);
  EXPECT_EQ(bar.search_type(), "album");
  EXPECT_EQ(bar.Label5->text(), "专辑");
}

}  // namespace
}  // namespace miravon
