#include "ui/normal/face_parts.h"

#include <QPainter>

namespace miravon {

FaceLyricBox::FaceLyricBox(QWidget* parent) : QWidget(parent) {
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void FaceLyricBox::SetBitmap(const QImage* bitmap) {
  bitmap_ = bitmap;
  update();
}

void FaceLyricBox::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void FaceLyricBox::SetBitmapTop(int top) {
  bitmap_top_ = top;
  update();
}

void FaceLyricBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  if (bitmap_ && !bitmap_->isNull())
    p.drawImage(0, bitmap_top_, *bitmap_);
}

FacePictureBox::FacePictureBox(QWidget* parent) : QWidget(parent) {}

void FacePictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void FacePictureBox::paintEvent(QPaintEvent*) {
  if (picture_.isNull())
    return;
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

}  // namespace miravon
