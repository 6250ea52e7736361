/*
 * Paints two adjacent one-pixel lines, color1 at offset 1 and color2 at offset 2, running across
 * the width or down the height. Each setter stores the value and repaints through StoreAndRepaint.
 * Two free helpers create a styled line and apply the skin's separator colours.
 */
#include "ui/controls/vx_sharde_line.h"

#include <QPainter>

#include "ui/controls/control_state.h"
#include "ui/skin/skin.h"

namespace miravon {

TVxShardeLine::TVxShardeLine(QWidget* parent) : QWidget(parent) {
  resize(50, 50);
}

void TVxShardeLine::setColor1(const QColor& color) {
  StoreAndRepaint(*this, color1_, color);
}

void TVxShardeLine::setColor2(const QColor& color) {
  StoreAndRepaint(*this, color2_, color);
}

void TVxShardeLine::setShardeStyle(TShardeStyle style) {
  StoreAndRepaint(*this, style_, style);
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

TVxShardeLine* NewShardeLine(QWidget* parent, TShardeStyle style) {
  auto* line = new TVxShardeLine(parent);
  line->setShardeStyle(style);
  return line;
}

// Every pointer in the list is dereferenced, so none may be null.
void DressShardeLines(std::initializer_list<TVxShardeLine*> lines, const SkinValues& skin) {
  for (TVxShardeLine* line : lines) {
    line->setColor1(ToQColor(skin.shardeLine.Color1));
    line->setColor2(ToQColor(skin.shardeLine.color2));
  }
}

}  // namespace miravon
