/*
 * Drives the drag bar with synthetic mouse and wheel events and inspects its Render image. The
 * tests check how a press, move or release turns an x coordinate into a position, when
 * positionChanged fires in each reporting style, and how wheel notches step the position. They
 * also check where the outline, fill, handle and background land. The fixture shows a 100×20 bar,
 * and Press, MoveTo and Release act on row 10, the middle of that height.
 */
#include "ui/controls/vx_drag_bar.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <QSignalSpy>
#include <QTest>
#include <QWheelEvent>

#include "control_test_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::At;
using test::Solid;

class DragBarTest : public ::testing::Test {
 protected:
  DragBarTest() {
    test::App();
    bar.resize(100, 20);
    bar.show();
  }
  void Press(int x) { QTest::mousePress(&bar, Qt::LeftButton, {}, QPoint(x, 10)); }
  void MoveTo(int x) { QTest::mouseMove(&bar, QPoint(x, 10)); }
  void Release(int x) { QTest::mouseRelease(&bar, Qt::LeftButton, {}, QPoint(x, 10)); }

  // Members are built in declaration order, so this member makes the application exist before the
  // bar is constructed; the constructor body runs too late for that.
  QApplication& app = test::App();  // before any widget
  TVxDragBar bar;
};

TEST(DragBarDefaults, ANewBar) {
  test::App();
  TVxDragBar bar;
  EXPECT_EQ(bar.size(), QSize(130, 20));
  EXPECT_EQ(bar.borderHeight(), 16);
  EXPECT_EQ(bar.position(), 0);
  EXPECT_EQ(bar.borderColor(), QColor(0x1D, 0x1D, 0x1D));
  EXPECT_EQ(bar.fillColor(), QColor(0, 0, 0));
  EXPECT_FALSE(bar.isOnDragChanging());
  EXPECT_TRUE(bar.canDrag());
  EXPECT_TRUE(bar.dragBmp().isNull());
}

// With the handle at position 0, x 37 is away from it, so the press moves the position straight
// there and starts a drag that the release ends.
TEST_F(DragBarTest, APressAwayFromTheHandleJumpsThere) {
  bar.setDragBmp(Solid(10, 10, Qt::green));
  Press(37);
  EXPECT_EQ(bar.position(), 37);
  EXPECT_TRUE(bar.dragging());
  Release(37);
  EXPECT_FALSE(bar.dragging());
}

// With the position at 50, a press at 54 keeps it, while a press at 56 moves it. The handle's
// press area therefore ends between those two x values.
TEST_F(DragBarTest, APressOnTheHandleLeavesThePosition) {
  bar.setDragBmp(Solid(10, 10, Qt::green));
  bar.setPosition(50);
  Press(54);
  EXPECT_EQ(bar.position(), 50);
  Release(54);
  Press(56);
  EXPECT_EQ(bar.position(), 56);
  Release(56);
}

// Every case starts a drag at 20. An x past the 100-wide bar gives 100 and a negative x gives 0,
// and the release keeps the clamped value.
TEST_F(DragBarTest, DraggingIsLimitedToTheBar) {
  struct Case {
    int x, position;
  };
  const Case cases[] = {{150, 100}, {-5, 0}, {63, 63}, {100, 100}, {0, 0}};
  for (const auto& c : cases) {
    Press(20);
    MoveTo(c.x);
    EXPECT_EQ(bar.position(), c.position) << c.x;
    Release(c.x);
    EXPECT_EQ(bar.position(), c.position) << c.x;
  }
}

// On this 200-wide bar the position is half the x. So 3, 5 and 7 give 1.5, 2.5 and 3.5, which
// round half to even to 2, 2 and 4.
TEST_F(DragBarTest, PositionsRoundHalfToEven) {
  bar.resize(200, 20);
  Press(3);  // 1.5 → 2
  EXPECT_EQ(bar.position(), 2);
  MoveTo(5);  // 2.5 → 2
  EXPECT_EQ(bar.position(), 2);
  MoveTo(7);  // 3.5 → 4
  EXPECT_EQ(bar.position(), 4);
  Release(7);
}

