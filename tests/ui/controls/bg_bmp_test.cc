/*
 * Tests the window background picture built from the current skin: a back-colour fill, a border
 * with stepped corners, and a top strip tiled across the width. The fixture saves the global skin,
 * sets known colours and restores the skin afterwards, so each test starts from the same values.
 * The picture exists only after Build. The strip is read when the object is made or on ReloadTop,
 * not on each build.
 */
#include "ui/controls/bg_bmp.h"

#include <gtest/gtest.h>

#include "control_test_support.h"
#include "core/skin/skin_loader.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::At;

class BgBmpTest : public ::testing::Test {
 protected:
  BgBmpTest() : saved(CurrentSkin()) {
    test::App();
    CurrentSkin().Colors.BackColor = MakeSkinColor(10, 20, 30);
    CurrentSkin().Colors.BordLineColor = MakeSkinColor(200, 0, 0);
    // A directory path gives no strip, so tests that write none see only the fill and the border.
    CurrentSkin().ImgCation.ImgTopBg = dir.path();  // no image
  }
  ~BgBmpTest() override { CurrentSkin() = saved; }
  // Column 0 gets one colour and the rest another, so tiling shows up as the first colour every w
  // pixels.
  void WriteTop(const std::string& name, int w, int h, const QColor& first, const QColor& rest) {
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(rest);
    for (int y = 0; y < h; ++y)
      img.setPixelColor(0, y, first);
    ASSERT_TRUE(img.save(QString::fromStdString(dir / name)));
  }

  SkinValues saved;
  test::TempDir dir;
  // These mirror the colours set in the constructor; a change there needs the same change here.
  const QColor back{10, 20, 30};
  const QColor border{200, 0, 0};
};

TEST_F(BgBmpTest, FillAndRoundedBorder) {
  TBGBmp bg(40, 30);
  bg.Build();
  const QImage& img = bg.bitmap();
  EXPECT_EQ(img.size(), QSize(40, 30));
  // Edges of the rectangle from (0, 0) to (40, 29): x 0 … 39, y 0 … 28.
  EXPECT_EQ(At(img, 20, 0), border);
  EXPECT_EQ(At(img, 20, 28), border);
  EXPECT_EQ(At(img, 0, 15), border);
  EXPECT_EQ(At(img, 39, 15), border);
  // The last row is below the border: back colour.
  EXPECT_EQ(At(img, 20, 29), back);
  EXPECT_EQ(At(img, 20, 15), back);
  // Rounded corners: the corner pixels themselves are not border, the diagonal step is.
  for (const QPoint p : {QPoint(0, 0), QPoint(39, 0), QPoint(0, 28), QPoint(39, 28)}) {
    EXPECT_EQ(At(img, p.x(), p.y()), back) << p.x() << "," << p.y();
  }
  for (const QPoint p : {QPoint(1, 1), QPoint(38, 1), QPoint(1, 27), QPoint(38, 27), QPoint(2, 0),
                         QPoint(0, 2), QPoint(37, 0), QPoint(39, 26)}) {
    EXPECT_EQ(At(img, p.x(), p.y()), border) << p.x() << "," << p.y();
  }
}

TEST_F(BgBmpTest, TopStripTiledAlongTheTop) {
  WriteTop("top.png", 7, 5, Qt::yellow, Qt::cyan);
  CurrentSkin().ImgCation.ImgTopBg = dir / "top.png";
  TBGBmp bg(50, 20);
  bg.Build();
  const QImage& img = bg.bitmap();
  // With a 7-pixel strip tiled from x 0, column x shows the strip's column x % 7: x 14 is yellow
  // and x 15 is cyan.
  for (int x = 3; x < 47; ++x) {
    EXPECT_EQ(At(img, x, 3), QColor(x % 7 == 0 ? Qt::yellow : Qt::cyan)) << x;
  }
  // Row 5 lies below the 5-pixel-high strip, so the back colour shows there.
  EXPECT_EQ(At(img, 10, 5), back);
}

TEST_F(BgBmpTest, ReloadTopAfterASkinSwitch) {
  WriteTop("a.png", 4, 4, Qt::yellow, Qt::yellow);
  WriteTop("b.png", 4, 4, Qt::magenta, Qt::magenta);
  CurrentSkin().ImgCation.ImgTopBg = dir / "a.png";
  TBGBmp bg(20, 20);
  CurrentSkin().ImgCation.ImgTopBg = dir / "b.png";
  bg.Build();
  EXPECT_EQ(At(bg.bitmap(), 10, 2), QColor(Qt::yellow));  // still the strip it was made with
  bg.ReloadTop();
  bg.Build();
  EXPECT_EQ(At(bg.bitmap(), 10, 2), QColor(Qt::magenta));
  // A skin without a strip keeps the old one.
  CurrentSkin().ImgCation.ImgTopBg = dir / "none.png";
  bg.ReloadTop();
  bg.Build();
  EXPECT_EQ(At(bg.bitmap(), 10, 2), QColor(Qt::magenta));
}

TEST_F(BgBmpTest, ResizingFollowsTheWindow) {
  TBGBmp bg(10, 10);
  EXPECT_TRUE(bg.bitmap().isNull()) << "the picture is made by the first build, not before";
  bg.SetWidth(64);
  bg.SetHeight(33);
  bg.Build();
  EXPECT_EQ(bg.width(), 64);
  EXPECT_EQ(bg.height(), 33);
  EXPECT_EQ(bg.bitmap().size(), QSize(64, 33));
  // At 64 by 33 the border runs at x 63 and at y 31, one row above the bottom.
  EXPECT_EQ(At(bg.bitmap(), 63, 16), border);
  EXPECT_EQ(At(bg.bitmap(), 32, 31), border);
  // Degenerate sizes build without trouble.
  bg.SetWidth(0);
  bg.Build();
  bg.SetWidth(3);
  bg.SetHeight(2);
  bg.Build();
  EXPECT_EQ(bg.width(), 3);
}

}  // namespace
}  // namespace miravon
