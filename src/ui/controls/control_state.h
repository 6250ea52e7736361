// What the skinned controls' setters and mouse handlers share: a property stored and the control
// repainted, and a click told apart from a press that left the control before its release.
#pragma once

#include <QMouseEvent>
#include <QRect>
#include <QWidget>

namespace miravon {

// Stores value in field and repaints control.
template <typename T>
void StoreAndRepaint(QWidget& control, T& field, const T& value) {
  field = value;
  control.update();
}

// As StoreAndRepaint, only when value differs from what field holds (setters that timers or
// skins call again and again with the value already there).
template <typename T>
void ChangeAndRepaint(QWidget& control, T& field, const T& value) {
  if (field != value)
    StoreAndRepaint(control, field, value);
}

// A click is a left press followed by a left release inside the control; a release elsewhere
// (the user changed their mind and moved off) is no click. Other buttons leave it as it is.
class LeftClickTracker {
 public:
  void Press(const QMouseEvent& event) {
    if (event.button() == Qt::LeftButton)
      left_down_ = true;
  }

  // True when this release completes a click inside area.
  bool Release(const QMouseEvent& event, const QRect& area) {
    if (event.button() != Qt::LeftButton)
      return false;
    const bool was_down = left_down_;
    left_down_ = false;
    return was_down && area.contains(event.position().toPoint());
  }

 private:
  bool left_down_ = false;
};

}  // namespace miravon
