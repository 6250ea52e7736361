/*
 * Integer arithmetic of the skinned slider. It converts between press positions and 0–100 values,
 * finds where the fill ends, and lays out the outline, the fill or its tiles, and the handle. All
 * rounding goes through RoundHalfEven on 64-bit values, so products of two ints cannot overflow.
 * LayoutDragBar derives every x from DragBarFillX, the same value DragBarPressMoves compares
 * against.
 */
#include "core/skin/control_geometry.h"

#include <algorithm>

namespace miravon {

std::int64_t RoundHalfEven(std::int64_t num, std::int64_t den) noexcept {
  // C++ division truncates toward zero, so q and r are moved to floor form with r in [0, den). For
  // num -5 and den 2, q -2 and r -1 become q -3 and r 1; twice equals den, q is odd, and the
  // result is -2.
  std::int64_t q = num / den;
  std::int64_t r = num % den;
  if (r < 0) {  // floor division
    q -= 1;
    r += den;
  }
  const std::int64_t twice = 2 * r;
  if (twice < den)
    return q;
  if (twice > den)
    return q + 1;
  // Ties go to the even neighbour: 250/100 gives 2 and 350/100 gives 4.
  return (q % 2 == 0) ? q : q + 1;
}

int DragBarPositionAt(int x, int width) noexcept {
  if (width < 1)
    return 0;
  // For example, x 37 on width 200 gives 3700/200 = 18.5, which rounds to 18.
  const std::int64_t p = RoundHalfEven(static_cast<std::int64_t>(x) * 100, width);
  return static_cast<int>(std::clamp<std::int64_t>(p, 0, 100));
}

int DragBarFillX(int width, int position) noexcept {
  // Positions set from code are stored unchecked; keep the result far from overflow.
  constexpr std::int64_t kLimit = 1 << 29;
  const std::int64_t x = RoundHalfEven(static_cast<std::int64_t>(width) * position, 100);
  // The result is clamped to ±2^29 even when a large stored position makes the product huge.
  return static_cast<int>(std::clamp(x, -kLimit, kLimit));
}

bool DragBarPressMoves(int x, int width, int position, int handle_width) noexcept {
  const std::int64_t distance =
      std::abs(static_cast<std::int64_t>(x) - DragBarFillX(width, position));
  // Comparing twice the distance avoids halving an odd width. With handle 9, a distance of 5 moves
  // the position (10 > 9) and a distance of 4 does not.
  return 2 * distance > handle_width;
}

DragBarLayout LayoutDragBar(Size2 bar, int position, int border_height, Size2 fill, Size2 handle) {
  DragBarLayout out;
  const int w = bar.width;
  const int h = bar.height;
  const int fill_x = DragBarFillX(w, position);
  out.has_handle = handle.width > 0 && handle.height > 0;
  // Without a fill bitmap, the fill is a solid rectangle one pixel inside the outline, and the
  // handle's right edge sits at fill_x.
  if (fill.width < 1) {
    const int top = (h - border_height) / 2;
    const int bottom = (h + border_height) / 2;
    out.outline_top = top;
    out.outline_bottom = bottom;
    out.fill_left = 1;
    out.fill_top = top + 1;
    out.fill_right = fill_x;
    out.fill_bottom = bottom - 1;
    if (out.has_handle) {
      out.handle_left = fill_x - handle.width;
      out.handle_top = top - (handle.height - border_height) / 2 + 1;
    }
    return out;
  }
  out.uses_fill_bitmap = true;
  out.outline_top = (h - fill.height) / 2 - 1;
  out.outline_bottom = (h + fill.height) / 2 + 1;
  out.tile_top = (h - fill.height) / 2;
  // The tiling runs from x 1 in steps of the tile width while x < fillX; only tiles that can
  // show are kept (a position set far past 100 would otherwise make millions of them).
  const std::int64_t step = fill.width;
  // The number of tiles the loop would need is ceil((fill_x - 1) / step). For fill_x 25 and step
  // 10 that is 3, giving tiling_end 31 and tiles at 1, 11 and 21.
  const std::int64_t steps = fill_x > 1 ? (fill_x - 1 + step - 1) / step : 0;
  out.tiling_end = static_cast<int>(1 + steps * step);
  // Besides stopping at fill_x, the loop stops once x passes w + 1, so tile_xs never holds more
  // than about w / step entries.
  for (std::int64_t x = 1; x < fill_x && x < static_cast<std::int64_t>(w) + 1; x += step) {
    out.tile_xs.push_back(static_cast<int>(x));
  }
  if (out.has_handle) {
    out.handle_top = (h - handle.height) / 2;
    const int end = out.tiling_end;
    // The handle's right edge goes to the tiling end when the handle fits before it inside the
    // bar. Past the bar, the handle is right-aligned to w; otherwise it sits at 0.
    if (handle.width < end && end <= w) {
      out.handle_left = end - handle.width;
    } else if (end > w) {
      out.handle_left = w - handle.width;
    } else {
      out.handle_left = 0;
    }
  }
  return out;
}

}  // namespace miravon
