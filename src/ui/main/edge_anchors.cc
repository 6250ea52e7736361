/*
 * Keeps chosen child widgets at fixed distances from their parent's edges while the parent is
 * resized. Anchor records a widget's current distances to all four edges and installs this object
 * once as an event filter on the parent. Each later resize of that parent runs Apply, which moves
 * or stretches every widget anchored there.
 */
#include "ui/main/edge_anchors.h"

#include <QEvent>
#include <algorithm>

namespace miravon {

void EdgeAnchors::Anchor(QWidget* widget, Qt::Edges edges) {
  QWidget* parent = widget ? widget->parentWidget() : nullptr;
  if (!parent)
    return;
  // Anchoring a widget again replaces its entry and takes its distances anew.
  entries_.erase(std::remove_if(entries_.begin(), entries_.end(),
                                [widget](const Entry& e) { return e.widget == widget; }),
                 entries_.end());
  const QRect g = widget->geometry();
  entries_.push_back(Entry{widget, edges, g.x(), g.y(), parent->width() - g.x() - g.width(),
                           parent->height() - g.y() - g.height()});
  const bool watched = std::any_of(watched_.begin(), watched_.end(),
                                   [parent](const QPointer<QWidget>& w) { return w == parent; });
  if (!watched) {
    parent->installEventFilter(this);
    watched_.emplace_back(parent);
  }
}

void EdgeAnchors::Apply(QWidget* parent) {
  for (const Entry& e : entries_) {
    QWidget* w = e.widget;
    // An entry whose widget is gone, or now has another parent, is skipped.
    if (!w || w->parentWidget() != parent)
      continue;
    QRect g = w->geometry();
    // Anchored left and right, the widget stretches and keeps both distances; anchored right only,
    // it moves. With the parent 1024 wide, x 700 and width 200 give right 124, and at 1280 wide x
    // becomes 956. Anchored left only, x stays.
    if (e.edges.testFlag(Qt::LeftEdge) && e.edges.testFlag(Qt::RightEdge)) {
      g.setWidth(std::max(0, parent->width() - e.left - e.right));
    } else if (e.edges.testFlag(Qt::RightEdge)) {
      g.moveLeft(parent->width() - e.right - g.width());
    }
    if (e.edges.testFlag(Qt::TopEdge) && e.edges.testFlag(Qt::BottomEdge)) {
      g.setHeight(std::max(0, parent->height() - e.top - e.bottom));
    } else if (e.edges.testFlag(Qt::BottomEdge)) {
      g.moveTop(parent->height() - e.bottom - g.height());
    }
    w->setGeometry(g);
  }
}

bool EdgeAnchors::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::Resize) {
    if (auto* parent = qobject_cast<QWidget*>(watched))
      Apply(parent);
  }
  // The event is never consumed, so the parent still handles its own resize.
  return QObject::eventFilter(watched, event);
}

}  // namespace miravon
