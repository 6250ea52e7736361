/*
 * Builds the media column's five buttons, tagged 0 to 4, and turns clicks into signals: the four
 * view buttons emit viewClicked with their tag, and the sync button emits syncClicked. Dress loads
 * each button's three pictures from the current skin, stacks the buttons, and sizes and colours
 * the column. It is handed to FollowSkin. MarkView marks the open view's button.
 */
#include "ui/main/media_column.h"

#include "ui/controls/vx_image.h"
#include "ui/main/skin_part.h"

namespace miravon {

TMediaColumn::TMediaColumn(QWidget* parent) : TVxPanel(parent) {
  auto make = [this](int tag) {
    auto* button = new TVxImage(this);
    button->setAutoSize(true);
    button->resize(0, 0);
    // The click lambda and MarkView read this property back, so the tag, not the creation order,
    // decides the view.
    button->setProperty("Tag", tag);
    button->setCursor(Qt::PointingHandCursor);
    return button;
  };
  ImgMusic = make(0);
  ImgVideo = make(1);
  ImgPic = make(2);
  ImgDownload = make(3);
  ImgSync = make(4);
  for (TVxImage* b : {ImgMusic, ImgVideo, ImgPic, ImgDownload}) {
    connect(b, &TVxImage::clicked, this,
            [this, b] { emit viewClicked(b->property("Tag").toInt()); });
  }
  connect(ImgSync, &TVxImage::clicked, this, &TMediaColumn::syncClicked);
  FollowSkin(this, [this] { Dress(); });
}

void TMediaColumn::Dress() {
  const SkinValues& s = CurrentSkin();
  ImgMusic->loadTriple(s.ImgMusicBt.ImgMusicBt1, s.ImgMusicBt.ImgMusicBt2,
                       s.ImgMusicBt.ImgMusicBt3);
  ImgVideo->loadTriple(s.ImgMovieBt.ImgMovieBt1, s.ImgMovieBt.ImgMovieBt2,
                       s.ImgMovieBt.ImgMovieBt3);
  ImgPic->loadTriple(s.ImgPictureBt.ImgPictureBt1, s.ImgPictureBt.ImgPictureBt2,
                     s.ImgPictureBt.ImgPictureBt3);
  ImgDownload->loadTriple(s.ImgDownLoadBt.ImgDownLoadBt1, s.ImgDownLoadBt.ImgDownLoadBt2,
                          s.ImgDownLoadBt.ImgDownLoadBt3);
  ImgSync->loadTriple(s.ImgSyncBt.ImgSyncBt1, s.ImgSyncBt.ImgSyncBt2, s.ImgSyncBt.ImgSyncBt3);
  // Each button sits at the sum of the heights above it: heights 40, 40, 40 give y = 0, 40, 80,
  // with no gaps.
  int y = 0;
  for (TVxImage* b : {ImgMusic, ImgVideo, ImgPic, ImgDownload, ImgSync}) {
    b->move(0, y);
    y += b->height();
  }
  // The width follows ImgMusic alone; the height is kept.
  resize(ImgMusic->width(), height());
  setColor(ToQColor(s.mp.Color));
  setBorderColor(ToQColor(s.mp.Color));
  emit dressed();
}

void TMediaColumn::MarkView(int tag) {
  // A tag outside 0 to 3 leaves all four buttons in style 0.
  for (TVxImage* b : {ImgMusic, ImgVideo, ImgPic, ImgDownload})
    b->setImageStyle(b->property("Tag").toInt() == tag ? 1 : 0);
}

}  // namespace miravon
