// The main window's background: the skin's back colour, top strip and border, with the user
// plate drawn on it (its picture, its right end, and its middle tiled between them). It is
// built once per size and skin and kept: a paint only draws it.
#pragma once

#include <QSize>

#include "ui/controls/bg_bmp.h"

class QPainter;

namespace miravon {

class TMainBackground {
 public:
  explicit TMainBackground(QSize size);

  // After a skin switch: the top strip again, and the background built anew at the next paint.
  void Reload();
  // Draws the background at size at the painter's origin, building it first when the size
  // changed or the skin was switched since it was built.
  void Paint(QPainter& painter, QSize size);
  // How many times the background was built (for tests).
  int builds() const { return builds_; }

 private:
  void PaintUserPlate(QImage& target, int width);

  TBGBmp bitmap_;
  QSize built_size_;  // invalid while nothing is built
  int builds_ = 0;
};

}  // namespace miravon
