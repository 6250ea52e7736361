/*
 * A skinned bar panel painted from up to three pictures: the left piece at the left edge, the
 * middle piece tiled between, and the right piece at the right edge, over an optional fill colour.
 */
#include "ui/controls/bk_panel.h"

#include <QPainter>

#include "ui/controls/control_state.h"
#include "ui/skin/skin.h"

namespace miravon {

TBKPanel::TBKPanel(QWidget* parent) : QWidget(parent) {
  resize(185, 41);
}

void TBKPanel::setLeftBmp(const QPixmap& bmp) {
  // A null picture never replaces a piece already set.
  if (!bmp.isNull())
    StoreAndRepaint(*this, left_, bmp);
}

void TBKPanel::setMiddleBmp(const QPixmap& bmp) {
  if (!bmp.isNull())
    StoreAndRepaint(*this, middle_, bmp);
}

void TBKPanel::setRightBmp(const QPixmap& bmp) {
  if (!bmp.isNull())
    StoreAndRepaint(*this, right_, bmp);
}

void TBKPanel::setColor(const QColor& color) {
  StoreAndRepaint(*this, color_, color);
}

void TBKPanel::loadPieces(const std::string& left, const std::string& right,
                          const std::string& middle) {
  QPixmap p;
  if (LoadSkinPicture(left, p))
    setLeftBmp(p);
  if (LoadSkinPicture(right, p))
    setRightBmp(p);
  if (LoadSkinPicture(middle, p))
    setMiddleBmp(p);
}

void TBKPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  if (color_.isValid())
    p.fillRect(rect(), color_);
  if (!left_.isNull())
    p.drawPixmap(0, 0, left_);
  if (!middle_.isNull() && middle_.width() > 0) {
    // Tiling stops before the right piece, and the right piece is drawn afterwards over any
    // overhang. A null right piece has width 0, so the tiles then run to the edge.
    const int limit = w - right_.width();
    for (int x = left_.width(); x < limit; x += middle_.width())
      p.drawPixmap(x, 0, middle_);
  }
  if (!right_.isNull())
    p.drawPixmap(w - right_.width(), 0, right_);
}

}  // namespace miravon
