/*
 * A skinned horizontal position bar that the user drags, clicks or scrolls. Painting renders an
 * off-screen image of a tiled background, a border, a fill (a colour or tiled picture) and a
 * handle, placed by LayoutDragBar. The dragging_ flag blocks positions set from code until the
 * release, which emits positionChanged. The wheel adds up notches and steps the position within 0
 * to 100, and disabling the bar clears the flag.
 */
#include "ui/controls/vx_drag_bar.h"

#include <QMouseEvent>
#include <QPainter>
#include <QWheelEvent>
#include <algorithm>

#include "core/skin/control_geometry.h"
#include "ui/controls/control_state.h"
#include "ui/skin/skin.h"

namespace miravon {
namespace {

int MouseX(const QMouseEvent* event) {
  return event->position().toPoint().x();
}

// Outline of the rectangle from (x1, y1) to (x2, y2), right and bottom exclusive, one pixel
// wide, as the classic desktop draws a rectangle with a clear brush.
void Outline(QPainter& p, int x1, int y1, int x2, int y2, const QColor& color) {
  // An empty or inverted span draws nothing; (0, 2, 130, 18) draws rows 2 and 17 and columns 0 and
  // 129.
  if (x2 - x1 < 1 || y2 - y1 < 1)
    return;
  p.fillRect(x1, y1, x2 - x1, 1, color);
  p.fillRect(x1, y2 - 1, x2 - x1, 1, color);
  p.fillRect(x1, y1, 1, y2 - y1, color);
  p.fillRect(x2 - 1, y1, 1, y2 - y1, color);
}

}  // namespace

TVxDragBar::TVxDragBar(QWidget* parent) : QWidget(parent) {
  resize(130, 20);
  // Mouse tracking lets moves without a button reach mouseMoveEvent, so mouseMoved is emitted on
  // hover too.
  setMouseTracking(true);
}

void TVxDragBar::setDragBmp(const QPixmap& bmp) {
  StoreAndRepaint(*this, drag_bmp_, bmp);
}

void TVxDragBar::setBGBmp(const QPixmap& bmp) {
  StoreAndRepaint(*this, bg_bmp_, bmp);
}

void TVxDragBar::setFillBmp(const QPixmap& bmp) {
  StoreAndRepaint(*this, fill_bmp_, bmp);
}

void TVxDragBar::setBorderHeight(int height) {
  StoreAndRepaint(*this, border_height_, height);
}

void TVxDragBar::setPosition(int position) {
  // The status timers set the position ten times a second, mostly to the value it has: only a
  // change is worth a repaint.
  if (dragging_ || position == position_)
    return;
  position_ = position;
  update();
}

void TVxDragBar::setBorderColor(const QColor& color) {
  StoreAndRepaint(*this, border_color_, color);
}

void TVxDragBar::setFillColor(const QColor& color) {
  StoreAndRepaint(*this, fill_color_, color);
}

void TVxDragBar::loadPictures(const std::string& background, const std::string& handle,
                              const std::string& fill) {
  QPixmap p;
  if (LoadSkinPicture(background, p))
    setBGBmp(p);
  if (LoadSkinPicture(handle, p))
    setDragBmp(p);
  if (LoadSkinPicture(fill, p))
    setFillBmp(p);
}

void TVxDragBar::PaintFill(const QColor& color) {
  if (!fill_bmp_.isNull()) {
    QPixmap solid(fill_bmp_.size());
    // The fill picture becomes one opaque colour at its old size, with alpha dropped; without a
    // fill picture only a repaint happens.
    solid.fill(QColor(color.red(), color.green(), color.blue()));
    fill_bmp_ = solid;
  }
  update();
}

QImage TVxDragBar::Render() const {
  const int w = width();
  const int h = height();
  QImage image(qMax(w, 1), qMax(h, 1), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  QPainter p(&image);
  if (!bg_bmp_.isNull() && bg_bmp_.width() > 0) {
    for (int x = 0; x < w; x += bg_bmp_.width())
      p.drawPixmap(x, 0, bg_bmp_);
  }
  const DragBarLayout l =
      LayoutDragBar({w, h}, position_, border_height_, {fill_bmp_.width(), fill_bmp_.height()},
                    {drag_bmp_.width(), drag_bmp_.height()});
  Outline(p, 0, l.outline_top, w, l.outline_bottom, border_color_);
  if (!l.uses_fill_bitmap) {
    if (l.fill_right > l.fill_left && l.fill_bottom > l.fill_top) {
      p.fillRect(l.fill_left, l.fill_top, l.fill_right - l.fill_left, l.fill_bottom - l.fill_top,
                 fill_color_);
    }
  } else {
    for (const int x : l.tile_xs)
      p.drawPixmap(x, l.tile_top, fill_bmp_);
  }
  if (l.has_handle)
    p.drawPixmap(l.handle_left, l.handle_top, drag_bmp_);
  return image;
}

void TVxDragBar::paintEvent(QPaintEvent*) {
  QPainter painter(this);
  painter.drawImage(0, 0, Render());
}

void TVxDragBar::mousePressEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !can_drag_)
    return;
  dragging_ = true;
  const int x = MouseX(event);
  // The press moves the position only when DragBarPressMoves allows it, but dragging_ is set
  // either way, so later moves follow the mouse.
  if (DragBarPressMoves(x, width(), position_, drag_bmp_.width())) {
    position_ = DragBarPositionAt(x, width());
    update();
  }
}

void TVxDragBar::mouseMoveEvent(QMouseEvent* event) {
  const bool left_down = (event->buttons() & Qt::LeftButton) != 0;
  if (can_drag_ && dragging_) {
    position_ = DragBarPositionAt(MouseX(event), width());
    update();
  }
  emit mouseMoved(event->position().toPoint());
  // With is_on_drag_changing_ on, positionChanged is emitted on every move with the left button
  // held, as well as at the release.
  if (can_drag_ && is_on_drag_changing_ && left_down)
    emit positionChanged();
}

void TVxDragBar::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton || !dragging_)
    return;
  if (can_drag_) {
    emit positionChanged();
    update();
  }
  // Cleared even when dragging was switched off meanwhile, or positions set from code would be
  // ignored for good.
  dragging_ = false;
}

void TVxDragBar::wheelEvent(QWheelEvent* event) {
  // A zero step, disabled dragging, a drag in progress or a disabled bar leaves the event ignored,
  // so it goes on to the parent.
  if (wheel_step_ <= 0 || !can_drag_ || dragging_ || !isEnabled()) {
    event->ignore();
    return;
  }
  event->accept();
  constexpr int kNotch = 120;  // eighths of a degree in one notch
  // Example: a 60-unit delta gives 0 notches and keeps 60; a second 60 makes one notch with 0
  // left. With step 5 at position 98, that notch gives 103, clamped to 100.
  wheel_rest_ += event->angleDelta().y();
  const int notches = wheel_rest_ / kNotch;
  wheel_rest_ -= notches * kNotch;
  const int position = std::clamp(position_ + notches * wheel_step_, 0, 100);
  // When the clamp leaves the position unchanged, as at a limit, nothing is emitted.
  if (position == position_)
    return;
  position_ = position;
  update();
  emit positionChanged();
}

void TVxDragBar::changeEvent(QEvent* event) {
  // A bar disabled in the middle of a drag never sees the release.
  if (event->type() == QEvent::EnabledChange && !isEnabled())
    dragging_ = false;
  QWidget::changeEvent(event);
}

}  // namespace miravon
