/*
 * Checks the skin layer against small hand-made files in a temporary data folder. It covers
 * LoadSkin reading values and pictures, pictures being decoded by content and cached once, system
 * colour names, and ApplySkin switching, saving and notifying. Each UiSkinTest starts as the
 * classic skin Skin2.ini, with default values rooted at the folder. Afterwards it restores the
 * saved paths, settings and skin and clears the picture cache.
 */
#include "ui/skin/skin.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QPalette>
#include <QSignalSpy>
#include <filesystem>

#include "core/base/app_paths.h"
#include "core/base/ini_file.h"
#include "support/gui_test_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

QApplication& App() {
  return test::TestApplication("ui_skin_test");
}

// A 6 × 4 solid picture. The format is given separately from the name, so content and extension
// can disagree. A failed ASSERT here returns from this helper only, and the calling test carries
// on.
void SavePicture(const std::string& path, const QColor& color, const char* format = "PNG") {
  QImage img(6, 4, QImage::Format_RGB32);
  img.fill(color);
  ASSERT_TRUE(img.save(QString::fromStdString(path), format));
}

class UiSkinTest : public ::testing::Test {
 protected:
  // The current file is set to Skin2.ini, so ApplySkin of Skin2.ini counts as the current skin.
  // The defaults are rooted at the folder, so an unset picture path names the folder itself.
  UiSkinTest() : saved_paths(Paths()), saved_settings(AppSettings()), saved_skin(CurrentSkin()) {
    App();
    SetAppPaths(AppPaths::ForDataFolder(dir.path()));
    AppSettings().CurrSkinFile = "Skin2.ini";
    AppSettings().CurrSkinName = "经典";
    CurrentSkin() = DefaultSkinValues(dir.path());
  }
  ~UiSkinTest() override {
    CurrentSkin() = saved_skin;
    AppSettings() = saved_settings;
    SetAppPaths(saved_paths);
    ClearSkinPictureCache();
  }
  std::string SkinInSystemIni() {
    return IniFile::Load(dir / "system.ini").ReadString("Skins", "CurrSkinFile", "<none>");
  }

  test::TempDir dir;
  AppPaths saved_paths;
  Settings saved_settings;
  SkinValues saved_skin;
};

// "$00332211" is read as 0x332211, whose low byte 0x11 becomes red. A named but missing picture
// and an unset one both give a null pixmap. Loading with true writes no system.ini.
TEST_F(UiSkinTest, LoadSkinReadsValuesAndPictures) {
  SavePicture(dir / "play1.png", Qt::red);
  test::WriteFile(dir / "Skin2.ini",
                  "[Skin]\nSkinName=夜\n[PlayBtn]\nbt1=play1.png\nbt2=missing.png\n"
                  "[Colors]\nBackColor=$00332211\n");
  EXPECT_TRUE(LoadSkin(dir / "Skin2.ini", true));
  EXPECT_EQ(AppSettings().CurrSkinName, "夜");
  EXPECT_EQ(CurrentSkin().Colors.BackColor, 0x332211u);
  EXPECT_EQ(ToQColor(CurrentSkin().Colors.BackColor), QColor(0x11, 0x22, 0x33));

  const QPixmap play = SkinPixmap(CurrentSkin().PlayBtn.bt1);
  ASSERT_FALSE(play.isNull());
  EXPECT_EQ(play.toImage().pixelColor(1, 1), QColor(Qt::red));
  EXPECT_TRUE(SkinPixmap(CurrentSkin().PlayBtn.bt2).isNull());
  EXPECT_TRUE(SkinPixmap(CurrentSkin().PlayBtn.bt3).isNull());  // the data folder itself
  EXPECT_FALSE(SkinImageExists(CurrentSkin().PlayBtn.bt3));
  EXPECT_FALSE(std::filesystem::exists(dir / "system.ini"));
}

