// Window shapes shared by the borderless windows.
#pragma once

#include <QRegion>
#include <QSize>

class QWidget;

namespace miravon {

// The union of the rectangle (0, 0, w, h - 5) and the rounded rectangle (0, 0, w, h) with a
// 5 x 5 corner ellipse: square top corners, round bottom ones.
QRegion BottomRoundedRegion(QSize size);
// Gives the window that shape and redraws it.
void RoundBottomCorners(QWidget* window);

}  // namespace miravon
