#include "ui/controls/vx_sharde_line.h"

#include <QPainter>

namespace miravon {

TVxShardeLine::TVxShardeLine(QWidget* parent) : QWidget(parent) {
  resize(50, 50);
}

void TVxShardeLine::setColor1(const QColor& color) {
  color1_ = color;
  update();
}

void TVxShardeLine::setColor2(const QColor& color) {
  color2_ = color;
  update();
}

void TVxShardeLine::setShardeStyle(TShardeStyle style) {
  style_ = style;
  update();
}

void TVxShardeLine::paintEvent(QPaintEvent*) {
  QPainter p(this);
  // A line from a to b covers the pixels from a up to, not including, b.
  if (style_ == ssHor) {
    p.fillRect(0, 1, width(), 1, color1_);
    p.fillRect(0, 2, width(), 1, color2_);
  } else {
    p.fillRect(1, 0, 1, height(), color1_);
    p.fillRect(2, 0, 1, height(), color2_);
  }
}

}  // namespace miravon
