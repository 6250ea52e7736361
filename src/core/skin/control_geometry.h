// The arithmetic of the skinned slider: where a press puts the position, where the fill ends and
// where every piece of the bar is painted. Kept here so it is exact and testable without windows.
#pragma once

#include <cstdint>
#include <vector>

namespace miravon {

// num ÷ den rounded to the nearest integer, a half to the even neighbour. den must be > 0.
std::int64_t RoundHalfEven(std::int64_t num, std::int64_t den) noexcept;

// round(x ÷ width × 100) limited to 0…100; 0 for a bar narrower than 1 pixel.
int DragBarPositionAt(int x, int width) noexcept;

// round(width × position ÷ 100): the x where the fill ends and the handle's x.
int DragBarFillX(int width, int position) noexcept;

// A press at x moves the position only when it is more than half the handle's width away from
// the handle.
bool DragBarPressMoves(int x, int width, int position, int handle_width) noexcept;

struct Size2 {
  int width = 0;
  int height = 0;
};

// Where a bar of the given size paints its track, fill and handle. Rectangles are given as
// left, top, right, bottom with right and bottom exclusive.
struct DragBarLayout {
  int outline_top = 0, outline_bottom = 0;  // outline from x 0 to the bar width
  bool uses_fill_bitmap = false;
  // Without a fill bitmap: the solid fill (empty when right <= left).
  int fill_left = 0, fill_top = 0, fill_right = 0, fill_bottom = 0;
  // With a fill bitmap: the x of each tile, the tiles' top and the x where tiling stopped.
  std::vector<int> tile_xs;
  int tile_top = 0;
  int tiling_end = 0;
  bool has_handle = false;
  int handle_left = 0, handle_top = 0;
};

// background tiles are not part of the layout: they always start at x 0, y 0.
DragBarLayout LayoutDragBar(Size2 bar, int position, int border_height, Size2 fill, Size2 handle);

}  // namespace miravon
