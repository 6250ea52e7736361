/*
 * Checks that only the bottom corners are cut from a window's shape: the region helper is probed
 * point by point for a 200 by 100 size, and the widget helper must set a mask that spans the whole
 * window.
 */
#include "ui/common/window_shape.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QWidget>

#include "support/gui_test_support.h"

namespace miravon {
namespace {

TEST(WindowShape, OnlyTheBottomCornersAreRound) {
  const QRegion region = BottomRoundedRegion(QSize(200, 100));
  struct Case {
    QPoint point;
    bool inside;
  };
  // (0, 94) stays inside while (0, 99) is cut; x 200 and y 100 lie just outside.
  const Case cases[] = {
      {{0, 0}, true},     {{199, 0}, true},   {{0, 94}, true},
      {{199, 94}, true},  {{100, 99}, true},  {{0, 99}, false},
      {{199, 99}, false}, {{200, 50}, false}, {{100, 100}, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(region.contains(c.point), c.inside) << c.point.x() << "," << c.point.y();
  }
}

TEST(WindowShape, AppliesTheMaskToAWindow) {
  test::TestApplication("ui_common_test");
  QWidget window;
  window.resize(300, 120);
  RoundBottomCorners(&window);
  EXPECT_TRUE(window.mask().contains(QPoint(0, 0)));
  EXPECT_FALSE(window.mask().contains(QPoint(0, 119)));
  EXPECT_EQ(window.mask().boundingRect(), QRect(0, 0, 300, 120));
}

}  // namespace
}  // namespace miravon
