// Where the normal window, the mini bar, the compact playlist and the skinned controls of the
// reduced faces go, on screens large and small.
#include "core/faces/face_geometry.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(FacePlacement, NormalWindowIsCentredAndKeepsItsCaptionOnSmallScreens) {
  struct Case {
    FaceRect screen;
    int w, h;
    FacePoint expected;
  } cases[] = {
      {{0, 0, 1280, 800}, 383, 187, {448, 306}},
      // A screen with a panel on its top and one beside it.
      {{64, 27, 1216, 773}, 383, 187, {64 + 416, 27 + 293}},
      // Smaller than the window: the top-left corner stays on the screen.
      {{0, 0, 320, 160}, 383, 187, {0, 0}},
      {{100, 50, 200, 100}, 383, 187, {100, 50}},
      // Exactly as large.
      {{0, 0, 383, 187}, 383, 187, {0, 0}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(NormalWindowPlace(c.screen, c.w, c.h), c.expected)
        << c.screen.width << "x" << c.screen.height;
  }
}

TEST(FacePlacement, MiniBarSitsAtTheTopCentredOnePixelRight) {
  struct Case {
    FaceRect screen;
    FacePoint expected;
  } cases[] = {
      {{0, 0, 1280, 800}, {413, 1}},
      {{0, 0, 1024, 768}, {285, 1}},
      {{1280, 0, 1920, 1080}, {1280 + 733, 1}},
      {{0, 30, 1280, 770}, {413, 31}},
      // Narrower than the bar: its left end (logo, song) stays on the screen.
      {{0, 0, 400, 300}, {0, 1}},
      {{50, 0, 456, 300}, {51, 1}},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MiniWindowPlace(c.screen, 456), c.expected) << c.screen.width;
}

TEST(FacePlacement, CompactListFollowsTheNormalWindowsRightEdge) {
  EXPECT_EQ(CompactListPlace({448, 306, 383, 187}), (FacePoint{832, 306}));
  EXPECT_EQ(CompactListPlace({-100, -20, 383, 187}), (FacePoint{284, -20}));
}

TEST(FacePlacement, MiniButtonsTakeOnlyPositiveSkinValues) {
  const FacePoint current{90, 10};
  EXPECT_EQ(MiniButtonPlace(108, 6, current), (FacePoint{108, 6}));
  EXPECT_EQ(MiniButtonPlace(0, 6, current), (FacePoint{90, 6}));
  EXPECT_EQ(MiniButtonPlace(-5, 0, current), (FacePoint{90, 10}));
  EXPECT_EQ(MiniButtonPlace(1, 1, current), (FacePoint{1, 1}));
}

TEST(FacePlacement, BackPictureFillsTheWindowAboveTheBottomPanels) {
  // The window's design size with the shipped skins' values.
  EXPECT_EQ(NormalBackPictureRect(383, 187, 1, 30, 32), (FaceRect{1, 30, 381, 113}));
  EXPECT_EQ(NormalBackPictureRect(383, 187, 0, 10, 32), (FaceRect{0, 10, 383, 133}));
  // A bottom panel taller than the window leaves no picture rather than a negative one.
  EXPECT_EQ(NormalBackPictureRect(383, 60, 1, 30, 40), (FaceRect{1, 30, 381, 0}));
}

TEST(MiniSongText, CutsToTenColumnsWithoutSplittingWideCharacters) {
  struct Case {
    const char* in;
    const char* out;
  } cases[] = {
      {"", ""},
      {"Short", "Short"},
      {"0123456789", "0123456789"},
      {"0123456789AB", "0123456789"},
      {"月亮代表我的心 - 邓丽君", "月亮代表我"},
      // Nine columns, and a wide character that would make eleven.
      {"abcdefghi你好", "abcdefghi"},
      {"a你好吗朋友们", "a你好吗朋"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(CutToColumns(c.in, 10), c.out) << c.in;
}

}  // namespace
}  // namespace miravon
