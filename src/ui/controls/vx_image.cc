/*
 * Shows one of three pixmaps and lets the user click it. The state number's parity picks the
 * normal picture or the second-state picture. In state 0, entering the widget swaps in the hover
 * picture and leaving restores the normal one. The second-state and hover pictures can be held as
 * skin file names and are decoded by DecodePending the first time vxPicture1 or vxPicture2 reads
 * them. Every picture change goes through Show, which stores the picture, resizes under AutoSize,
 * repaints and emits pictureChanged.
 */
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

// Clearing the pending file name stops a later lazy decode from overwriting the picture set here.
void TVxImage::setVxPicture1(const QPixmap& picture) {
  pending_file1_.clear();
  vx_picture1_ = picture;
  ShowStatePicture();
}

// There is no Show call, because the hover picture only appears on mouse enter.
void TVxImage::setVxPicture2(const QPixmap& picture) {
  pending_file2_.clear();
  vx_picture2_ = picture;
}

// The decode runs inside a const getter, which is why the picture and file name fields are
// mutable.
const QPixmap& TVxImage::vxPicture1() const {
  DecodePending(pending_file1_, vx_picture1_);
  return vx_picture1_;
}

const QPixmap& TVxImage::vxPicture2() const {
  DecodePending(pending_file2_, vx_picture2_);
  return vx_picture2_;
}

// The name is cleared even when decoding fails, so a bad file is tried only once and the old
// picture stays.
void TVxImage::DecodePending(std::string& pending_file, QPixmap& picture) {
  if (pending_file.empty())
    return;
  QPixmap decoded;
  if (LoadSkinPicture(pending_file, decoded))
    picture = decoded;
  pending_file.clear();
}

// The early return keeps pictureChanged from firing when the style is set to its current value.
void TVxImage::setImageStyle(std::uint32_t style) {
  if (style == image_style_)
    return;
  image_style_ = style;
  ShowStatePicture();
}

// Switching AutoSize off keeps the current size rather than restoring an earlier one.
void TVxImage::setAutoSize(bool on) {
  auto_size_ = on;
  if (auto_size_ && !picture_.isNull())
    resize(picture_.size());
}

// Only the normal picture is decoded here; the other two just remember their file names. If the
// normal file fails while the state is odd, ShowStatePicture decodes the pending second-state file
// at once. If the state is even, the shown picture stays as it was.
void TVxImage::loadTriple(const std::string& normal, const std::string& second,
                          const std::string& hover) {
  // A missing file keeps what was there, a picture or a file still to decode.
  if (SkinImageExists(second))
    pending_file1_ = second;
  if (SkinImageExists(hover))
    pending_file2_ = hover;
  QPixmap p;
  if (LoadSkinPicture(normal, p))
    setVxPicture(p);
  else if (image_style_ % 2 == 1)
    ShowStatePicture();  // the second-state picture is the one shown
}

QSize TVxImage::sizeHint() const {
  return picture_.isNull() ? QWidget::sizeHint() : picture_.size();
}

// pictureChanged is emitted even when the same picture is shown again.
void TVxImage::Show(const QPixmap& picture) {
  picture_ = picture;
  if (auto_size_ && !picture_.isNull())
    resize(picture_.size());
  update();
  emit pictureChanged();
}

void TVxImage::ShowStatePicture() {
  Show((image_style_ % 2 == 1) ? vxPicture1() : vx_picture_);
}

// With no picture nothing is painted, so the parent's background shows through.
void TVxImage::paintEvent(QPaintEvent*) {
  if (picture_.isNull())
    return;
  QPainter painter(this);
  painter.drawPixmap(0, 0, picture_);
}

void TVxImage::enterEvent(QEnterEvent*) {
  // A button given no hover picture keeps its face rather than going blank.
  if (image_style_ == 0 && !vxPicture2().isNull())
    Show(vxPicture2());
  emit mouseEntered();
}

// Only state 0 is restored here; other states keep their state picture while the mouse is over the
// widget.
void TVxImage::leaveEvent(QEvent*) {
  if (image_style_ == 0)
    Show(vx_picture_);
  emit mouseLeft();
}

// pressed fires for every button. The tracker decides on release whether the press counts as a
// click.
void TVxImage::mousePressEvent(QMouseEvent* event) {
  click_.Press(*event);
  emit pressed(event->button(), event->position().toPoint());
}

void TVxImage::mouseReleaseEvent(QMouseEvent* event) {
  if (click_.Release(*event, rect()))
    emit clicked();
}

void TVxImage::mouseDoubleClickEvent(QMouseEvent* event) {
  // The release that follows a double click is a click too.
  click_.Press(*event);
  if (event->button() == Qt::LeftButton)
    emit doubleClicked();
}

}  // namespace miravon
