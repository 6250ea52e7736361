/*
 * Places the reduced faces and cuts the mini bar's song text; each function is a pure computation
 * on its arguments.
 */
#include "core/faces/face_geometry.h"

#include <algorithm>

#include "core/text/encoding.h"

namespace miravon {

FacePoint NormalWindowPlace(const FaceRect& screen, int width, int height) noexcept {
  // Integer halves: a 1024 x 768 screen at 0, 0 and a 400 x 300 window give 312, 234; a window
  // larger than the screen gives an offset below the edge, which the max below raises to the
  // screen's edge.
  const int x = screen.x + (screen.width - width) / 2;
  const int y = screen.y + (screen.height - height) / 2;
  return {std::max(x, screen.x), std::max(y, screen.y)};
}

FacePoint MiniWindowPlace(const FaceRect& screen, int width) noexcept {
  const int x = screen.x + (screen.width - width) / 2 + 1;
  return {std::max(x, screen.x), screen.y + 1};
}

FacePoint CompactListPlace(const FaceRect& normal_frame) noexcept {
  return {normal_frame.x + normal_frame.width + 1, normal_frame.y};
}

FacePoint MiniButtonPlace(int skin_left, int skin_top, FacePoint current) noexcept {
  return {skin_left > 0 ? skin_left : current.x, skin_top > 0 ? skin_top : current.y};
}

FaceRect NormalBackPictureRect(int window_width, int window_height, int skin_left, int skin_top,
                               int bottom_panel_height) noexcept {
  const int width = std::max(0, window_width - 2 * std::max(0, skin_left));
  const int height = std::max(0, window_height - skin_top - bottom_panel_height - 12);
  return {skin_left, skin_top, width, height};
}

std::string CutToColumns(std::string_view utf8, int max_columns) {
  std::string out;
  int columns = 0;
  std::size_t pos = 0;
  while (pos < utf8.size()) {
    const std::size_t start = pos;
    const char32_t c = NextCodePoint(utf8, pos);
    columns += CharColumns(c);
    // Stops at the first character that overflows, so "ab中文" with 5 columns keeps "ab中" (1 + 1 + 2
    // = 4, then 6 is past the limit).
    if (columns > max_columns)
      break;
    out.append(utf8.substr(start, pos - start));
  }
  return out;
}

}  // namespace miravon
