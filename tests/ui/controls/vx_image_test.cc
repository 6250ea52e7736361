/*
 * Checks which of the image control's three pictures is on screen after style changes, enter and
 * leave events, setter calls and skin loading: the normal, second-state or hover picture. It grabs
 * the widget and reads its centre pixel. The fixture gives each picture its own colour, red, green
 * and blue, so the colour read names the picture shown.
 */
#include "ui/controls/vx_image.h"

#include <gtest/gtest.h>

#include <QEnterEvent>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

#include "control_test_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::At;
using test::Grab;
using test::Solid;

class VxImageTest : public ::testing::Test {
 protected:
  VxImageTest() {
    test::App();
    image.resize(10, 10);
    image.setVxPicture(Solid(10, 10, Qt::red));
    image.setVxPicture1(Solid(10, 10, Qt::green));
    image.setVxPicture2(Solid(10, 10, Qt::blue));
  }
  QColor Shown() { return At(Grab(image), 5, 5); }
  void Enter() {
    QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
    QCoreApplication::sendEvent(&image, &e);
  }
  void Leave() {
    // A plain Leave event is enough here; entering needs a QEnterEvent that carries positions.
    QEvent e(QEvent::Leave);
    QCoreApplication::sendEvent(&image, &e);
  }
  QApplication& app = test::App();  // before any widget
  TVxImage image;
};

// Only the lowest bit of the style picks the picture: even values show the normal one and odd
// values the second, 0xFFFFFFFF included. The getter returns the value unchanged.
TEST_F(VxImageTest, ParityOfTheStatePicksThePicture) {
  struct Case {
    std::uint32_t style;
    QColor shown;
  };
  const Case cases[] = {{0, Qt::red},   {1, Qt::green},           {2, Qt::red},
                        {3, Qt::green}, {0xFFFFFFFFu, Qt::green}, {4, Qt::red}};
  for (const auto& c : cases) {
    image.setImageStyle(c.style);
    EXPECT_EQ(Shown(), c.shown) << c.style;
    EXPECT_EQ(image.imageStyle(), c.style);
  }
}

// A setter repaints only when its picture is the one the current state shows. A new hover picture
// outside hover, or a new normal picture in state 1, leaves the face as it was.
TEST_F(VxImageTest, TheHoverPictureIsStoredButNotShown) {
  image.setVxPicture2(Solid(10, 10, Qt::yellow));
  EXPECT_EQ(Shown(), QColor(Qt::red));
  // A new second-state picture is shown at once in the second state.
  image.setImageStyle(1);
  image.setVxPicture1(Solid(10, 10, Qt::cyan));
  EXPECT_EQ(Shown(), QColor(Qt::cyan));
  // A new normal picture is stored but the second state keeps showing.
  image.setVxPicture(Solid(10, 10, Qt::magenta));
  EXPECT_EQ(Shown(), QColor(Qt::cyan));
  image.setImageStyle(0);
  EXPECT_EQ(Shown(), QColor(Qt::magenta));
}

// Hover shows the blue picture only in state 0. State 1 keeps green through enter and leave, and
// state 2, although it shows red, ignores the mouse.
TEST_F(VxImageTest, MouseOverShowsTheHoverPictureOnlyInStateZero) {
  Enter();
  EXPECT_EQ(Shown(), QColor(Qt::blue));
  Leave();
  EXPECT_EQ(Shown(), QColor(Qt::red));

  image.setImageStyle(1);
  Enter();
  EXPECT_EQ(Shown(), QColor(Qt::green));
  Leave();
  EXPECT_EQ(Shown(), QColor(Qt::green));

  // State 2 shows the normal picture but is not state 0: the mouse changes nothing.
  image.setImageStyle(2);
  Enter();
  EXPECT_EQ(Shown(), QColor(Qt::red));
}

// Setting style 0 again while hovered emits no pictureChanged and keeps the hover picture. The
// real change to 1 emits once.
TEST_F(VxImageTest, SettingTheCurrentStateDoesNotReloadThePicture) {
  Enter();
  ASSERT_EQ(Shown(), QColor(Qt::blue));
  QSignalSpy reloads(&image, &TVxImage::pictureChanged);
  image.setImageStyle(0);
  EXPECT_EQ(reloads.count(), 0);
  EXPECT_EQ(Shown(), QColor(Qt::blue));
  image.setImageStyle(1);
  EXPECT_EQ(reloads.count(), 1);
}

// With no hover picture set, entering keeps the normal picture.
TEST_F(VxImageTest, AButtonWithoutHoverPictureKeepsItsFace) {
  TVxImage plain;
  plain.resize(10, 10);
  plain.setVxPicture(Solid(10, 10, Qt::red));
  QEnterEvent e(QPointF(5, 5), QPointF(5, 5), QPointF(5, 5));
  QCoreApplication::sendEvent(&plain, &e);
  EXPECT_EQ(At(Grab(plain), 5, 5), QColor(Qt::red));
}

