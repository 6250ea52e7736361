// Helpers for the control tests: a QApplication for the whole test program, solid pictures and
// pixel reads.
#pragma once

#include <QApplication>
#include <QColor>
#include <QImage>
#include <QPixmap>
#include <QWidget>

#include "support/gui_test_support.h"

namespace miravon::test {

// One application object for every test of the program (offscreen platform).
inline QApplication& App() {
  return test::TestApplication("ui_test");
}

inline QPixmap Solid(int w, int h, const QColor& color) {
  QPixmap p(w, h);
  p.fill(color);
  return p;
}

// The widget as it paints itself, over a transparent ground.
inline QImage Grab(QWidget& widget) {
  QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
  image.fill(Qt::transparent);
  widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
  return image;
}

inline QColor At(const QImage& image, int x, int y) {
  return image.pixelColor(x, y);
}

}  // namespace miravon::test
