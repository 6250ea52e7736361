/*
 * Fills the whole panel with its colour when that colour is valid. Then it draws four one-pixel
 * strips in the border colour along the edges, on top of the fill.
 */
#include "ui/controls/vx_panel.h"

#include <QPainter>

#include "ui/controls/control_state.h"

namespace miravon {

TVxPanel::TVxPanel(QWidget* parent) : QWidget(parent) {
  resize(185, 41);
}

void TVxPanel::setColor(const QColor& color) {
  StoreAndRepaint(*this, color_, color);
}

void TVxPanel::setBorderColor(const QColor& color) {
  StoreAndRepaint(*this, border_color_, color);
}

void TVxPanel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const int w = width();
  const int h = height();
  // A default QColor is invalid, so a new panel draws only its border.
  if (color_.isValid())
    p.fillRect(rect(), color_);
  // The border goes over the panel's outer edge, from (0, 0) to (width, height).
  p.fillRect(0, 0, w, 1, border_color_);
  p.fillRect(0, h - 1, w, 1, border_color_);
  p.fillRect(0, 0, 1, h, border_color_);
  p.fillRect(w - 1, 0, 1, h, border_color_);
}

}  // namespace miravon