// A click needs the left button, pressed and released inside the widget.
TEST_F(VxImageTest, ClicksWithTheLeftButtonInside) {
  image.show();
  QSignalSpy clicks(&image, &TVxImage::clicked);
  QTest::mouseClick(&image, Qt::LeftButton, {}, QPoint(3, 3));
  EXPECT_EQ(clicks.count(), 1);
  QTest::mouseClick(&image, Qt::RightButton, {}, QPoint(3, 3));
  EXPECT_EQ(clicks.count(), 1);
  // Pressed inside, released outside: no click.
  QTest::mousePress(&image, Qt::LeftButton, {}, QPoint(3, 3));
  QTest::mouseRelease(&image, Qt::LeftButton, {}, QPoint(30, 3));
  EXPECT_EQ(clicks.count(), 1);
}

// With auto size on, the widget takes the size of the picture currently shown. A second-state
// picture resizes it only once style 1 is set.
TEST_F(VxImageTest, AutoSizeFollowsThePicture) {
  image.setAutoSize(true);
  image.setVxPicture(Solid(24, 18, Qt::red));
  EXPECT_EQ(image.size(), QSize(24, 18));
  image.setVxPicture1(Solid(30, 12, Qt::green));
  EXPECT_EQ(image.size(), QSize(24, 18));  // not shown in state 0
  image.setImageStyle(1);
  EXPECT_EQ(image.size(), QSize(30, 12));
}

// loadTriple takes the normal, second and hover paths. A missing file and a directory path both
// leave the earlier picture in place.
TEST_F(VxImageTest, SkinTriplesLoadOnlyExistingFiles) {
  test::TempDir dir;
  ASSERT_TRUE(Solid(10, 10, Qt::yellow).save(QString::fromStdString(dir / "n.png")));
  image.loadTriple(dir / "n.png", dir / "missing.png", dir.path());
  EXPECT_EQ(Shown(), QColor(Qt::yellow));
  image.setImageStyle(1);
  EXPECT_EQ(Shown(), QColor(Qt::green));  // kept
  image.setImageStyle(0);
  Enter();
  EXPECT_EQ(Shown(), QColor(Qt::blue));  // kept
}

// The second-state and hover pictures are read from their files when first shown, not when the
// skin is applied: a file replaced in between shows its new content.
TEST_F(VxImageTest, SecondAndHoverPicturesAreReadWhenFirstShown) {
  test::TempDir dir;
  const auto save = [&](const char* name, Qt::GlobalColor color) {
    ASSERT_TRUE(Solid(10, 10, color).save(QString::fromStdString(dir / name)));
  };
  save("n.png", Qt::yellow);
  save("s.png", Qt::cyan);
  save("h.png", Qt::magenta);
  image.loadTriple(dir / "n.png", dir / "s.png", dir / "h.png");
  // These files are overwritten after loadTriple, so gray and black showing later proves they are
  // read at first display.
  save("s.png", Qt::gray);
  save("h.png", Qt::black);
  EXPECT_EQ(Shown(), QColor(Qt::yellow));
  Enter();
  EXPECT_EQ(Shown(), QColor(Qt::black));
  Leave();
  image.setImageStyle(1);
  EXPECT_EQ(Shown(), QColor(Qt::gray));
  EXPECT_EQ(image.vxPicture1().toImage().pixelColor(0, 0), QColor(Qt::gray));
}

// The two files hold bytes that do not decode as a picture. Together with the missing normal file,
// all three leave the previous red, blue and green pictures, even though two of them are read
// late.
TEST_F(VxImageTest, ASkinPictureThatDoesNotDecodeKeepsTheOneBefore) {
  test::TempDir dir;
  for (const char* name : {"bad-second.png", "bad-hover.png"}) {
    QFile file(QString::fromStdString(dir / name));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("\x89PNG\r\n\x1a\n not a picture");
  }
  image.loadTriple(dir / "missing.png", dir / "bad-second.png", dir / "bad-hover.png");
  EXPECT_EQ(Shown(), QColor(Qt::red));
  Enter();
  EXPECT_EQ(Shown(), QColor(Qt::blue));
  Leave();
  image.setImageStyle(1);
  EXPECT_EQ(Shown(), QColor(Qt::green));
}

// A button in its second state (a pressed toggle) shows the new skin's second picture at once.
TEST_F(VxImageTest, AButtonInItsSecondStateShowsTheNewSecondPictureAtOnce) {
  // The style is set to 1 before the skin loads, so the new second picture shows at once, and the
  // new normal picture appears when returning to 0.
  test::TempDir dir;
  ASSERT_TRUE(Solid(10, 10, Qt::yellow).save(QString::fromStdString(dir / "n.png")));
  ASSERT_TRUE(Solid(10, 10, Qt::cyan).save(QString::fromStdString(dir / "s.png")));
  image.setImageStyle(1);
  image.loadTriple(dir / "n.png", dir / "s.png", dir / "missing.png");
  EXPECT_EQ(Shown(), QColor(Qt::cyan));
  image.setImageStyle(0);
  EXPECT_EQ(Shown(), QColor(Qt::yellow));
}

}  // namespace
}  // namespace miravon
