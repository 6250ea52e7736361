/*
 * Paints three panel widgets into transparent images and reads single pixels to check each one. It
 * covers the bordered panel's frame and fill, the three-piece bitmap panel's left, tiled middle
 * and right pieces, and the two-colour line in both styles. Each test calls test::App first, so
 * that an application exists before any widget is built.
 */
#include <gtest/gtest.h>

#include "control_test_support.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/vx_panel.h"
#include "ui/controls/vx_sharde_line.h"

namespace miravon {
namespace {

using test::At;
using test::Grab;
using test::Solid;

// On a 20×10 panel the outer ring is x 0 and 19 and y 0 and 9. The eight points sample its corners
// and side midpoints, while (1, 1) and (18, 8) are the first inner pixels, so the border is
// exactly one pixel wide.
TEST(VxPanel, OnePixelBorderOverTheOuterEdge) {
  test::App();
  TVxPanel panel;
  EXPECT_EQ(panel.borderColor(), QColor(0xDB, 0xDB, 0xDD));
  panel.resize(20, 10);
  panel.setColor(Qt::darkGray);
  panel.setBorderColor(Qt::yellow);
  const QImage img = Grab(panel);
  for (const QPoint p : {QPoint(0, 0), QPoint(19, 0), QPoint(0, 9), QPoint(19, 9), QPoint(10, 0),
                         QPoint(10, 9), QPoint(0, 5), QPoint(19, 5)}) {
    EXPECT_EQ(At(img, p.x(), p.y()), QColor(Qt::yellow)) << p.x() << "," << p.y();
  }
  EXPECT_EQ(At(img, 1, 1), QColor(Qt::darkGray));
  EXPECT_EQ(At(img, 18, 8), QColor(Qt::darkGray));
}

// The left piece covers x 0…9 and the right piece starts at 40 − 8 = 32. The 3-wide middle tiles x
// 10…31; 22 is not a multiple of 3, so the last tile is cut at the right piece.
TEST(BKPanel, LeftTiledMiddleAndRightPieces) {
  test::App();
  TBKPanel panel;
  panel.resize(40, 6);
  panel.setLeftBmp(Solid(10, 6, Qt::red));
  panel.setMiddleBmp(Solid(3, 6, Qt::green));
  panel.setRightBmp(Solid(8, 6, Qt::blue));
  const QImage img = Grab(panel);
  EXPECT_EQ(At(img, 9, 3), QColor(Qt::red));
  EXPECT_EQ(At(img, 10, 3), QColor(Qt::green));
  EXPECT_EQ(At(img, 31, 3), QColor(Qt::green));
  EXPECT_EQ(At(img, 32, 0), QColor(Qt::blue));
  EXPECT_EQ(At(img, 39, 5), QColor(Qt::blue));
}

// At width 12 the right piece starts at 12 − 8 = 4, inside the 10-wide left piece, and leaves no
// room for a middle.
TEST(BKPanel, NarrowerThanItsEndsDrawsNoMiddle) {
  test::App();
  TBKPanel panel;
  panel.resize(12, 6);
  panel.setLeftBmp(Solid(10, 6, Qt::red));
  panel.setMiddleBmp(Solid(3, 6, Qt::green));
  panel.setRightBmp(Solid(8, 6, Qt::blue));
  const QImage img = Grab(panel);
  EXPECT_EQ(At(img, 3, 3), QColor(Qt::red));
  EXPECT_EQ(At(img, 4, 3), QColor(Qt::blue));  // the right piece overlaps the left one
  for (int x = 0; x < 12; ++x)
    EXPECT_NE(At(img, x, 3), QColor(Qt::green)) << x;
}

TEST(BKPanel, ANullPictureIsIgnored) {
  test::App();
  TBKPanel panel;
  panel.setLeftBmp(Solid(4, 4, Qt::red));
  panel.setLeftBmp(QPixmap());
  EXPECT_EQ(panel.leftBmp().size(), QSize(4, 4));
}

// Pieces 4 high on a 10-high panel are not stretched: row 3 is painted and row 4 stays transparent
// under the left and middle pieces.
TEST(BKPanel, PiecesOnlyToTheTop) {
  test::App();
  TBKPanel panel;
  panel.resize(30, 10);
  panel.setLeftBmp(Solid(5, 4, Qt::red));
  panel.setMiddleBmp(Solid(5, 4, Qt::green));
  panel.setRightBmp(Solid(5, 4, Qt::blue));
  const QImage img = Grab(panel);
  EXPECT_EQ(At(img, 2, 3), QColor(Qt::red));
  EXPECT_EQ(At(img, 2, 4).alpha(), 0);
  EXPECT_EQ(At(img, 15, 4).alpha(), 0);
}

TEST(ShardeLine, HorizontalAndVerticalTwoColourLines) {
  test::App();
  TVxShardeLine line;
  EXPECT_EQ(line.size(), QSize(50, 50));
  EXPECT_EQ(line.color1(), QColor(0x26, 0x26, 0x26));
  EXPECT_EQ(line.color2(), QColor(0, 0, 0));
  EXPECT_EQ(line.shardeStyle(), ssHor);
  line.resize(30, 6);
  line.setColor1(Qt::red);
  line.setColor2(Qt::blue);
  QImage img = Grab(line);
  for (int x : {0, 15, 29}) {
    EXPECT_EQ(At(img, x, 0).alpha(), 0);
    EXPECT_EQ(At(img, x, 1), QColor(Qt::red));
    EXPECT_EQ(At(img, x, 2), QColor(Qt::blue));
    EXPECT_EQ(At(img, x, 3).alpha(), 0);
  }
  // The style is set before the resize, so the next grab paints the vertical form at 6×30.
  line.setShardeStyle(ssVor);
  line.resize(6, 30);
  img = Grab(line);
  for (int y : {0, 15, 29}) {
    EXPECT_EQ(At(img, 0, y).alpha(), 0);
    EXPECT_EQ(At(img, 1, y), QColor(Qt::red));
    EXPECT_EQ(At(img, 2, y), QColor(Qt::blue));
    EXPECT_EQ(At(img, 3, y).alpha(), 0);
  }
}

}  // namespace
}  // namespace miravon
