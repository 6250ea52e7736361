/*
 * Holds the behaviour the normal window and the mini bar share. Key, close and button helpers run
 * FaceActions members only when they are set. The two boxes paint either a borrowed lyric bitmap
 * or an owned picture.
 */
#include "ui/normal/face_parts.h"

#include <QCloseEvent>
#include <QKeyEvent>
#include <QPainter>

namespace miravon {

bool FaceSpaceKey(const QKeyEvent* event, const FaceActions& actions) {
  // Auto-repeat is refused, so holding Space acts once. False lets the caller pass the key on.
  if (event->key() != Qt::Key_Space || event->isAutoRepeat() || !actions.space)
    return false;
  actions.space();
  return true;
}

void FaceCloseEvent(QCloseEvent* event, const FaceActions& actions) {
  // The event is always ignored, so a face never closes itself; any closing is left to the close
  // action.
  event->ignore();
  if (actions.close)
    actions.close();
}

void ShowPlayOrPause(QWidget* play, QWidget* pause, bool playing) {
  play->setVisible(!playing);
  pause->setVisible(playing);
  (playing ? pause : play)->raise();
}

void ShowAddLyricsLabel(QWidget* label, bool visible) {
  label->setVisible(visible);
  if (visible)
    label->raise();
}

void ShowLyricBox(QWidget* box, QWidget* add_lyrics_label, bool visible) {
  box->setVisible(visible);
  // Tests isHidden, the explicit hide flag, so the label is raised even while the window itself is
  // not yet shown.
  if (!add_lyrics_label->isHidden())
    add_lyrics_label->raise();
}

FaceLyricBox::FaceLyricBox(QWidget* parent) : QWidget(parent) {
  // paintEvent fills the whole rect, so Qt need not clear the background first.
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
  // A null pointer or null image leaves only the background colour.
  if (bitmap_ && !bitmap_->isNull())
    p.drawImage(0, bitmap_top_, *bitmap_);
}

FacePictureBox::FacePictureBox(QWidget* parent) : QWidget(parent) {}

void FacePictureBox::SetPicture(const QImage& picture) {
  picture_ = picture;
  update();
}

void FacePictureBox::paintEvent(QPaintEvent*) {
  // With no picture nothing is drawn, and what lies behind the widget shows through.
  if (picture_.isNull())
    return;
  QPainter p(this);
  p.drawImage(0, 0, picture_);
}

}  // namespace miravon
