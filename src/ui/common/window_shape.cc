/*
 * Shapes a borderless window with square top corners and rounded bottom ones, set as the window's
 * mask.
 */
#include "ui/common/window_shape.h"

#include <QPainterPath>
#include <QPolygon>
#include <QWidget>

namespace miravon {

QRegion BottomRoundedRegion(QSize size) {
  const int w = size.width();
  const int h = size.height();
  // This rectangle keeps the top corners square, so the rounded shape only adds the bottom band; a
  // height below 5 leaves it empty.
  QRegion region(0, 0, w, std::max(0, h - 5));
  QPainterPath rounded;
  // A 5 x 5 corner ellipse has radii of 2.5 pixels.
  rounded.addRoundedRect(QRectF(0, 0, w, h), 2.5, 2.5);
  region += QRegion(rounded.toFillPolygon().toPolygon());
  return region;
}

void RoundBottomCorners(QWidget* window) {
  window->setMask(BottomRoundedRegion(window->size()));
  window->update();
}

}  // namespace miravon