// In the default style, moves update the position silently and the only positionChanged comes at
// the release.
TEST_F(DragBarTest, ProgressStyleReportsOnlyAtRelease) {
  QSignalSpy changes(&bar, &TVxDragBar::positionChanged);
  Press(10);
  MoveTo(20);
  MoveTo(30);
  EXPECT_EQ(changes.count(), 0);
  Release(30);
  EXPECT_EQ(changes.count(), 1);
  EXPECT_EQ(bar.position(), 30);
}

// With isOnDragChanging set, each move emits, and the release emits again even though the position
// is unchanged. That gives three reports.
TEST_F(DragBarTest, VolumeStyleReportsEveryMoveAndTheRelease) {
  bar.setIsOnDragChanging(true);
  QSignalSpy changes(&bar, &TVxDragBar::positionChanged);
  std::vector<int> seen;
  QObject::connect(&bar, &TVxDragBar::positionChanged, [&] { seen.push_back(bar.position()); });
  Press(10);
  MoveTo(20);
  MoveTo(30);
  Release(30);
  EXPECT_EQ(changes.count(), 3);
  // Each report comes after the move has updated the position.
  EXPECT_EQ(seen, (std::vector<int>{20, 30, 30}));
  // Moving with no button held reports nothing.
  MoveTo(40);
  EXPECT_EQ(changes.count(), 3);
  EXPECT_EQ(bar.position(), 30);
}

