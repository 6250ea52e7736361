/*
 * Keeps the back-picture dialog's box and turns it into the painted rectangle. The box's size
 * comes from the starting frame size times the zoom factor, or from the picture's natural size
 * while that box is checked; only dragging moves it. PictureRect fits the picture into the box,
 * and PictureRectInFrame shifts that into the frame's coordinates for saving.
 */
#include "core/faces/back_picture_view.h"

#include <algorithm>
#include <cstdint>

#include "core/skin/control_geometry.h"

namespace miravon {

int BackPictureView::ZoomTenths(int position) noexcept {
  return std::clamp(position, 0, kZoomMax) + 10;
}

std::string BackPictureView::ZoomText(int position) {
  const int tenths = ZoomTenths(position);
  // Position 5 gives 15 and "1.5倍"; position 10 gives "2.0倍".
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + "倍";
}

FaceSize BackPictureView::Zoomed(FaceSize start, int position) noexcept {
  // The starting 382 x 141 at position 5: 5730 / 10 = 573 and 2115 / 10 = 211.5, which becomes the
  // even 212.
  const std::int64_t f = ZoomTenths(position);
  return {static_cast<int>(RoundHalfEven(start.width * f, 10)),
          static_cast<int>(RoundHalfEven(start.height * f, 10))};
}

FaceRect BackPictureView::FitInBox(FaceSize natural, FaceSize box, bool keep_proportions) noexcept {
  if (natural.width <= 0 || natural.height <= 0 || box.width <= 0 || box.height <= 0)
    return {};
  if (!keep_proportions)
    return {0, 0, box.width, box.height};
  // The cross products are taken in 64 bits so large sizes cannot overflow int.
  const std::int64_t pw = natural.width, ph = natural.height;
  const std::int64_t bw = box.width, bh = box.height;
  // The side that reaches the box first sets the scale.
  if (bw * ph <= bh * pw) {
    // A 400 x 200 picture in the 382 x 141 box gives 76400 > 56400, so this branch is skipped and
    // the height fills: w = 400 x 141 / 200 = 282. Either computed side is at least 1 pixel and
    // never past the box.
    const int h = static_cast<int>(std::max<std::int64_t>(1, RoundHalfEven(ph * bw, pw)));
    return {0, 0, box.width, std::min(h, box.height)};
  }
  const int w = static_cast<int>(std::max<std::int64_t>(1, RoundHalfEven(pw * bh, ph)));
  return {0, 0, std::min(w, box.width), box.height};
}

BackPictureView::BackPictureView()
    : start_{kFrame.width, kFrame.height},
      box_{kFrame.x + 2, kFrame.y + 2, kFrame.width, kFrame.height} {}

void BackPictureView::SetNaturalSize(bool on) noexcept {
  natural_size_ = on;
  if (on) {
    box_.width = natural_.width;
    box_.height = natural_.height;
  } else {
    box_.width = start_.width;
    box_.height = start_.height;
    zoom_ = 0;
  }
}

void BackPictureView::SetStretch(bool on) noexcept {
  stretch_ = on;
  if (!on)
    SetZoom(0);
}

void BackPictureView::SetZoom(int position) noexcept {
  zoom_ = std::clamp(position, 0, kZoomMax);
  if (natural_size_)
    return;
  const FaceSize size = Zoomed(start_, zoom_);
  box_.width = size.width;
  box_.height = size.height;
}

void BackPictureView::DragBy(int dx, int dy) noexcept {
  // Far enough never to overflow, however long the drag goes on.
  constexpr int kLimit = 1 << 20;
  // The sum is taken in 64 bits, so it cannot overflow before the clamp to plus or minus 1048576.
  box_.x = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{box_.x} + dx, -kLimit, kLimit));
  box_.y = static_cast<int>(std::clamp<std::int64_t>(std::int64_t{box_.y} + dy, -kLimit, kLimit));
}

FaceRect BackPictureView::PictureRect() const noexcept {
  if (!has_picture())
    return {};
  // Uses the picture's own size rather than the box's, so a picture set after natural size was
  // checked still shows at its own size.
  if (natural_size_)
    return {box_.x, box_.y, natural_.width, natural_.height};
  const FaceRect fit = FitInBox(natural_, {box_.width, box_.height}, !stretch_);
  return {box_.x + fit.x, box_.y + fit.y, fit.width, fit.height};
}

FaceRect BackPictureView::PictureRectInFrame() const noexcept {
  FaceRect r = PictureRect();
  r.x -= kFrame.x;
  r.y -= kFrame.y;
  return r;
}

}  // namespace miravon
