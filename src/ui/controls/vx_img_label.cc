/*
 * Paints a mark picture followed by a caption. The mark is vertically centred at x = 2 and is the
 * inactive picture while the blink flag is set, the active one otherwise. The caption starts at
 * textOrigin, in the font colour, optionally underlined. setIsAnimate runs a 200 ms timer that
 * calls BlinkTick, so the mark alternates between the two pictures. Clicks are judged by a
 * LeftClickTracker from the press and the release.
 */
#include "ui/controls/vx_img_label.h"

#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

#include "ui/controls/cjk_font.h"
#include "ui/controls/control_state.h"

namespace miravon {

TVxImgLabel::TVxImgLabel(QWidget* parent) : QWidget(parent) {
  setFont(SongFont(12));
  resize(100, 20);
  timer_.setInterval(200);
  connect(&timer_, &QTimer::timeout, this, &TVxImgLabel::BlinkTick);
}

void TVxImgLabel::setCaption(const QString& caption) {
  ChangeAndRepaint(*this, caption_, caption);
}

void TVxImgLabel::setActiveBmp(const QPixmap& bmp) {
  StoreAndRepaint(*this, active_, bmp);
}

void TVxImgLabel::setDisActiveBMp(const QPixmap& bmp) {
  StoreAndRepaint(*this, dis_active_, bmp);
}

// Returning early when nothing changes avoids restarting a timer that is already running.
void TVxImgLabel::setIsAnimate(bool on) {
  if (on == is_animate_)
    return;
  is_animate_ = on;
  if (on) {
    timer_.start();
  } else {
    // Stopping leaves the blink flag as it is, so the mark can stay on the inactive picture.
    timer_.stop();
  }
}

void TVxImgLabel::setFontColor(const QColor& color) {
  StoreAndRepaint(*this, font_color_, color);
}

void TVxImgLabel::setIsUnderLine(bool on) {
  ChangeAndRepaint(*this, is_under_line_, on);
}

void TVxImgLabel::BlinkTick() {
  blink_ = !blink_;
  update();
}

// For example, a mark 16 pixels wide gives x = 21. A widget 20 high with a 14-pixel line gives y =
// 3. With no mark, x is 5.
QPoint TVxImgLabel::textOrigin() const {
  QFont f = font();
  f.setUnderline(is_under_line_);
  // The height of the letter "a" as the classic desktop measures text: the line's height.
  const int text_height = QFontMetrics(f).height();
  const QPixmap& mark = Mark();
  const int x = mark.isNull() ? 5 : mark.width() + 5;
  return QPoint(x, (height() - text_height) / 2);
}

void TVxImgLabel::paintEvent(QPaintEvent*) {
  QPainter p(this);
  const QPixmap& mark = Mark();
  if (!mark.isNull())
    p.drawPixmap(2, (height() - mark.height()) / 2, mark);
  QFont f = font();
  f.setUnderline(is_under_line_);
  p.setFont(f);
  p.setPen(font_color_);
  const QPoint origin = textOrigin();
  // drawText places text on its baseline, so the ascent is added to the line's top.
  p.drawText(origin.x(), origin.y() + QFontMetrics(f).ascent(), caption_);
}

void TVxImgLabel::enterEvent(QEnterEvent*) {
  emit mouseEntered();
}

void TVxImgLabel::leaveEvent(QEvent*) {
  emit mouseLeft();
}

void TVxImgLabel::mousePressEvent(QMouseEvent* event) {
  click_.Press(*event);
}

void TVxImgLabel::mouseReleaseEvent(QMouseEvent* event) {
  if (click_.Release(*event, rect()))
    emit clicked();
}

}  // namespace miravon