// The lambda sends a vertical wheel delta to the bar's centre and returns whether the bar accepted
// it. Without a wheel step the event is refused; with step 5, each full 120 of delta moves the
// position 5.
TEST_F(DragBarTest, TheWheelMovesABarThatTakesItByWholeNotches) {
  const auto wheel = [this](int delta) {
    QWheelEvent event(QPointF(50, 10), bar.mapToGlobal(QPointF(50, 10)), QPoint(), QPoint(0, delta),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(&bar, &event);
    return event.isAccepted();
  };
  QSignalSpy changes(&bar, &TVxDragBar::positionChanged);
  bar.setPosition(50);
  // A bar without a wheel step (the progress bar) leaves the wheel to its parent.
  EXPECT_FALSE(wheel(120));
  EXPECT_EQ(bar.position(), 50);

  bar.setWheelStep(5);
  struct Step {
    int delta;
    int position;
    int reports;
  };
  // The two halves of 60 show that a partial notch is kept until it adds up to 120. The last three
  // steps show that the position clamps to 0…100 and that no report is sent when it does not move.
  const Step steps[] = {
      {120, 55, 1},        // one notch up
      {-240, 45, 2},       // two notches down
      {60, 45, 2},         // half a notch: nothing yet
      {60, 50, 3},         // the other half completes it
      {120 * 20, 100, 4},  // stops at the top
      {120, 100, 4},       // and stays there without a report
      {-120 * 30, 0, 5},   // and at the bottom
  };
  for (const Step& s : steps) {
    EXPECT_TRUE(wheel(s.delta));
    EXPECT_EQ(bar.position(), s.position) << s.delta;
    EXPECT_EQ(changes.count(), s.reports) << s.delta;
  }
  // A bar the user may not drag is not moved by the wheel either.
  bar.setCanDrag(false);
  EXPECT_FALSE(wheel(120));
  EXPECT_EQ(bar.position(), 0);
}

// During a drag setPosition is ignored. Afterwards a value set from code is stored unclamped, 120
// and −3 alike, unlike positions that come from the mouse.
TEST_F(DragBarTest, SettingThePositionWhileDraggingHasNoEffect) {
  Press(40);
  bar.setPosition(90);
  EXPECT_EQ(bar.position(), 40);
  Release(40);
  bar.setPosition(120);  // from code: kept as given
  EXPECT_EQ(bar.position(), 120);
  bar.setPosition(-3);
  EXPECT_EQ(bar.position(), -3);
}

// A right-button click changes nothing. With canDrag false, a full left-button drag neither moves
// the bar nor emits a signal.
TEST_F(DragBarTest, OnlyTheLeftButtonAndOnlyWhenDraggingIsAllowed) {
  QSignalSpy changes(&bar, &TVxDragBar::positionChanged);
  QTest::mousePress(&bar, Qt::RightButton, {}, QPoint(70, 10));
  QTest::mouseRelease(&bar, Qt::RightButton, {}, QPoint(70, 10));
  EXPECT_EQ(bar.position(), 0);
  bar.setCanDrag(false);
  Press(70);
  MoveTo(80);
  Release(80);
  EXPECT_EQ(bar.position(), 0);
  EXPECT_EQ(changes.count(), 0);
}

// Disabling the bar mid-drag ends the drag, so the later setPosition takes effect instead of being
// ignored as it is during a drag.
TEST_F(DragBarTest, ADisabledBarForgetsItsDrag) {
  Press(40);
  bar.setEnabled(false);
  bar.setEnabled(true);
  bar.setPosition(77);
  EXPECT_EQ(bar.position(), 77);
}

// mouseMoved fires for moves with no button held and carries the local point.
TEST_F(DragBarTest, OrdinaryMouseMovesAreReported) {
  QSignalSpy moves(&bar, &TVxDragBar::mouseMoved);
  MoveTo(12);
  ASSERT_GE(moves.count(), 1);
  EXPECT_EQ(moves.last().at(0).toPoint(), QPoint(12, 10));
}

// Painting without a fill bitmap: outline, solid fill, handle with its right edge at the fill.
TEST_F(DragBarTest, PaintsTrackFillAndHandleWithoutFillBitmap) {
  bar.setBorderHeight(10);
  bar.setBorderColor(Qt::blue);
  bar.setFillColor(Qt::red);
  bar.setPosition(50);
  bar.setDragBmp(Solid(6, 8, Qt::green));
  // The outline rows follow from centring border height 10 in height 20: top (20 − 10) ÷ 2 = 5 and
  // bottom 15.
  const QImage img = bar.Render();
  // Outline from (0, 5) to (100, 15).
  EXPECT_EQ(At(img, 0, 10), QColor(Qt::blue));
  EXPECT_EQ(At(img, 99, 10), QColor(Qt::blue));
  EXPECT_EQ(At(img, 70, 5), QColor(Qt::blue));
  EXPECT_EQ(At(img, 70, 14), QColor(Qt::blue));
  EXPECT_EQ(At(img, 70, 4).alpha(), 0);
  EXPECT_EQ(At(img, 70, 15).alpha(), 0);
  // Fill from (1, 6) to (50, 14).
  EXPECT_EQ(At(img, 1, 6), QColor(Qt::red));
  EXPECT_EQ(At(img, 43, 13), QColor(Qt::red));
  EXPECT_EQ(At(img, 70, 10).alpha(), 0);
  // Handle right edge at 50, top 5 − (8 − 10) ÷ 2 + 1 = 7.
  EXPECT_EQ(At(img, 44, 7), QColor(Qt::green));
  EXPECT_EQ(At(img, 49, 14), QColor(Qt::green));
  EXPECT_EQ(At(img, 50, 10).alpha(), 0);
  // Row 6 at x 44 is still red, because the handle starts one row below the fill's top.
  EXPECT_EQ(At(img, 44, 6), QColor(Qt::red));
}

// With a fill bitmap, the outline rows are set by its height 6 and not by borderHeight. The
// 10-wide tiles run from x 1 up to the handle.
TEST_F(DragBarTest, FillTilesOnABar101WideStopAt101) {
  bar.resize(101, 20);
  bar.setFillBmp(Solid(10, 6, Qt::yellow));
  bar.setDragBmp(Solid(9, 14, Qt::green));
  bar.setBorderColor(Qt::blue);
  bar.setPosition(100);
  const QImage img = bar.Render();
  // Outline rows (20 − 6) ÷ 2 − 1 = 6 and (20 + 6) ÷ 2 + 1 − 1 = 13; tiles from x 1 at row 7.
  EXPECT_EQ(At(img, 0, 6), QColor(Qt::blue));
  EXPECT_EQ(At(img, 0, 13), QColor(Qt::blue));
  EXPECT_EQ(At(img, 1, 7), QColor(Qt::yellow));
  EXPECT_EQ(At(img, 91, 12), QColor(Qt::yellow));
  // The handle's right edge is at 101: it covers x 92 … 100 from row 3.
  EXPECT_EQ(At(img, 92, 3), QColor(Qt::green));
  EXPECT_EQ(At(img, 100, 16), QColor(Qt::green));
  EXPECT_EQ(At(img, 91, 3).alpha(), 0);
}

// At position 120, past the end, the 8-wide handle sits at x 92…99, and the fill reaches x 91 left
// of it.
TEST_F(DragBarTest, PositionPastTheEndPutsTheHandleAtTheRightEnd) {
  bar.setFillBmp(Solid(10, 6, Qt::yellow));
  bar.setDragBmp(Solid(8, 8, Qt::green));
  bar.setPosition(120);
  const QImage img = bar.Render();
  EXPECT_EQ(At(img, 92, 6), QColor(Qt::green));
  EXPECT_EQ(At(img, 99, 13), QColor(Qt::green));
  EXPECT_EQ(At(img, 91, 8), QColor(Qt::yellow));
}

// The 7-wide tile has a dark red first column, so dark red at every multiple of 7 from x 0 shows
// that tiling starts at the left edge.
TEST_F(DragBarTest, BackgroundTilesFromTheLeftAtTheTop) {
  QPixmap tile(7, 4);
  tile.fill(Qt::gray);
  {
    QPainter p(&tile);
    p.fillRect(0, 0, 1, 4, Qt::darkRed);
  }
  bar.setBGBmp(tile);
  bar.setBorderHeight(0);
  const QImage img = bar.Render();
  for (int x = 0; x < 100; ++x) {
    EXPECT_EQ(At(img, x, 0), QColor(x % 7 == 0 ? Qt::darkRed : Qt::gray)) << x;
  }
  EXPECT_EQ(At(img, 3, 4).alpha(), 0);  // only the tile's height
}

// PaintFill recolours the fill bitmap at its existing 3×5 size, and the new colour shows at (20,
// 9), left of position 50. On a bar without a fill bitmap the bitmap stays null.
TEST_F(DragBarTest, PaintFillKeepsTheFillSize) {
  bar.setFillBmp(Solid(3, 5, Qt::yellow));
  bar.PaintFill(QColor(0x12, 0x34, 0x56));
  EXPECT_EQ(bar.fillBmp().size(), QSize(3, 5));
  EXPECT_EQ(bar.fillBmp().toImage().pixelColor(2, 4), QColor(0x12, 0x34, 0x56));
  bar.setPosition(50);
  EXPECT_EQ(At(bar.Render(), 20, 9), QColor(0x12, 0x34, 0x56));

  TVxDragBar empty;
  empty.PaintFill(Qt::red);
  EXPECT_TRUE(empty.fillBmp().isNull());
}

// loadPictures takes the background, handle and fill paths in that order. The missing handle file
// leaves the handle set earlier.
TEST_F(DragBarTest, SkinPicturesLoadOnlyWhenTheirFilesExist) {
  test::TempDir dir;
  ASSERT_TRUE(Solid(2, 16, Qt::gray).save(QString::fromStdString(dir / "bk.png")));
  ASSERT_TRUE(Solid(1, 4, Qt::red).save(QString::fromStdString(dir / "fill.png")));
  bar.setDragBmp(Solid(5, 5, Qt::green));
  bar.loadPictures(dir / "bk.png", dir / "none.png", dir / "fill.png");
  EXPECT_EQ(bar.bgBmp().size(), QSize(2, 16));
  EXPECT_EQ(bar.fillBmp().size(), QSize(1, 4));
  EXPECT_EQ(bar.dragBmp().size(), QSize(5, 5));  // kept
}

}  // namespace
}  // namespace miravon
