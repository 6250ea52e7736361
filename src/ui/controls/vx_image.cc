#include "ui/controls/vx_image.h"

#include <QMouseEvent>
#include <QPainter>

#include "ui/skin/skin.h"

namespace miravon {

TVxImage::TVxImage(QWidget* parent) : QWidget(parent) {
  resize(105, 105);
}

void TVxImage::setVxPicture(const QPixmap& picture) {
  vx_picture_ = picture;
  ShowStatePicture();
}

void TVxImage::setVxPicture1(const QPixmap& picture) {
  vx_picture1_ = picture;
  ShowStatePicture();
}

void TVxImage::setVxPicture2(const QPixmap& picture) {
  vx_picture2_ = picture;
}

void TVxImage::setImageStyle(std::uint32_t style) {
  if (style == image_style_)
    return;
  image_style_ = style;
  ShowStatePicture();
}

void TVxImage::setAutoSize(bool on) {
  auto_size_ = on;
  if (auto_size_ && !picture_.isNull())
    resize(picture_.size());
}

void TVxImage::loadTriple(const std::string& normal, const std::string& second,
                          const std::string& hover) {
  QPixmap p;
  if (LoadSkinPicture(normal, p))
    setVxPicture(p);
  if (LoadSkinPicture(second, p))
    setVxPicture1(p);
  if (LoadSkinPicture(hover, p))
    setVxPicture2(p);
}

QSize TVxImage::sizeHint() const {
  return picture_.isNull() ? QWidget::sizeHint() : picture_.size();
}

void TVxImage::Show(const QPixmap& picture) {
  picture_ = picture;
  if (auto_size_ && !picture_.isNull())
    resize(picture_.size());
  update();
  emit pictureChanged();
}

void TVxImage::ShowStatePicture() {
  Show((image_style_ % 2 == 1) ? vx_picture1_ : vx_picture_);
}

void TVxImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull())
    return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void TVxImage::enterEvent(QEnterEvent*) {
  // A button given no hover picture keeps its face rather than going blank.
  if (image_style_ == 0 && !vx_picture2_.isNull())
    Show(vx_picture2_);
  emit mouseEntered();
}

void TVxImage::leaveEvent(QEvent*) {
  if (image_style_ == 0)
    Show(vx_picture_);
  emit mouseLeft();
}

void TVxImage::mousePressEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton)
    left_down_ = true;
  emit pressed(event->button(), event->position().toPoint());
}

void TVxImage::mouseReleaseEvent(QMouseEvent* event) {
  if (event->button() != Qt::LeftButton)
    return;
  const bool was_down = left_down_;
  left_down_ = false;
  if (was_down && rect().contains(event->position().toPoint()))
    emit clicked();
}

void TVxImage::mouseDoubleClickEvent(QMouseEvent* event) {
  if (event->button() == Qt::LeftButton) {
    left_down_ = true;
    emit doubleClicked();
  }
}

}  // namespace miravon
