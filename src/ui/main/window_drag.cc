/*
 * Moves a borderless window with the mouse, turning presses, moves and releases on registered
 * handles into Start, Follow and Stop. A press only arms the drag; it starts once the mouse
 * travels the platform's drag distance, first asking the desktop for a system move and otherwise
 * moving the window itself while the button stays down.
 */
#include "ui/main/window_drag.h"

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>
#include <QWindow>

namespace miravon {

WindowDrag::WindowDrag(QWidget& window) : QObject(&window), window_(window) {}

void WindowDrag::AddHandle(QWidget* handle) {
  handle->installEventFilter(this);
}

void WindowDrag::Start(Qt::MouseButton button, QPoint global_pos) {
  // Only a left press arms a drag, and never on a maximised window.
  if (button != Qt::LeftButton || window_.isMaximized())
    return;
  pending_ = true;
  manual_ = false;
  start_ = global_pos;
  // The grab point's offset from the frame corner, so the window keeps the same spot under the
  // cursor.
  offset_ = global_pos - window_.frameGeometry().topLeft();
}

void WindowDrag::Follow(QMouseEvent* event) {
  // A move with the left button up means the release was missed; the drag ends.
  if (!(event->buttons() & Qt::LeftButton)) {
    Stop();
    return;
  }
  const QPoint at = event->globalPosition().toPoint();
  if (pending_ && (at - start_).manhattanLength() >= QApplication::startDragDistance()) {
    pending_ = false;
    // As the caption's move command does.
    if (QWindow* handle = window_.windowHandle(); handle && handle->startSystemMove())
      return;
    // The desktop refused or offered no system move, so further moves move the window by hand.
    manual_ = true;
  }
  if (manual_)
    window_.move(at - offset_);
}

void WindowDrag::Stop() {
  pending_ = manual_ = false;
}

bool WindowDrag::eventFilter(QObject* watched, QEvent* event) {
  switch (event->type()) {
    case QEvent::MouseButtonPress: {
      auto* press = static_cast<QMouseEvent*>(event);
      Start(press->button(), press->globalPosition().toPoint());
      break;
    }
    case QEvent::MouseMove:
      Follow(static_cast<QMouseEvent*>(event));
      break;
    case QEvent::MouseButtonRelease:
      Stop();
      break;
    default:
      break;
  }
  // The handle still sees the event (a double click on the caption maximises).
  return QObject::eventFilter(watched, event);
}

}  // namespace miravon
