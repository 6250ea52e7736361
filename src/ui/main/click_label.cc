#include "ui/main/click_label.h"

#include <QMouseEvent>

namespace miravon {

void TClickLabel::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    left_down_ = true;
  // Taken here: a press on a label never falls through to the window behind it.
  event->accept();
  emit pressed(event);
}

void TClickLabel::mouseReleaseEvent(QMouseEvent* event) {
  const bool was_down = left_down_;
  left_down_ = false;
  if (event->button() == Qt::LeftButton && was_down && rect().contains(event->position().toPoint()))
    emit clicked();
  event->accept();
}

void TClickLabel::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
  event->accept();
}

}  // namespace miravon
