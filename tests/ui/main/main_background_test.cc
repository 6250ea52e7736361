// The main window's background is built once per size and skin; paints only draw it.
#include "ui/main/main_background.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>

#include "core/base/app_paths.h"
#include "core/base/settings.h"
#include "main_window_support.h"
#include "support/test_support.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

class MainBackgroundTest : public ::testing::Test {
 protected:
  MainBackgroundTest() {
    test::MainWindowApp();
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    test::SeedShippedSkins(home.path());
    test::WriteFile(home / "system.ini", "[Skins]\nCurrSkinFile=Skin2.ini\n");
    AppSettings() = LoadSettings(home / "system.ini", home.path());
    LoadSkin(home / "Skin2.ini", true);
  }
  // One paint of the background into a fresh picture of size.
  QImage PaintedAt(TMainBackground& background, QSize size) {
    QImage out(size, QImage::Format_RGB32);
    out.fill(Qt::magenta);
    QPainter painter(&out);
    background.Paint(painter, size);
    painter.end();
    return out;
  }
  test::TempDir home;
  test::ScriptedPrompter prompter;
};

TEST_F(MainBackgroundTest, BuiltOncePerSizeAndSkinAndDrawnTheSameEachTime) {
  TMainBackground background(QSize(1024, 700));
  const QImage first = PaintedAt(background, QSize(1024, 700));
  EXPECT_EQ(background.builds(), 1);
  // The skin's back colour, not the magenta underneath, covers the picture.
  EXPECT_EQ(first.pixelColor(500, 400), ToQColor(CurrentSkin().Colors.BackColor));
  for (int i = 0; i < 3; ++i)
    EXPECT_EQ(PaintedAt(background, QSize(1024, 700)), first);
  EXPECT_EQ(background.builds(), 1);

  // A new size builds it again, at that size, with its border at the new right edge.
  const QImage wider = PaintedAt(background, QSize(1200, 700));
  EXPECT_EQ(background.builds(), 2);
  EXPECT_EQ(wider.pixelColor(1199, 350), ToQColor(CurrentSkin().Colors.BordLineColor));

  // A skin switch builds it again at the next paint, with the new skin's colours.
  LoadSkin(home / "Skin3.ini", false);
  background.Reload();
  const QImage switched = PaintedAt(background, QSize(1200, 700));
  EXPECT_EQ(background.builds(), 3);
  EXPECT_EQ(switched.pixelColor(500, 400), ToQColor(CurrentSkin().Colors.BackColor));
}

}  // namespace
}  // namespace miravon
