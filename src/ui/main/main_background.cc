/*
 * Keeps one background bitmap built for the last painted size. Paint rebuilds it and stamps the
 * user plate only when the size changed or Reload cleared built_size_; otherwise it just draws the
 * kept image.
 */
#include "ui/main/main_background.h"

#include <QPainter>
#include <QPixmap>

#include "ui/skin/skin.h"

namespace miravon {

TMainBackground::TMainBackground(QSize size) : bitmap_(size.width(), size.height()) {}

void TMainBackground::Reload() {
  bitmap_.ReloadTop();
  // An invalid size fails the check in Paint, so the next paint rebuilds.
  built_size_ = QSize();
}

void TMainBackground::Paint(QPainter& painter, QSize size) {
  if (!built_size_.isValid() || built_size_ != size) {
    bitmap_.SetWidth(size.width());
    bitmap_.SetHeight(size.height());
    bitmap_.Build();
    PaintUserPlate(bitmap_.bitmap(), size.width());
    built_size_ = size;
    ++builds_;
  }
  painter.drawImage(0, 0, bitmap_.bitmap());
}

void TMainBackground::PaintUserPlate(QImage& target, int width) {
  const SkinValues& s = CurrentSkin();
  QPainter p(&target);
  QPixmap plate;
  LoadSkinPicture(s.ImgUserInfo.ImgUserInfo, plate);
  if (!plate.isNull())
    p.drawPixmap(s.ImgUserInfo.Left, s.ImgUserInfo.Top, plate);
  const int start = s.ImgUserInfo.Left + plate.width();
  int limit = width - 15;
  // Its right end.
  QPixmap right;
  if (LoadSkinPicture(s.TP.TP_Right, right)) {
    p.drawPixmap(width - right.width() - 15, s.ImgUserInfo.Top, right);
    limit -= right.width();
  }
  // Its middle, tiled; a last piece that would pass the limit ends at the limit.
  QPixmap middle;
  if (LoadSkinPicture(s.TP.TP_Middle, middle) && middle.width() > 0) {
    // Example: start 100, limit 250, width 40 draws at 100, 140 and 180; the tile at 220 would end
    // at 260, so it draws at 210 instead.
    for (int x = start; x < limit; x += middle.width()) {
      p.drawPixmap(x + middle.width() > limit ? limit - middle.width() : x, s.ImgUserInfo.Top,
                   middle);
    }
  }
}

}  // namespace miravon
