// TVxImgLabel: a link label with a small mark before its caption; the mark can blink between
// an active and an inactive picture.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QString>
#include <QTimer>
#include <QWidget>

#include "ui/controls/control_state.h"

namespace miravon {

class TVxImgLabel : public QWidget {
  Q_OBJECT

 public:
  explicit TVxImgLabel(QWidget* parent = nullptr);

  void setCaption(const QString& caption);  // repaints only when it changes
  QString caption() const { return caption_; }
  void setActiveBmp(const QPixmap& bmp);
  void setDisActiveBMp(const QPixmap& bmp);
  const QPixmap& activeBmp() const { return active_; }
  const QPixmap& disActiveBMp() const { return dis_active_; }
  // Switches the 200 ms blink timer on or off with it.
  void setIsAnimate(bool on);
  bool isAnimate() const { return is_animate_; }
  void setFontColor(const QColor& color);
  QColor fontColor() const { return font_color_; }
  void setIsUnderLine(bool on);  // repaints only when it changes
  bool isUnderLine() const { return is_under_line_; }

  bool blinkFlag() const { return blink_; }
  // One tick of the blink timer: flips the flag and repaints.
  void BlinkTick();

  // Where the painting rule puts the caption (its left edge and the top of its line).
  QPoint textOrigin() const;

 signals:
  void clicked();
  void mouseEntered();
  void mouseLeft();

 protected:
  void paintEvent(QPaintEvent* event) override;
  void enterEvent(QEnterEvent* event) override;
  void leaveEvent(QEvent* event) override;
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;

 private:
  const QPixmap& Mark() const { return blink_ ? dis_active_ : active_; }

  QString caption_;
  QPixmap active_, dis_active_;
  bool is_animate_ = false;
  QColor font_color_{0, 0, 0};
  bool is_under_line_ = false;
  bool blink_ = false;
  LeftClickTracker click_;
  QTimer timer_;
};

}  // namespace miravon
