// The notices: the slide-up notice's edge, stacking, room, sliding and clicks (its timers'
// steps called directly), its gradient; the hint window's bubble and shape.
#include <gtest/gtest.h>

#include <QImage>
#include <QLabel>
#include <QTest>

#include "download_test_support.h"
#include "ui/notice/frm_hint.h"
#include "ui/notice/msn_popup.h"

namespace miravon {
namespace {

// The edge is the side where the work area falls short of the screen: height 770 at y 0 is bottom,
// y 28 is top, x 48 is left, width 1232 at x 0 is right; the full screen gives unknown.
TEST(NoticeGeometryTest, TaskbarEdgeFromTheWorkArea) {
  const QRect screen(0, 0, 1280, 800);
  struct Case {
    QRect work;
    TaskbarEdge edge;
  };
  const Case cases[] = {{{0, 0, 1280, 770}, TaskbarEdge::kBottom},
                        {{0, 28, 1280, 772}, TaskbarEdge::kTop},
                        {{48, 0, 1232, 800}, TaskbarEdge::kLeft},
                        {{0, 0, 1232, 800}, TaskbarEdge::kRight},
                        {{0, 0, 1280, 800}, TaskbarEdge::kUnknown}};
  for (const Case& c : cases)
    EXPECT_EQ(TaskbarEdgeOf(screen, c.work), c.edge) << c.work.x() << "," << c.work.y();
}

// The arguments after the work area are the stacking offset, the width, the height, a 16-pixel
// side margin and a 2-pixel gap. For the bottom edge, x = 1280 − 200 − 16 = 1064 and y = 770 − 2 −
// 100 = 668; an offset of 102 raises y to 566. For the left edge, x = 48 + 16 = 64.
TEST(NoticeGeometryTest, PlacesAndRoomPerEdge) {
  const QRect work(0, 0, 1280, 770);
  EXPECT_EQ(NoticePlace(TaskbarEdge::kBottom, work, 0, 200, 100, 16, 2),
            QRect(1280 - 200 - 16, 770 - 2 - 100, 200, 100));
  EXPECT_EQ(NoticePlace(TaskbarEdge::kBottom, work, 102, 200, 100, 16, 2).y(), 770 - 2 - 202);
  EXPECT_EQ(NoticePlace(TaskbarEdge::kTop, QRect(0, 28, 1280, 772), 102, 200, 100, 16, 2),
            QRect(1064, 28 + 2 + 102, 200, 100));
  EXPECT_EQ(NoticePlace(TaskbarEdge::kLeft, QRect(48, 0, 1232, 800), 0, 200, 100, 16, 2),
            QRect(64, 800 - 2 - 100, 200, 100));
  // At the bottom, an offset of 668 leaves 770 − 2 − 668 − 100 = 0, which still fits, and 669
  // leaves −1. At the top, 800 − 2 − 698 − 100 = 0.
  EXPECT_TRUE(NoticeFits(TaskbarEdge::kBottom, work, 668, 200, 100, 16, 2));
  EXPECT_FALSE(NoticeFits(TaskbarEdge::kBottom, work, 669, 200, 100, 16, 2));
  EXPECT_TRUE(NoticeFits(TaskbarEdge::kTop, QRect(0, 0, 1280, 800), 698, 200, 100, 16, 2));
  EXPECT_FALSE(NoticeFits(TaskbarEdge::kTop, QRect(0, 0, 1280, 800), 699, 200, 100, 16, 2));
}

TEST(NoticeGeometryTest, GradientLinesRoundPerChannel) {
  const QColor from(0x99, 0xCC, 0xFF), to(Qt::white);
  EXPECT_EQ(GradientLine(from, to, 0, 100), from);
  EXPECT_EQ(GradientLine(from, to, 100, 100), to);
  // 0x99 + (255 − 153) × 1 ÷ 3 = 187; 204 + 51 ÷ 3 = 221; 255.
  EXPECT_EQ(GradientLine(from, to, 1, 3), QColor(187, 221, 255));
  // 0 + 1 × 1 ÷ 2 = 0.5 rounds up to 1 on each channel.
  EXPECT_EQ(GradientLine(QColor(0, 0, 0), QColor(1, 1, 1), 1, 2), QColor(1, 1, 1));  // rounded
}

class PopupTest : public ::testing::Test {
 protected:
  PopupTest() {
    test::App();
    popup.screen_rect = [] { return QRect(0, 0, 1280, 800); };
    popup.work_area = [this] { return work; };
    popup.Height = 100;
    popup.Width = 200;
  }
  // app_first_ is declared before popup, so the application already exists when TMSNPopUp is
  // built; the constructor body's call comes too late for that.
  struct AppFirst {
    AppFirst() { test::App(); }
  } app_first_;  // the application before the notice's fonts
  QRect work{0, 0, 1280, 770};
  TMSNPopUp popup;
};

// Each notice adds 102 to the offset: the first ends 2 pixels above 320, the next 2 pixels above
// the first, the third still fits, and a fourth would need 320 − 2 − 306 − 100 < 0.
TEST_F(PopupTest, NoticesStackTwoPixelsApartUntilTheWorkAreaIsFull) {
  work = QRect(0, 0, 1280, 320);  // room for three
  ASSERT_TRUE(popup.ShowNotice());
  ASSERT_TRUE(popup.ShowNotice());
  auto notices = popup.notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0]->fullPlace().bottom() + 1, 320 - 2);
  EXPECT_EQ(notices[0]->fullPlace().top() - notices[1]->fullPlace().bottom() - 1, 2);
  EXPECT_TRUE(popup.ShowNotice());   // 320 − 204 − 100 − 2 ≥ 0
  EXPECT_FALSE(popup.ShowNotice());  // no room for a fourth
  EXPECT_EQ(popup.count(), 3);
  popup.CloseNotices();
  EXPECT_EQ(popup.count(), 0);
  EXPECT_TRUE(popup.notices().empty());
  // With none open, the next one starts at the corner again.
  ASSERT_TRUE(popup.ShowNotice());
  // Closing every notice resets the offset, so the next one ends at 318 again.
  EXPECT_EQ(popup.notices()[0]->fullPlace().bottom() + 1, 318);
}

