// A text label that reports presses, clicks and double-clicks, for the main window's labels
// that act as buttons, links or drag areas. Its text is plain: many show texts from outside (the
// nickname, the points, song names).
#pragma once

#include <QLabel>

namespace miravon {

class TClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TClickLabel(QWidget* parent = nullptr) : QLabel(parent) { setTextFormat(Qt::PlainText); }

 signals:
  void pressed(QMouseEvent* event);
  void clicked();
  void doubleClicked();

 protected:
  void mousePressEvent(QMouseEvent* event) override;
  void mouseReleaseEvent(QMouseEvent* event) override;
  void mouseDoubleClickEvent(QMouseEvent* event) override;

 private:
  bool left_down_ = false;
};

}  // namespace miravon
