#include "core/skin/control_geometry.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(RoundHalfEven, HalvesGoToTheEvenNeighbour) {
  struct Case {
    std::int64_t num, den, result;
  };
  const Case cases[] = {
      {1, 2, 0},     {3, 2, 2},     {5, 2, 2},   {7, 2, 4},    {-1, 2, 0},
      {-3, 2, -2},   {-5, 2, -2},   {37, 1, 37}, {49, 100, 0}, {51, 100, 1},
      {150, 100, 2}, {250, 100, 2}, {-7, 3, -2}, {-8, 3, -3},  {0, 5, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(RoundHalfEven(c.num, c.den), c.result) << c.num << "/" << c.den;
  }
}

TEST(DragBarMath, PositionAtAPoint) {
  struct Case {
    int x, width, position;
  };
  const Case cases[] = {
      {37, 100, 37},   {150, 100, 100}, {-5, 100, 0}, {0, 100, 0},
      {100, 100, 100}, {1, 200, 0},  // 0.5 → 0
      {3, 200, 2},                   // 1.5 → 2
      {5, 200, 2},                   // 2.5 → 2
      {65, 130, 50},   {13, 130, 10},   {10, 0, 0},   {10, -4, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DragBarPositionAt(c.x, c.width), c.position) << c.x << " of " << c.width;
  }
}

TEST(DragBarMath, FillEnd) {
  struct Case {
    int width, position, fill_x;
  };
  const Case cases[] = {
      {101, 100, 101}, {130, 50, 65}, {10, 25, 2},
      {10, 35, 4},     {10, 15, 2},   {100, 120, 120},
      {100, -10, -10}, {0, 50, 0},    {1000, 2000000000, 1 << 29},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DragBarFillX(c.width, c.position), c.fill_x) << c.width << " @ " << c.position;
  }
}

TEST(DragBarMath, APressNearTheHandleLeavesThePosition) {
  // Bar 100 wide at position 50: the handle is at x 50; a handle 10 wide covers ±5.
  EXPECT_FALSE(DragBarPressMoves(50, 100, 50, 10));
  EXPECT_FALSE(DragBarPressMoves(55, 100, 50, 10));
  EXPECT_FALSE(DragBarPressMoves(45, 100, 50, 10));
  EXPECT_TRUE(DragBarPressMoves(56, 100, 50, 10));
  EXPECT_TRUE(DragBarPressMoves(44, 100, 50, 10));
  // An odd width: more than 4.5 away.
  EXPECT_FALSE(DragBarPressMoves(54, 100, 50, 9));
  EXPECT_TRUE(DragBarPressMoves(55, 100, 50, 9));
  // No handle bitmap: only a press exactly on the position leaves it.
  EXPECT_FALSE(DragBarPressMoves(50, 100, 50, 0));
  EXPECT_TRUE(DragBarPressMoves(51, 100, 50, 0));
}

TEST(DragBarLayout, WithoutAFillBitmap) {
  // 130 × 20, track 16 high, position 50, handle 8 × 12.
  const auto l = LayoutDragBar({130, 20}, 50, 16, {0, 0}, {8, 12});
  EXPECT_FALSE(l.uses_fill_bitmap);
  EXPECT_EQ(l.outline_top, 2);
  EXPECT_EQ(l.outline_bottom, 18);
  EXPECT_EQ(l.fill_left, 1);
  EXPECT_EQ(l.fill_top, 3);
  EXPECT_EQ(l.fill_right, 65);
  EXPECT_EQ(l.fill_bottom, 17);
  EXPECT_TRUE(l.has_handle);
  EXPECT_EQ(l.handle_left, 57);  // right edge at 65
  EXPECT_EQ(l.handle_top, 2 - (12 - 16) / 2 + 1);
  EXPECT_EQ(l.handle_top, 5);
}

TEST(DragBarLayout, DivisionsTruncateTowardZero) {
  // Height 10 with a track 15 high: (10 − 15) ÷ 2 = −2, (10 + 15) ÷ 2 = 12.
  const auto l = LayoutDragBar({50, 10}, 0, 15, {0, 0}, {4, 20});
  EXPECT_EQ(l.outline_top, -2);
  EXPECT_EQ(l.outline_bottom, 12);
  EXPECT_EQ(l.fill_right, 0);  // empty fill
  // top − (20 − 15) ÷ 2 + 1 = −2 − 2 + 1
  EXPECT_EQ(l.handle_top, -3);
}

TEST(DragBarLayout, FillTilesStopAtTheFillEnd) {
  // Tiles 10 wide on a bar 101 wide at position 100: tiling stops at 101.
  const auto l = LayoutDragBar({101, 20}, 100, 16, {10, 6}, {9, 14});
  EXPECT_TRUE(l.uses_fill_bitmap);
  ASSERT_EQ(l.tile_xs.size(), 10u);
  EXPECT_EQ(l.tile_xs.front(), 1);
  EXPECT_EQ(l.tile_xs.back(), 91);
  EXPECT_EQ(l.tiling_end, 101);
  EXPECT_EQ(l.handle_left + 9, 101);
  EXPECT_EQ(l.handle_top, 3);
  EXPECT_EQ(l.tile_top, 7);
  EXPECT_EQ(l.outline_top, 6);
  EXPECT_EQ(l.outline_bottom, 14);
}

TEST(DragBarLayout, HandlePlacementWithAFillBitmap) {
  struct Case {
    int width, position, tile, handle, end, left;
  };
  const Case cases[] = {
      {100, 50, 10, 8, 51, 43},    // end − handle width
      {100, 50, 4, 8, 53, 45},     // tiling overshoots the fill end to the tile's end
      {100, 3, 10, 8, 11, 3},      // 8 < 11 ≤ 100
      {100, 2, 10, 20, 11, 0},     // handle wider than the fill: at 0
      {100, 0, 10, 8, 1, 0},       // no tiles at all: end 1
      {100, 120, 10, 8, 121, 92},  // past the right edge: the handle sits at the right end
      {100, 1000, 10, 8, 1001, 92},
  };
  for (const auto& c : cases) {
    const auto l = LayoutDragBar({c.width, 20}, c.position, 16, {c.tile, 4}, {c.handle, 10});
    EXPECT_EQ(l.tiling_end, c.end) << c.position;
    EXPECT_EQ(l.handle_left, c.left) << c.position;
  }
}

TEST(DragBarLayout, NoHandleBitmapNoHandle) {
  EXPECT_FALSE(LayoutDragBar({100, 20}, 50, 16, {10, 4}, {0, 0}).has_handle);
  EXPECT_FALSE(LayoutDragBar({100, 20}, 50, 16, {0, 0}, {5, 0}).has_handle);
}

}  // namespace
}  // namespace miravon