TEST_F(PopupTest, WithoutCascadingEveryNoticeTakesTheCorner) {
  popup.CascadePopups = false;
  popup.ShowNotice();
  popup.ShowNotice();
  auto notices = popup.notices();
  ASSERT_EQ(notices.size(), 2u);
  EXPECT_EQ(notices[0]->fullPlace(), notices[1]->fullPlace());
}

TEST_F(PopupTest, SlidesOutStaysAndSlidesBack) {
  // At 30 pixels a step, the height goes 1, 31, 61, 91, then is held at the full 100.
  popup.ScrollSpeed = 30;
  popup.TimeOut = 7;
  ASSERT_TRUE(popup.ShowNotice());
  TfrmMSNPopUp* notice = popup.notices()[0];
  const QRect full = notice->fullPlace();
  EXPECT_EQ(notice->height(), 1);
  EXPECT_EQ(notice->geometry().bottom(), full.bottom());  // grows up from the bottom edge
  EXPECT_TRUE(notice->scrollingIn());
  int steps = 0;
  while (notice->scrollingIn() && steps < 100) {
    notice->ScrollInStep();
    ++steps;
  }
  EXPECT_EQ(steps, 4);  // 1 + 30 × 4 ≥ 100
  EXPECT_EQ(notice->geometry(), full);
  EXPECT_TRUE(notice->exitTimerRunning());

  // Closing deletes the notice through a deferred delete event, which runs only when
  // sendPostedEvents is called; the QPointer turns null once that happens.
  QPointer<TfrmMSNPopUp> alive(notice);
  notice->ExitFired();
  EXPECT_FALSE(notice->exitTimerRunning());
  EXPECT_TRUE(notice->scrollingOut());
  notice->ScrollOutStep();
  EXPECT_EQ(notice->height(), 70);
  EXPECT_EQ(notice->geometry().bottom(), full.bottom());
  for (int i = 0; i < 3; ++i)
    notice->ScrollOutStep();
  EXPECT_EQ(notice->height(), 10);
  notice->ScrollOutStep();  // would reach 0: closes
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(alive.isNull());
  EXPECT_EQ(popup.count(), 0);
}

TEST_F(PopupTest, WithoutScrollingTheNoticeShowsAtOnce) {
  popup.AllowScroll = false;
  ASSERT_TRUE(popup.ShowNotice());
  TfrmMSNPopUp* notice = popup.notices()[0];
  EXPECT_EQ(notice->geometry(), notice->fullPlace());
  EXPECT_TRUE(notice->exitTimerRunning());
}

TEST_F(PopupTest, AClickFiresOnClickOnceAndCloses) {
  int clicks = 0;
  popup.OnClick = [&] {
    ++clicks;
    popup.CloseNotices();  // only hides the clicked notice
  };
  popup.AllowScroll = false;
  popup.Title = QStringLiteral("         Miravon提示");
  popup.Text = QStringLiteral("\r\n晴天.mp3 下载完成");
  ASSERT_TRUE(popup.ShowNotice());
  QPointer<TfrmMSNPopUp> notice(popup.notices()[0]);
  EXPECT_EQ(notice->titleLabel()->text(), popup.Title);
  // The right button on the text does nothing; the left one clicks.
  QTest::mouseClick(notice->textLabel(), Qt::RightButton);
  EXPECT_EQ(clicks, 0);
  QTest::mouseClick(notice->textLabel(), Qt::LeftButton);
  EXPECT_EQ(clicks, 1);
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(notice.isNull());
  EXPECT_EQ(popup.count(), 0);
}

