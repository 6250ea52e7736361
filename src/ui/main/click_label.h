// A text label that reports presses, clicks and double-clicks, for the main window's labels
// that act as buttons, links or drag areas.
#pragma once

#include <QLabel>

namespace miravon {

class TClickLabel : public QLabel {
  Q_OBJECT

 public:
  explicit TClickLabel(QWidget* parent = nullptr) : QLabel(parent) {}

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
