// The main window's background: the skin's back colour, top strip and border, with the user
// plate drawn on it (its picture, its right end, and its middle tiled between them).
#pragma once

#include <QSize>

#include "ui/controls/bg_bmp.h"

class QPainter;

namespace miravon {

class TMainBackground {
 public:
  explicit TMainBackground(QSize size);

  // After a skin switch: the top strip again.
  void Reload();
  // Builds the background at size and draws it at the painter's origin.
  void Paint(QPainter& painter, QSize size);

 private:
  void PaintUserPlate(QImage& target, int width);

  TBGBmp bitmap_;
};

}  // namespace miravon
