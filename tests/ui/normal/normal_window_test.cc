// The normal window and the mini bar dressed from each shipped skin and from small skin files
// made here: every rule of placement, the back picture, and the buttons and looks that mirror
// the player session.
#include "ui/normal/frm_normal.h"

#include <QImage>

#include "core/faces/face_geometry.h"
#include "faces_fixture.h"
#include "ui/controls/bk_panel.h"
#include "ui/controls/vx_drag_bar.h"
#include "ui/controls/vx_image.h"
#include "ui/controls/vx_img_label.h"
#include "ui/main/account_plate.h"
#include "ui/main/click_label.h"
#include "ui/main/transport_bar.h"

namespace miravon {
namespace {

using test::FacesTest;

// The main window and its faces, dressed from the skin file the test names.
class SkinnedFacesTest : public FacesTest, public ::testing::WithParamInterface<const char*> {
 protected:
  SkinnedFacesTest() : FacesTest(GetParam()) {}
};

TEST_P(SkinnedFacesTest, TheNormalWindowIsPlacedByTheSkin) {
  main->VxImage1Click();
  TFrmNormal& n = *modes->normal();
  const SkinValues& s = CurrentSkin();
  const int w = n.width();
  const int h = n.height();
  ASSERT_EQ(QSize(w, h), QSize(383, 187));
  EXPECT_TRUE(n.windowFlags() & Qt::FramelessWindowHint);
  // Window buttons: a Left below 1 counts from the right edge.
  EXPECT_EQ(
      n.ImgClose->pos(),
      QPoint(s.ImgCloseBt.Left < 1 ? w + s.ImgCloseBt.Left : s.ImgCloseBt.Left, s.ImgCloseBt.Top));
  EXPECT_EQ(n.ImgMin->pos().x(), s.ImgMinBt.Left < 1 ? w + s.ImgMinBt.Left : s.ImgMinBt.Left);
  EXPECT_FALSE(n.ImgXCh->isVisible());
  EXPECT_EQ(n.Image1->pos(), QPoint(s.NmFrmImgCaption.Left, s.NmFrmImgCaption.Top));
  // The transport buttons at their skin places in Bkp2.
  EXPECT_EQ(n.ImgPre->x(), s.NormalFrmPreBtn.Left);
  EXPECT_EQ(n.ImgPlay->x(), s.NormalFrmPlayBtn.Left);
  EXPECT_EQ(n.ImgNext->x(), s.NormalFrmNextBtn.Left);
  EXPECT_EQ(n.ImgStop->x(), s.NormalFrmPlayStop.Left);
  EXPECT_EQ(n.ImgPlayType->x(), s.NormalFrmPlayType.Left);
  EXPECT_EQ(n.ImgPause->pos(), n.ImgPlay->pos());
  EXPECT_EQ(n.ImgPlayType->toolTip(), "顺序播放");
  // Stopped: the stop button disabled in its second state, play shown.
  EXPECT_FALSE(n.ImgStop->isEnabled());
  EXPECT_EQ(n.ImgStop->imageStyle(), 1u);
  EXPECT_TRUE(n.ImgPlay->isVisible());
  EXPECT_FALSE(n.ImgPause->isVisible());
  // The three panels side by side from x 1 to the right edge, at the bottom.
  EXPECT_EQ(n.Bkp1->x(), 1);
  EXPECT_EQ(n.Bkp2->x(), n.Bkp1->geometry().right() + 1);
  EXPECT_EQ(n.Bkp3->x(), n.Bkp2->geometry().right() + 1);
  EXPECT_EQ(n.Bkp3->geometry().right(), w - 2);
  EXPECT_LE(n.Bkp1->geometry().bottom(), h - 1);
  for (TVxImage* star : n.ImgStar1_6)
    EXPECT_LE(star->geometry().right(), n.Bkp1->width() - 1) << "every star fits in Bkp1";
  // The back picture and the progress bar.
  const FaceRect back =
      NormalBackPictureRect(w, h, s.NmFrmBp.BkImgLeft, s.NmFrmBp.BkImgTop, n.Bkp1->height());
  EXPECT_EQ(n.NmFrmBkImg->geometry(), QRect(back.x, back.y, back.width, back.height));
  EXPECT_EQ(n.NmFrmBkImg->height(), h - s.NmFrmBp.BkImgTop - n.Bkp1->height() - 12);
  EXPECT_EQ(n.ProBar->x(), 3);
  EXPECT_EQ(n.ProBar->width(), w - 6);
  EXPECT_LT(n.ProBar->geometry().bottom(), n.Bkp1->y());
  // Without a chosen picture: the skin's.
  EXPECT_EQ(n.NmFrmBkImg->picture(), SkinImage(s.NmFrmBp.ImgNmFrmBk));
  // The lyric box inside the picture, left of the fold-out bar; its background is the picture
  // under it.
  EXPECT_EQ(n.LrcBox->size(), QSize(254, 107));
  EXPECT_TRUE(n.NmFrmBkImg->geometry().contains(n.LrcBox->geometry()));
  EXPECT_LE(n.LrcBox->geometry().right(), n.ImgSlitBar->x());
  const QPoint in_picture = n.LrcBox->pos() - n.NmFrmBkImg->pos();
  EXPECT_EQ(n.lyric_background().pixelColor(10, 10),
            n.NmFrmBkImg->picture().pixelColor(in_picture + QPoint(10, 10)));
  // Square top corners, round bottom ones.
  EXPECT_TRUE(n.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(n.mask().contains(QPoint(0, h - 1)));
}

TEST_P(SkinnedFacesTest, TheMiniBarIsPlacedByTheSkin) {
  main->VxImage2Click();
  TFrmMini& m = *modes->mini();
  const SkinValues& s = CurrentSkin();
  EXPECT_EQ(m.Image1->pos(), QPoint(s.MiniFrmImgCaption.Left, s.MiniFrmImgCaption.Top));
  EXPECT_EQ(m.lbMusic->x(), m.Image1->geometry().right() + 1 + 2);
  const struct {
    TVxImage* button;
    const SkinBt3At& at;
  } buttons[] = {{m.ImgPre, s.MiniFrmPreBtn},
                 {m.ImgPlay, s.MiniFrmPlayBtn},
                 {m.ImgNext, s.MiniFrmNextBtn},
                 {m.ImgStop, s.MiniFrmPlayStop}};
  for (const auto& b : buttons)
    EXPECT_EQ(b.button->pos(), QPoint(b.at.Left, b.at.Top));
  EXPECT_EQ(m.ImgPause->pos(), m.ImgPlay->pos());
  EXPECT_EQ(m.LrcBox->size(), QSize(195, 16));
  EXPECT_TRUE(m.ImgLrcBk->geometry().contains(m.LrcBox->geometry()));
  for (TVxImage* b : {m.ImgMin, m.ImgMax, m.ImgClose})
    EXPECT_LE(b->geometry().right(), m.width() - 1);
}

INSTANTIATE_TEST_SUITE_P(ShippedSkins, SkinnedFacesTest,
                         ::testing::Values("Skin.ini", "Skin2.ini", "Skin3.ini"));

TEST_F(FacesTest, SkinValuesOfSmallSkinFilesPlaceTheControls) {
  // A skin that puts the close button 60 pixels left of the right edge and gives the mini bar's
  // buttons places of 0 and below, which keep the places they had, except one.
  test::WriteFile(home / "Skin7.ini",
                  "[Skin]\nSkinName=Test\n[ImgCloseBt]\nLeft=-60\nTop=3\n"
                  "[MiniFrmPreBtn]\nLeft=0\nTop=-4\n[MiniFrmPlayBtn]\nLeft=0\nTop=0\n"
                  "[MiniFrmNextBtn]\nLeft=140\nTop=7\n[MiniFrmPlayStop]\nLeft=-1\nTop=8\n");
  main->VxImage1Click();
  main->VxImage2Click();
  TFrmMini& m = *modes->mini();
  const QPoint pre = m.ImgPre->pos();
  const QPoint play = m.ImgPlay->pos();
  const QPoint stop = m.ImgStop->pos();
  ApplySkin(home / "Skin7.ini");
  TFrmNormal& n = *modes->normal();
  EXPECT_EQ(n.ImgClose->pos(), QPoint(383 - 60, 3));
  EXPECT_EQ(m.ImgPre->pos(), pre);
  EXPECT_EQ(m.ImgPlay->pos(), play);
  EXPECT_EQ(m.ImgPause->pos(), play);
  EXPECT_EQ(m.ImgNext->pos(), QPoint(140, 7));
  EXPECT_EQ(m.ImgStop->pos(), QPoint(stop.x(), 8));
}

TEST_F(FacesTest, TheFullWindowComesBackWhereItStood) {
  main->show();
  main->move(150, 120);
  const QPoint place = main->pos();
  // Through the normal window, and through the mini bar.
  for (const bool via_mini : {false, true}) {
    SCOPED_TRACE(via_mini);
    if (via_mini) {
      main->VxImage2Click();
    } else {
      main->VxImage1Click();
    }
    ASSERT_FALSE(main->isVisible());
    // A window manager is free to forget where a hidden window stood.
    main->move(0, 0);
    if (via_mini) {
      modes->mini()->ImgMaxClick();
    } else {
      modes->normal()->ImgMaxClick();
    }
    EXPECT_TRUE(main->isVisible());
    EXPECT_EQ(main->pos(), place);
  }
}

TEST_F(FacesTest, TheChosenBackPictureWinsOverTheSkinsAndCanBeChanged) {
  main->VxImage1Click();
  TFrmNormal& n = *modes->normal();
  const QImage skin_picture = n.NmFrmBkImg->picture();
  // The dialog "saves" a picture of one colour.
  QImage chosen(382, 141, QImage::Format_RGB888);
  chosen.fill(QColor(10, 200, 30));
  int changed = 0;
  n.change_back_picture = [&](QWidget*) {
    return chosen.save(QString::fromStdString(home / "NmBackPic.bmp"), "BMP");
  };
  n.back_picture_changed = [&, previous = n.back_picture_changed] {
    ++changed;
    previous();
  };
  QTest::mouseClick(n.btnChange, Qt::LeftButton);
  EXPECT_EQ(changed, 1);
  EXPECT_EQ(n.NmFrmBkImg->picture().pixelColor(5, 5), QColor(10, 200, 30));
  EXPECT_EQ(n.lyric_background().pixelColor(5, 5), QColor(10, 200, 30));
  // Cancelled: nothing changes.
  n.change_back_picture = [](QWidget*) { return false; };
  n.btnChangeClick();
  EXPECT_EQ(changed, 1);
  // A fresh window reads the chosen picture too.
  TFrmNormal other(session, {}, runner);
  EXPECT_EQ(other.NmFrmBkImg->picture().pixelColor(5, 5), QColor(10, 200, 30));
  EXPECT_NE(other.NmFrmBkImg->picture(), skin_picture);
  // A broken file falls back to the skin's picture.
  test::WriteFile(home / "NmBackPic.bmp", "BM not really");
  other.ReloadBackPicture();
  EXPECT_EQ(other.NmFrmBkImg->picture(), skin_picture);
}

TEST_F(FacesTest, TheFacesMirrorTheSessionAndForwardTheirButtons) {
  AddSong("one.wma");
  AddSong("two.wma");
  rig.framework.script.duration = 185 * test::kUnitsPerSecond;
  rig.framework.script.position = 65 * test::kUnitsPerSecond;
  main->VxImage1Click();
  TFrmNormal& n = *modes->normal();
  modes->ShowMini();
  TFrmMini& m = *modes->mini();
  modes->MiniToFull();
  main->VxImage1Click();

  // Play on the normal window plays through the main window's button.
  QTest::mouseClick(n.ImgPlay, Qt::LeftButton);
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  for (QWidget* pause : {static_cast<QWidget*>(n.ImgPause), static_cast<QWidget*>(m.ImgPause)})
    EXPECT_FALSE(pause->isHidden());
  EXPECT_TRUE(n.ImgPlay->isHidden());
  EXPECT_TRUE(m.ImgPlay->isHidden());
  EXPECT_TRUE(n.ImgStop->isEnabled());
  session.StatusTick();
  session.PositionTick();
  EXPECT_EQ(n.LbMusic->text(), "标题 one.wma");
  EXPECT_EQ(n.LbMusic->toolTip(), "标题 one.wma");
  EXPECT_EQ(n.lbTime->text(), "01:05/03:05");
  EXPECT_EQ(n.ProBar->position(), 35);
  EXPECT_TRUE(n.ProBar->isEnabled());
  // Ten columns, then elided to the room before the buttons rather than cut through a character.
  const QString shown = m.lbMusic->text();
  EXPECT_EQ(shown, m.lbMusic->fontMetrics().elidedText(QStringLiteral("标题 one.w"), Qt::ElideRight,
                                                       m.lbMusic->width()));
  EXPECT_TRUE(shown.startsWith(QStringLiteral("标题")));
  EXPECT_LE(m.lbMusic->fontMetrics().horizontalAdvance(shown), m.lbMusic->width());
  // Without a lyric file: "添加歌词" over the normal window's lyric area runs the command.
  EXPECT_TRUE(n.Label2->isVisible());
  QTest::mouseClick(n.Label2, Qt::LeftButton);
  EXPECT_EQ(add_lyrics, 1);

  // The sliders go through the main window's bars.
  n.VolBar->setPosition(30);
  emit n.VolBar->positionChanged();
  EXPECT_EQ(session.volume(), 30);
  EXPECT_EQ(main->transport_bar().VolBar->position(), 30);
  n.ProBar->setPosition(50);
  emit n.ProBar->positionChanged();
  ASSERT_FALSE(rig.framework.script.seeks.empty());
  EXPECT_EQ(rig.framework.script.seeks.back(), 185 * test::kUnitsPerSecond / 2);
  // The volume set in the main window shows on the normal window.
  main->transport_bar().VolBar->setPosition(80);
  main->transport_bar().VolBarChange();
  EXPECT_EQ(n.VolBar->position(), 80);

  // Mode, sound switch, next, pause.
  QTest::mouseClick(n.ImgPlayType, Qt::LeftButton);
  EXPECT_EQ(session.play_mode(), 1);
  EXPECT_EQ(n.ImgPlayType->toolTip(), "循环播放");
  EXPECT_EQ(n.ImgPlayType->picture().toImage(),
            SkinPixmap(CurrentSkin().NormalFrmPlayType.ImgNmFrmCyclePlay1).toImage());
  QTest::mouseClick(n.ImgVoice, Qt::LeftButton);
  EXPECT_TRUE(session.muted());
  EXPECT_EQ(n.ImgVoice->property("Tag").toInt(), 1);
  QTest::mouseClick(n.ImgNext, Qt::LeftButton);
  EXPECT_EQ(session.current_path(), home / "two.wma");
  QTest::mouseClick(n.ImgPause, Qt::LeftButton);
  EXPECT_EQ(session.state(), PlayState::kPaused);
  EXPECT_TRUE(n.ImgPause->isHidden());
  // Space in the normal window is the main window's Space.
  QTest::keyClick(&n, Qt::Key_Space);
  EXPECT_EQ(session.state(), PlayState::kPlaying);

  // Stop: the stop buttons disabled in their second state, the time gone.
  QTest::mouseClick(n.ImgStop, Qt::LeftButton);
  EXPECT_EQ(session.state(), PlayState::kStopped);
  for (TVxImage* stop : {n.ImgStop, m.ImgStop}) {
    EXPECT_FALSE(stop->isEnabled());
    EXPECT_EQ(stop->imageStyle(), 1u);
  }
  EXPECT_EQ(n.lbTime->text(), "");
  EXPECT_FALSE(n.LrcBox->isVisible());

  // The stars open the pages of the service labels, and take their hints.
  for (int k = 1; k <= 6; ++k)
    QTest::mouseClick(n.ImgStar1_6[k - 1], Qt::LeftButton);
  EXPECT_EQ(stars, (std::vector<int>{1, 2, 3, 4, 5, 6}));
  main->account_plate().VxImgLabel[3]->setToolTip("专辑情报 今日");
  n.ImgMaxClick();
  main->VxImage1Click();
  EXPECT_EQ(n.ImgStar1_6[2]->toolTip(), "专辑情报 今日");

  // The fold-out bar flips its picture and asks for the compact playlist.
  int toggles = 0;
  n.toggle_compact_list = [&] { ++toggles; };
  QRect followed;
  n.compact_list_follow = [&](const QRect& frame) { followed = frame; };
  QTest::mouseClick(n.ImgSlitBar, Qt::LeftButton);
  EXPECT_TRUE(n.slit_bar_open());
  EXPECT_EQ(n.ImgSlitBar->picture().toImage(),
            SkinPixmap(CurrentSkin().NmFrmImgSlitBar.Bar2).toImage());
  QTest::mouseClick(n.ImgSlitBar, Qt::LeftButton);
  EXPECT_FALSE(n.slit_bar_open());
  EXPECT_EQ(toggles, 2);
  n.move(n.pos() + QPoint(30, 20));
  EXPECT_EQ(followed.topLeft(), n.frameGeometry().topLeft());
}

TEST_F(FacesTest, TheCompactListIsPutAwayWheneverTheNormalWindowGoes) {
  main->VxImage1Click();
  TFrmNormal& n = *modes->normal();
  ASSERT_TRUE(n.isVisible());
  int put_away = 0;
  n.hide_compact_list = [&] { ++put_away; };
  // To the mini bar, and from the normal window to the full window.
  modes->ShowMini();
  EXPECT_FALSE(n.isVisible());
  EXPECT_EQ(put_away, 1);
  modes->MiniToFull();
  main->VxImage1Click();
  ASSERT_TRUE(n.isVisible());
  const int before = put_away;
  n.hide();
  EXPECT_EQ(put_away, before + 1);
}

}  // namespace
}  // namespace miravon
