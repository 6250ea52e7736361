// The back-picture dialog's arithmetic: zoom factors and labels, the box under the two check
// boxes and the zoom bar, dragging, and where the picture lands in the saved frame.
#include "core/faces/back_picture_view.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(BackPictureZoom, FactorLabelAndSize) {
  struct Case {
    int position;
    const char* text;
    FaceSize size;  // of the 382 x 141 starting size
  } cases[] = {
      {0, "1.0倍", {382, 141}},
      {1, "1.1倍", {420, 155}},
      {5, "1.5倍", {573, 212}},
      {7, "1.7倍", {649, 240}},
      {10, "2.0倍", {764, 282}},
      // Out of the bar's range: clamped.
      {-3, "1.0倍", {382, 141}},
      {14, "2.0倍", {764, 282}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackPictureView::ZoomText(c.position), c.text) << c.position;
    EXPECT_EQ(BackPictureView::Zoomed({382, 141}, c.position), c.size) << c.position;
  }
  // 141 x 1.5 = 211.5 and 33 x 1.5 = 49.5: halves go to the even neighbour.
  EXPECT_EQ(BackPictureView::Zoomed({33, 141}, 5), (FaceSize{50, 212}));
}

TEST(BackPictureFit, StretchOrKeepProportions) {
  struct Case {
    FaceSize natural;
    FaceSize box;
    bool keep;
    FaceRect expected;
  } cases[] = {
      {{800, 600}, {382, 141}, false, {0, 0, 382, 141}},
      // Wider box than picture: the height sets the scale.
      {{800, 600}, {382, 141}, true, {0, 0, 188, 141}},
      // Wider picture than box: the width sets it.
      {{1000, 100}, {382, 141}, true, {0, 0, 382, 38}},
      // A small picture grows to the box too.
      {{38, 14}, {382, 141}, true, {0, 0, 382, 141}},
      {{381, 120}, {382, 141}, true, {0, 0, 382, 120}},
      // A one-pixel line still shows.
      {{5000, 1}, {382, 141}, true, {0, 0, 382, 1}},
      {{0, 0}, {382, 141}, true, {}},
      {{10, 10}, {0, 141}, true, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(BackPictureView::FitInBox(c.natural, c.box, c.keep), c.expected)
        << c.natural.width << "x" << c.natural.height << " keep " << c.keep;
  }
}

TEST(BackPictureView, StartsInsideTheFrameWithTheFramesSize) {
  BackPictureView v;
  EXPECT_EQ(v.Box(), (FaceRect{45, 51, 382, 141}));
  EXPECT_EQ(v.start_size(), (FaceSize{382, 141}));
  EXPECT_TRUE(v.zoom_enabled());
  // No picture: nothing is painted and the frame is saved empty.
  EXPECT_EQ(v.PictureRect(), FaceRect{});
}

TEST(BackPictureView, NaturalSizeStretchAndZoomWorkTogether) {
  BackPictureView v;
  v.SetPicture({800, 600});
  // Proportional at the start.
  EXPECT_EQ(v.PictureRect(), (FaceRect{45, 51, 188, 141}));

  v.SetZoom(5);
  EXPECT_EQ(v.Box(), (FaceRect{45, 51, 573, 212}));
  EXPECT_EQ(v.PictureRect(), (FaceRect{45, 51, 283, 212}));
  v.SetStretch(true);
  EXPECT_EQ(v.zoom(), 5);
  EXPECT_EQ(v.PictureRect(), (FaceRect{45, 51, 573, 212}));
  // Unchecking stretch goes back to proportions and zoom 0.
  v.SetStretch(false);
  EXPECT_EQ(v.zoom(), 0);
  EXPECT_EQ(v.Box(), (FaceRect{45, 51, 382, 141}));

  v.SetNaturalSize(true);
  EXPECT_FALSE(v.zoom_enabled());
  EXPECT_EQ(v.Box(), (FaceRect{45, 51, 800, 600}));
  EXPECT_EQ(v.PictureRect(), (FaceRect{45, 51, 800, 600}));
  // The zoom bar is disabled: a change that still arrives does not resize the box.
  v.SetZoom(9);
  EXPECT_EQ(v.Box(), (FaceRect{45, 51, 800, 600}));
  v.SetNaturalSize(false);
  EXPECT_TRUE(v.zoom_enabled());
  EXPECT_EQ(v.zoom(), 0);
  EXPECT_EQ(v.Box(), (FaceRect{45, 51, 382, 141}));
}

TEST(BackPictureView, DraggingMovesWhatTheFrameSaves) {
  BackPictureView v;
  v.SetPicture({400, 300});
  v.SetStretch(true);
  EXPECT_EQ(v.PictureRectInFrame(), (FaceRect{2, 2, 382, 141}));
  v.DragBy(-30, 12);
  v.DragBy(-10, -2);
  EXPECT_EQ(v.Box(), (FaceRect{5, 61, 382, 141}));
  EXPECT_EQ(v.PictureRectInFrame(), (FaceRect{-38, 12, 382, 141}));
  // A very long drag stays within bounds rather than overflowing.
  for (int i = 0; i < 5000; ++i)
    v.DragBy(2147483647, 0);
  EXPECT_GT(v.Box().x, 0);
}

}  // namespace
}  // namespace miravon
