// The arithmetic of the back-picture dialog: the picture box inside the white panel, what the
// "原始大小" (natural size) and "拉伸" (stretch) check boxes and the zoom bar do to it, dragging,
// and the rectangle the picture covers inside the selection frame, which is what gets saved.
// Free of windows, so the dialog only paints what this says.
#pragma once

#include <cstdint>
#include <string>

#include "core/faces/face_geometry.h"

namespace miravon {

struct FaceSize {
  int width = 0;
  int height = 0;
  bool operator==(const FaceSize&) const = default;
};

class BackPictureView {
 public:
  // The selection frame in the panel: 382 x 141 at 43, 49. Its pixels are the saved picture.
  static constexpr FaceRect kFrame{43, 49, 382, 141};
  static constexpr int kZoomMax = 10;

  // The zoom factor of a zoom bar position, in tenths: position 5 gives 15 (1.5).
  static int ZoomTenths(int position) noexcept;
  // The zoom bar's value label: the factor with one decimal and "倍" ("1.5倍").
  static std::string ZoomText(int position);
  // size x factor, rounded to the nearest pixel (a half to the even neighbour).
  static FaceSize Zoomed(FaceSize start, int position) noexcept;
  // Where a picture of natural size lands in a box of size box: stretched over the whole box,
  // or scaled to fit it keeping its proportions, from the box's top-left corner.
  static FaceRect FitInBox(FaceSize natural, FaceSize box, bool keep_proportions) noexcept;

  // The box starts 2 pixels inside the frame with the frame's size; that is the starting size.
  BackPictureView();

  // A new picture (empty size: none). The box keeps its place and size.
  void SetPicture(FaceSize natural) noexcept { natural_ = natural; }
  FaceSize picture() const noexcept { return natural_; }
  bool has_picture() const noexcept { return natural_.width > 0 && natural_.height > 0; }

  // "原始大小": checked, the box takes the picture's natural size and the zoom bar is disabled;
  // unchecked, the box returns to the starting size and the zoom bar is enabled at 0.
  void SetNaturalSize(bool on) noexcept;
  // "拉伸": checked, the picture fills its box without keeping proportions; unchecked, it keeps
  // its proportions and the zoom goes back to 0.
  void SetStretch(bool on) noexcept;
  // The zoom bar moved (0 to 10, clamped): the box takes the starting size times the factor.
  void SetZoom(int position) noexcept;
  // The mouse moved by dx, dy with the button held on the picture.
  void DragBy(int dx, int dy) noexcept;

  bool natural_size() const noexcept { return natural_size_; }
  bool stretch() const noexcept { return stretch_; }
  int zoom() const noexcept { return zoom_; }
  bool zoom_enabled() const noexcept { return !natural_size_; }
  FaceSize start_size() const noexcept { return start_; }
  // The picture box in panel coordinates.
  FaceRect Box() const noexcept { return box_; }
  // Where the picture's pixels are painted, in panel coordinates (empty without a picture).
  FaceRect PictureRect() const noexcept;
  // The same relative to the selection frame's top-left corner: where the picture goes in the
  // saved bitmap of the frame's size.
  FaceRect PictureRectInFrame() const noexcept;

 private:
  FaceSize natural_;
  FaceSize start_;
  FaceRect box_;
  bool natural_size_ = false;
  bool stretch_ = false;
  int zoom_ = 0;
};

}  // namespace miravon
