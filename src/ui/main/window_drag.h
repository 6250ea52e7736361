// Moving a borderless window with the mouse: a left press on one of its handles (or wherever
// the window says) starts the move once the mouse has really moved, so a double click stays a
// double click. The desktop moves the window itself where it can; elsewhere the window follows
// the mouse. A maximised window does not move.
#pragma once

#include <QObject>
#include <QPoint>

class QMouseEvent;
class QWidget;

namespace miravon {

class WindowDrag : public QObject {
  Q_OBJECT

 public:
  explicit WindowDrag(QWidget& window);

  // Presses on handle, and the moves and release that follow, move the window.
  void AddHandle(QWidget* handle);
  // For presses the window receives itself (on its own surface).
  void Start(Qt::MouseButton button, QPoint global_pos);
  void Follow(QMouseEvent* event);
  void Stop();

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  QWidget& window_;
  bool pending_ = false;
  bool manual_ = false;
  QPoint start_;
  QPoint offset_;
};

}  // namespace miravon
