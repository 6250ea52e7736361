// Triangles drawn in code, for the arrows and sort marks of skins that have no picture of them.
#pragma once

#include <QColor>
#include <QPixmap>
#include <QPointF>
#include <QSize>
#include <array>

namespace miravon {

// A clear picture of size with the triangle of the three corners filled in color, smoothed.
QPixmap TrianglePicture(QSize size, const std::array<QPointF, 3>& corners, const QColor& color);

}  // namespace miravon
