/*
 * Paints one filled, smoothed triangle onto a transparent pixmap of the given size; the three
 * corners are joined in order and closed, with no outline.
 */
#include "ui/common/drawn_triangle.h"

#include <QPainter>
#include <QPainterPath>

namespace miravon {

QPixmap TrianglePicture(QSize size, const std::array<QPointF, 3>& corners, const QColor& color) {
  QPixmap picture(size);
  picture.fill(Qt::transparent);
  QPainter p(&picture);
  p.setRenderHint(QPainter::Antialiasing);
  p.setPen(Qt::NoPen);
  p.setBrush(color);
  QPainterPath path;
  path.moveTo(corners[0]);
  path.lineTo(corners[1]);
  path.lineTo(corners[2]);
  path.closeSubpath();
  p.drawPath(path);
  return picture;
}

}  // namespace miravon
