// The arithmetic of the player's two reduced faces, the normal window and the mini bar: where
// they go on the screen, where their skinned controls go, and the song text of the mini bar.
// Kept free of windows so the rules are exact and testable on their own.
#pragma once

#include <string>
#include <string_view>

namespace miravon {

struct FacePoint {
  int x = 0;
  int y = 0;
  bool operator==(const FacePoint&) const = default;
};

struct FaceRect {
  int x = 0;
  int y = 0;
  int width = 0;
  int height = 0;
  bool operator==(const FaceRect&) const = default;
};

// The normal window is centred on the screen's free area. A screen smaller than the window
// keeps the window's top-left corner (its caption and its buttons) on the screen.
FacePoint NormalWindowPlace(const FaceRect& screen, int width, int height) noexcept;

// The mini bar sits at the top of the screen, centred one pixel to the right:
// x = (screen width - W) / 2 + 1, y = 1. On a screen narrower than the bar its left end stays
// on the screen.
FacePoint MiniWindowPlace(const FaceRect& screen, int width) noexcept;

// The compact playlist beside the normal window: its left edge one pixel past the window's
// right edge, its top level with the window's.
FacePoint CompactListPlace(const FaceRect& normal_frame) noexcept;

// A mini bar button's skin place: each value applies only when it is greater than 0, otherwise
// the button keeps that coordinate.
FacePoint MiniButtonPlace(int skin_left, int skin_top, FacePoint current) noexcept;

// The back picture of the normal window: at the skin's BkImgLeft, BkImgTop, as wide as the
// window less that left margin on both sides, and as high as the window less its top, the
// bottom panel's height and 12 pixels. Never negative.
FaceRect NormalBackPictureRect(int window_width, int window_height, int skin_left, int skin_top,
                               int bottom_panel_height) noexcept;

// The mini bar shows the song cut to its first max_columns display columns (a wide character
// counts 2); a wide character that would pass the limit is left out whole.
std::string CutToColumns(std::string_view utf8, int max_columns);

}  // namespace miravon