// Extensions are ignored: each file is decoded as what its bytes are. LoadSkinPicture leaves the
// pixmap untouched when a file is broken or absent (it stays 3 × 3), and replaces it on success (6
// × 4).
TEST_F(UiSkinTest, PicturesAreKnownByTheirContent) {
  SavePicture(dir / "really_png.bmp", Qt::green, "PNG");
  SavePicture(dir / "really_bmp.png", Qt::blue, "BMP");
  SavePicture(dir / "a.jpg", Qt::white, "JPG");
  test::WriteFile(dir / "broken.png", "not a picture at all");
  EXPECT_EQ(SkinImage(dir / "really_png.bmp").pixelColor(0, 0), QColor(Qt::green));
  EXPECT_EQ(SkinImage(dir / "really_bmp.png").pixelColor(0, 0), QColor(Qt::blue));
  EXPECT_FALSE(SkinImage(dir / "a.jpg").isNull());
  // A one-pixel red GIF, and an XPM: a format whose first bytes are not looked for is still
  // found by its content.
  test::WriteFile(dir / "red.png",
                  std::string("GIF89a\x01\x00\x01\x00\x80\x00\x00\xff\x00\x00\x00\x00\x00"
                              ",\x00\x00\x00\x00\x01\x00\x01\x00\x00\x02\x02\x44\x01\x00;",
                              35));
  EXPECT_EQ(SkinImage(dir / "red.png").pixelColor(0, 0), QColor(Qt::red));
  test::WriteFile(
      dir / "blue.bmp",
      "/* XPM */\nstatic const char* blue[] = {\"1 1 1 1\", \"a c #0000FF\", \"a\"};\n");
  EXPECT_EQ(SkinImage(dir / "blue.bmp").pixelColor(0, 0), QColor(Qt::blue));

  QPixmap kept(3, 3);
  kept.fill(Qt::yellow);
  EXPECT_FALSE(LoadSkinPicture(dir / "broken.png", kept));
  EXPECT_FALSE(LoadSkinPicture(dir / "absent.png", kept));
  EXPECT_EQ(kept.size(), QSize(3, 3));
  EXPECT_TRUE(LoadSkinPicture(dir / "really_png.bmp", kept));
  EXPECT_EQ(kept.size(), QSize(6, 4));
}

// A 2 x 1 blue 24-bit BMP, written by hand: Qt's writers would load every image plugin.
std::string BlueBmp() {
  std::string bmp = "BM";
  auto put = [&bmp](std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i)
      bmp.push_back(static_cast<char>((value >> (8 * i)) & 0xff));
  };
  put(14 + 40 + 8, 4), put(0, 4), put(14 + 40, 4);          // file header
  put(40, 4), put(2, 4), put(1, 4), put(1, 2), put(24, 2);  // info header
  put(0, 4), put(8, 4), put(2835, 4), put(2835, 4), put(0, 4), put(0, 4);
  bmp += std::string("\xff\x00\x00\xff\x00\x00\x00\x00", 8);  // two BGR pixels, padding
  return bmp;
}

// Qt asks every image plugin it has (loading each) about a picture whose format it must guess;
// a start reads only PNG and BMP skin pictures and loads none of them.
TEST_F(UiSkinTest, TheSkinFormatsAreReadWithoutLoadingImagePlugins) {
  test::WriteFile(dir / "really_bmp.png", BlueBmp());
  std::filesystem::copy_file(test::ShippedSkinsFolder() + "skin0-fresh/arrow_up.png",
                             dir / "plain.png");
  EXPECT_EQ(SkinImage(dir / "really_bmp.png").pixelColor(1, 0), QColor(Qt::blue));
  EXPECT_FALSE(SkinPixmap(dir / "plain.png").isNull());
  // On Linux, /proc/self/maps lists every file mapped into the process, so a loaded image plugin
  // would show up under its imageformats folder.
  QFile maps(QStringLiteral("/proc/self/maps"));
  ASSERT_TRUE(maps.open(QIODevice::ReadOnly));
  EXPECT_FALSE(maps.readAll().contains("/imageformats/"));
}

