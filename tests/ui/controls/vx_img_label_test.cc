/*
 * Checks where the image label paints its mark bitmap and caption, how the blink flag swaps the
 * active and inactive marks, and how the blink timer, underline and mouse signals behave. The
 * caption is drawn red, and its ink is located with LeftmostOf, because exact glyph pixels depend
 * on the font.
 */
#include "ui/controls/vx_img_label.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QEnterEvent>
#include <QFontMetrics>
#include <QSignalSpy>
#include <QTest>

#include "control_test_support.h"

namespace miravon {
namespace {

using test::At;
using test::Grab;
using test::Solid;

// The leftmost column holding a pixel of the given colour, or -1.
int LeftmostOf(const QImage& img, const QColor& color, int min_alpha = 128) {
  // Scanning column by column makes the first match the leftmost. A pixel matches when its alpha
  // reaches min_alpha and each channel is within 39 of the colour, which tolerates antialiased
  // edges.
  for (int x = 0; x < img.width(); ++x) {
    for (int y = 0; y < img.height(); ++y) {
      const QColor c = img.pixelColor(x, y);
      if (c.alpha() >= min_alpha && std::abs(c.red() - color.red()) < 40 &&
          std::abs(c.green() - color.green()) < 40 && std::abs(c.blue() - color.blue()) < 40) {
        return x;
      }
    }
  }
  return -1;
}

class ImgLabelTest : public ::testing::Test {
 protected:
  ImgLabelTest() {
    test::App();
    label.resize(120, 24);
    label.setFontColor(Qt::red);
  }
  QApplication& app = test::App();  // before any widget
  TVxImgLabel label;
};

// With no bitmaps the text origin x is 5, and no red ink appears in columns 0…4.
TEST_F(ImgLabelTest, WithoutBitmapsTheCaptionStartsFivePixelsIn) {
  label.setCaption("Ll娱乐");
  EXPECT_EQ(label.textOrigin().x(), 5);
  const QImage img = Grab(label);
  const int left = LeftmostOf(img, Qt::red);
  // "L" has its stem at the start of its cell: the first ink lies within a pixel or two of 5.
  EXPECT_GE(left, 5);
  EXPECT_LE(left, 7);
  EXPECT_EQ(LeftmostOf(img.copy(0, 0, 5, 24), Qt::red), -1);
}

// The 10×6 mark covers x 2…11 and rows 9…14, the pixels just outside it are transparent, and the
// caption's origin moves from 5 to 15.
TEST_F(ImgLabelTest, TheMarkSitsAtTwoAndTheTextAfterIt) {
  label.setActiveBmp(Solid(10, 6, Qt::green));
  label.setCaption("Ll");
  EXPECT_EQ(label.textOrigin().x(), 15);
  const QImage img = Grab(label);
  EXPECT_EQ(At(img, 2, 9), QColor(Qt::green));  // (24 − 6) ÷ 2 = 9
  EXPECT_EQ(At(img, 11, 14), QColor(Qt::green));
  EXPECT_EQ(At(img, 1, 9).alpha(), 0);
  EXPECT_EQ(At(img, 2, 8).alpha(), 0);
  EXPECT_EQ(At(img, 2, 15).alpha(), 0);
  const int left = LeftmostOf(img, Qt::red);
  EXPECT_GE(left, 15);
  EXPECT_LE(left, 17);
}

// The y origin is (height − line height) ÷ 2 in integer division, and it is recomputed after a
// resize.
TEST_F(ImgLabelTest, TheCaptionIsCentredByTheLineHeight) {
  const int text_height = QFontMetrics(label.font()).height();
  EXPECT_EQ(label.textOrigin().y(), (24 - text_height) / 2);
  label.resize(120, 40);
  EXPECT_EQ(label.textOrigin().y(), (40 - text_height) / 2);
}

// The flag starts false and shows the active mark. Each BlinkTick flips the flag, swapping to the
// inactive mark and back. The point (4, 12) lies inside the 8×8 mark at x 2, rows 8…15.
TEST_F(ImgLabelTest, TheBlinkFlagSwapsTheMark) {
  label.setActiveBmp(Solid(8, 8, Qt::green));
  label.setDisActiveBMp(Solid(8, 8, Qt::blue));
  EXPECT_EQ(At(Grab(label), 4, 12), QColor(Qt::green));
  label.BlinkTick();
  EXPECT_TRUE(label.blinkFlag());
  EXPECT_EQ(At(Grab(label), 4, 12), QColor(Qt::blue));
  label.BlinkTick();
  EXPECT_EQ(At(Grab(label), 4, 12), QColor(Qt::green));
}

// The timer must flip the flag both ways within five seconds each. After animation is turned off,
// the flag holds for half a second.
TEST_F(ImgLabelTest, AnimationRunsTheBlinkTimer) {
  label.setIsAnimate(true);
  EXPECT_TRUE(QTest::qWaitFor([&] { return label.blinkFlag(); }, 5000));
  EXPECT_TRUE(QTest::qWaitFor([&] { return !label.blinkFlag(); }, 5000));
  label.setIsAnimate(false);
  const bool flag = label.blinkFlag();
  QTest::qWait(500);
  EXPECT_EQ(label.blinkFlag(), flag);
}

// longest_run finds the longest horizontal run of pixels with alpha over 100. Glyphs alone stay
// under half the caption's width, while the underline brings the run to within two pixels of it.
TEST_F(ImgLabelTest, UnderlineDrawsALineUnderTheCaption) {
  label.setCaption("abc");
  auto longest_run = [&](const QImage& img) {
    int best = 0;
    for (int y = 0; y < img.height(); ++y) {
      int run = 0;
      for (int x = 0; x < img.width(); ++x) {
        run = img.pixelColor(x, y).alpha() > 100 ? run + 1 : 0;
        best = std::max(best, run);
      }
    }
    return best;
  };
  const int plain = longest_run(Grab(label));
  label.setIsUnderLine(true);
  EXPECT_TRUE(label.isUnderLine());
  const int underlined = longest_run(Grab(label));
  const int caption_width = QFontMetrics(label.font()).horizontalAdvance("abc");
  EXPECT_LT(plain, caption_width / 2);
  EXPECT_GE(underlined, caption_width - 2);
}

// One enter event and one leave event each emit once, and a left click emits clicked.
TEST_F(ImgLabelTest, MouseEnterLeaveAndClick) {
  label.show();
  QSignalSpy enters(&label, &TVxImgLabel::mouseEntered);
  QSignalSpy leaves(&label, &TVxImgLabel::mouseLeft);
  QSignalSpy clicks(&label, &TVxImgLabel::clicked);
  QEnterEvent enter(QPointF(3, 3), QPointF(3, 3), QPointF(3, 3));
  QCoreApplication::sendEvent(&label, &enter);
  QEvent leave(QEvent::Leave);
  QCoreApplication::sendEvent(&label, &leave);
  EXPECT_EQ(enters.count(), 1);
  EXPECT_EQ(leaves.count(), 1);
  QTest::mouseClick(&label, Qt::LeftButton, {}, QPoint(10, 10));
  EXPECT_EQ(clicks.count(), 1);
}

// A label without the fixture's settings has a black font colour, a 12-pixel font, and animation,
// underline and blink all off.
TEST_F(ImgLabelTest, DefaultsAndFont) {
  TVxImgLabel fresh;
  EXPECT_FALSE(fresh.isAnimate());
  EXPECT_FALSE(fresh.isUnderLine());
  EXPECT_FALSE(fresh.blinkFlag());
  EXPECT_EQ(fresh.fontColor(), QColor(0, 0, 0));
  EXPECT_EQ(fresh.font().pixelSize(), 12);
}

}  // namespace
}  // namespace miravon
