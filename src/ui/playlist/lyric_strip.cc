/*
 * Shows the lyric picture and the caption label that sits over it. LyricBox fills its rectangle
 * with the panel colour and then draws the borrowed bitmap at its top-left corner. LyricStrip
 * makes the box and the label as siblings under the parent window and starts both hidden. It keeps
 * the label centred on the box and raised above it whenever either one is moved or shown.
 */
#include "ui/playlist/lyric_strip.h"

#include <QPainter>

#include "ui/controls/vx_img_label.h"

namespace miravon {

namespace {
// The label's fixed size, used to centre it in the box.
constexpr int kLabelWidth = 96;
constexpr int kLabelHeight = 20;
}  // namespace

LyricBox::LyricBox(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rectangle itself, so Qt need not clear it before each paint.
  setAttribute(Qt::WA_OpaquePaintEvent);
}

void LyricBox::SetBackground(const QColor& colour) {
  background_ = colour;
  update();
}

void LyricBox::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.fillRect(rect(), background_);
  // A null pointer or an empty image leaves only the background colour.
  if (bitmap_ != nullptr && !bitmap_->isNull())
    p.drawImage(0, 0, *bitmap_);
}

LyricStrip::LyricStrip(QWidget* parent)
    : QObject(parent), box_(new LyricBox(parent)), label_(new TVxImgLabel(parent)) {
  box_->hide();
  label_->setCaption(QStringLiteral("添加歌词"));
  label_->setCursor(Qt::PointingHandCursor);
  label_->hide();
  connect(label_, &TVxImgLabel::clicked, this, &LyricStrip::addLyricsClicked);
  connect(label_, &TVxImgLabel::mouseEntered, this, [this] { label_->setIsUnderLine(true); });
  connect(label_, &TVxImgLabel::mouseLeft, this, [this] { label_->setIsUnderLine(false); });
}

void LyricStrip::SetBitmap(QImage* bitmap) {
  box_->SetBitmap(bitmap);
  box_->update();
}

void LyricStrip::Dress(const QColor& background, const QColor& label_colour) {
  box_->SetBackground(background);
  label_->setFontColor(label_colour);
}

void LyricStrip::SetGeometry(const QRect& box) {
  box_->setGeometry(box);
  // Centred with integer division. For a box at (10, 20) sized 200x100, the label goes to x = 10 +
  // (200 - 96) / 2 = 62 and y = 20 + 50 - 10 = 60.
  label_->setGeometry(box.x() + (box.width() - kLabelWidth) / 2,
                      box.y() + box.height() / 2 - kLabelHeight / 2, kLabelWidth, kLabelHeight);
  // The label is a sibling of the box, so it must be raised or the box would paint over it.
  label_->raise();
}

void LyricStrip::SetBoxVisible(bool visible) {
  box_->setVisible(visible);
  // A box shown later must not cover the label.
  if (!label_->isHidden())
    label_->raise();
}

bool LyricStrip::box_visible() const {
  return !box_->isHidden();
}

void LyricStrip::SetAddLyricsVisible(bool visible) {
  label_->setVisible(visible);
  if (visible)
    label_->raise();
}

bool LyricStrip::add_lyrics_visible() const {
  return !label_->isHidden();
}

void LyricStrip::Repaint() {
  box_->update();
}

QSize LyricStrip::BoxSize() const {
  return box_->size();
}

}  // namespace miravon