// A picture is decoded once and held once: the image and the pixmap of one file share their
// pixels, and asking again gives the same pixels, not another copy.
TEST_F(UiSkinTest, APictureIsHeldOnceForItsImageAndItsPixmap) {
  SavePicture(dir / "once.png", Qt::green);
  const QImage image = SkinImage(dir / "once.png");
  const QPixmap pixmap = SkinPixmap(dir / "once.png");
  ASSERT_FALSE(image.isNull());
  ASSERT_FALSE(pixmap.isNull());
  EXPECT_EQ(image.pixelColor(2, 2), QColor(Qt::green));
  // The pixel pointers match because Qt shares the data implicitly. Writing to a copy detaches it,
  // which is why the cached picture stays green.
  EXPECT_EQ(SkinImage(dir / "once.png").constBits(), image.constBits());
  EXPECT_EQ(pixmap.toImage().constBits(), image.constBits());
  // A change made to a copy handed out stays in that copy.
  QImage changed = SkinImage(dir / "once.png");
  changed.setPixelColor(2, 2, Qt::red);
  EXPECT_EQ(SkinImage(dir / "once.png").pixelColor(2, 2), QColor(Qt::green));
}

// The cache is only dropped when a skin is loaded. A picture changed on disk is seen after the
// next LoadSkin, not before.
TEST_F(UiSkinTest, LoadingASkinReadsChangedPicturesAgain) {
  SavePicture(dir / "p.png", Qt::red);
  test::WriteFile(dir / "Skin2.ini", "[PlayBtn]\nbt1=p.png\n");
  ASSERT_TRUE(LoadSkin(dir / "Skin2.ini", true));
  EXPECT_EQ(SkinImage(CurrentSkin().PlayBtn.bt1).pixelColor(0, 0), QColor(Qt::red));
  SavePicture(dir / "p.png", Qt::blue);
  EXPECT_EQ(SkinImage(CurrentSkin().PlayBtn.bt1).pixelColor(0, 0), QColor(Qt::red));  // cached
  ASSERT_TRUE(LoadSkin(dir / "Skin2.ini", true));
  EXPECT_EQ(SkinImage(CurrentSkin().PlayBtn.bt1).pixelColor(0, 0), QColor(Qt::blue));
}

// clBtnFace maps to the palette's Window colour, clWindow to Base and clWindowText to Text. The
// application palette is put back at the end.
TEST_F(UiSkinTest, SystemColourNamesComeFromTheApplicationPalette) {
  const QPalette saved = QApplication::palette();
  QPalette palette = saved;
  palette.setColor(QPalette::Window, QColor(1, 2, 3));
  palette.setColor(QPalette::Base, QColor(4, 5, 6));
  palette.setColor(QPalette::Text, QColor(7, 8, 9));
  QApplication::setPalette(palette);
  test::WriteFile(dir / "Skin2.ini",
                  "[Colors]\nBackColor=clBtnFace\nLabelColor=clWindow\nLrcColor=clWindowText\n");
  ASSERT_TRUE(LoadSkin(dir / "Skin2.ini", true));
  EXPECT_EQ(ToQColor(CurrentSkin().Colors.BackColor), QColor(1, 2, 3));
  EXPECT_EQ(ToQColor(CurrentSkin().Colors.LabelColor), QColor(4, 5, 6));
  EXPECT_EQ(ToQColor(CurrentSkin().Colors.LrcColor), QColor(7, 8, 9));
  QApplication::setPalette(saved);
}

// A file equal to CurrSkinFile is skipped entirely: no signal, no reload and no system.ini.
TEST_F(UiSkinTest, ApplyingTheCurrentSkinDoesNothing) {
  test::WriteFile(dir / "Skin2.ini", "[Skin]\nSkinName=夜\n");
  QSignalSpy applied(&SkinNotifier::Instance(), &SkinNotifier::skinApplied);
  ApplySkin(dir / "Skin2.ini");
  EXPECT_EQ(applied.count(), 0);
  EXPECT_EQ(AppSettings().CurrSkinName, "经典");  // not even loaded
  EXPECT_FALSE(std::filesystem::exists(dir / "system.ini"));
}