// A notice on a new taskbar edge starts from offset zero, so it sits 2 pixels below the top of the
// moved work area.
TEST_F(PopupTest, AnotherTaskbarEdgeStartsCountingAgain) {
  ASSERT_TRUE(popup.ShowNotice());
  EXPECT_GT(popup.offset(), 0);
  work = QRect(0, 28, 1280, 772);  // the panel moved to the top
  ASSERT_TRUE(popup.ShowNotice());
  EXPECT_EQ(popup.notices().back()->fullPlace().top(), 28 + 2);
}

// ---------------------------------------------------------------- the hint window

void WriteBmp(const std::string& path, int w, int h, QColor fill, QColor corner) {
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(fill);
  image.setPixelColor(0, 0, corner);
  ASSERT_TRUE(image.save(QString::fromStdString(path), "BMP"));
}

// With no pictures, the bubble is the text width wide and 53 pixels high.
TEST(HintBubbleTest, MissingPicturesGiveAnEmptyBubble53High) {
  test::TempDir dir;
  const QImage bubble = BuildHintBubble(dir.path(), 40);
  EXPECT_EQ(bubble.width(), 40);
  EXPECT_EQ(bubble.height(), 53);
}

// The parts are laid out side by side: left at 0 to 9, middle stretched over 10 to 29, right at 30
// to 35; (35, 29) is inside the right part.
TEST(HintBubbleTest, LeftMiddleRightMakeTheBubbleAndTheCornerColourIsCut) {
  test::TempDir dir;
  WriteBmp(dir / "Left.bmp", 10, 30, Qt::red, Qt::magenta);
  WriteBmp(dir / "Mid.bmp", 1, 30, Qt::green, Qt::green);
  WriteBmp(dir / "Right.bmp", 6, 30, Qt::blue, Qt::blue);
  const QImage bubble = BuildHintBubble(dir.path(), 20);
  EXPECT_EQ(bubble.width(), 10 + 20 + 6);
  EXPECT_EQ(bubble.height(), 31);  // one pixel higher than the left part
  EXPECT_EQ(bubble.pixelColor(5, 5), QColor(Qt::red));
  EXPECT_EQ(bubble.pixelColor(15, 5), QColor(Qt::green));
  EXPECT_EQ(bubble.pixelColor(33, 5), QColor(Qt::blue));
  const QRegion region = BubbleRegion(bubble);
  EXPECT_FALSE(region.contains(QPoint(0, 0)));  // the corner's colour
  EXPECT_TRUE(region.contains(QPoint(5, 5)));
  EXPECT_TRUE(region.contains(QPoint(35, 29)));
}

// The built-in bubble is a 31-pixel left part, the text width and a 12-pixel right part: 143 in
// all.
TEST(HintBubbleTest, WithoutPicturesTheBuiltInBubbleHoldsTheWholeText) {
  const QImage bubble = BuiltInHintBubble(100);
  EXPECT_EQ(bubble.width(), 31 + 100 + 12);
  const QRegion region = BubbleRegion(bubble);
  EXPECT_FALSE(region.contains(QPoint(0, 0)));
  // The text's place (31 to 131, rows 15 to 46) is inside the bubble.
  for (const QPoint p : {QPoint(31, 15), QPoint(131, 15), QPoint(31, 46), QPoint(131, 46)})
    EXPECT_TRUE(region.contains(p)) << p.x() << "," << p.y();
}

// FinishAnimation ends the running animation at once. ShowTimeUp starts folding the window away,
// and the next FinishAnimation leaves it hidden; a second ShowHintWindow call reuses the same
// window.
TEST(HintWindowTest, ShowsItsTextsAndFoldsAwayWhenItsTimeIsUp) {
  test::SkinnedHome home;
  QWidget main;
  main.resize(800, 600);
  main.show();
  TFrmHint* hint = ShowHintWindow(&main, QPoint(100, 200), QStringLiteral("Miravon提示"),
                                  QStringLiteral("夜曲.mp3 下载完成"), 500);
  ASSERT_NE(hint, nullptr);
  EXPECT_EQ(hint->parentWidget(), &main);
  EXPECT_EQ(hint->titleLabel()->text(), QStringLiteral("Miravon提示"));
  EXPECT_EQ(hint->textLabel()->text(), QStringLiteral("夜曲.mp3 下载完成"));
  EXPECT_TRUE(hint->showTimerRunning());
  hint->FinishAnimation();
  EXPECT_TRUE(hint->isVisible());
  EXPECT_EQ(hint->geometry(), QRect(QPoint(100, 200), hint->bubble().size()));
  // No bubble pictures are installed: the whole text fits in the built-in bubble.
  EXPECT_GE(hint->width(), 31 + hint->textLabel()->width());
  if (const char* dir = std::getenv("MIRAVON_SCREENSHOT_DIR"))
    main.grab().save(QString::fromUtf8(dir) + "/hint.png");
  // The same window is used again.
  EXPECT_EQ(ShowHintWindow(&main, QPoint(10, 20), "a", "b", 500), hint);
  hint->FinishAnimation();
  hint->ShowTimeUp();
  hint->FinishAnimation();
  EXPECT_FALSE(hint->isVisible());
}

}  // namespace
}  // namespace miravon