// The lambda reads SelColor inside the signal to show that the values are already loaded. clRed is
// 0x0000FF, with red in the low byte. A second apply of the same file is now the current skin, so
// the count stays 1.
TEST_F(UiSkinTest, ApplyingAnotherSkinLoadsSavesAndNotifiesOnce) {
  test::WriteFile(dir / "Skin.ini", "[Skin]\nSkinName=清新\n[Colors]\nSelColor=clRed\n");
  QSignalSpy applied(&SkinNotifier::Instance(), &SkinNotifier::skinApplied);
  SkinColor seen = 0;
  QObject::connect(&SkinNotifier::Instance(), &SkinNotifier::skinApplied,
                   [&] { seen = CurrentSkin().Colors.SelColor; });
  ApplySkin(dir / "Skin.ini");
  EXPECT_EQ(applied.count(), 1);
  EXPECT_EQ(seen, 0x0000FFu);  // windows see the new values when notified
  EXPECT_EQ(AppSettings().CurrSkinFile, "Skin.ini");
  EXPECT_EQ(AppSettings().CurrSkinName, "清新");
  EXPECT_EQ(SkinInSystemIni(), "Skin.ini");
  ApplySkin(dir / "Skin.ini");
  EXPECT_EQ(applied.count(), 1);
}

// A bad value raises one error prompt naming the key and its text. BackColor is taken, but
// SelColor keeps its earlier 0x00FF00. The file is still recorded and windows are still notified
// once.
TEST_F(UiSkinTest, ABadColourDuringASwitchIsReportedAndTheSkinStaysPartlySwitched) {
  test::ScriptedPrompter prompter;
  test::WriteFile(dir / "Skin3.ini",
                  "[Skin]\nSkinName=坏\n[Colors]\nBackColor=clWhite\nLabelColor=$zz\n"
                  "SelColor=clRed\n");
  CurrentSkin().Colors.SelColor = 0x00FF00;
  QSignalSpy applied(&SkinNotifier::Instance(), &SkinNotifier::skinApplied);
  ApplySkin(dir / "Skin3.ini");
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::kError);
  EXPECT_EQ(prompter.asked()[0].caption, "Miravon");
  EXPECT_NE(prompter.asked()[0].text.find("LabelColor"), std::string::npos);
  EXPECT_NE(prompter.asked()[0].text.find("$zz"), std::string::npos);
  EXPECT_EQ(CurrentSkin().Colors.BackColor, 0xFFFFFFu);
  EXPECT_EQ(CurrentSkin().Colors.SelColor, 0x00FF00u);
  EXPECT_EQ(AppSettings().CurrSkinFile, "Skin3.ini");
  EXPECT_EQ(applied.count(), 1);
}

// A missing file changes no colour, shows no prompt and sends no signal, yet CurrSkinFile still
// takes the new name.
TEST_F(UiSkinTest, ASwitchToAMissingFileKeepsTheLook) {
  test::ScriptedPrompter prompter;
  QSignalSpy applied(&SkinNotifier::Instance(), &SkinNotifier::skinApplied);
  CurrentSkin().Colors.BackColor = 0x123456;
  ApplySkin(dir / "Skin40.ini");
  EXPECT_EQ(applied.count(), 0);
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(AppSettings().CurrSkinFile, "Skin40.ini");
  EXPECT_EQ(CurrentSkin().Colors.BackColor, 0x123456u);
}

// The skin colour keeps red in its low byte and blue in its third: QColor(0x12, 0x34, 0x56)
// becomes 0x563412.
TEST(SkinColours, QtConversions) {
  EXPECT_EQ(ToQColor(0x0000FF), QColor(255, 0, 0));
  EXPECT_EQ(ToQColor(0xFF0000), QColor(0, 0, 255));
  EXPECT_EQ(FromQColor(QColor(0x12, 0x34, 0x56)), 0x563412u);
}

}  // namespace
}  // namespace miravon
