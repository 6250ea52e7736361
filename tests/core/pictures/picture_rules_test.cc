// The picture viewer's rules: the names the strip lists (also names that are not UTF-8), the
// strip's visible count, scrolling and counter, the fitting of a picture, and the size guard.
#include "core/pictures/picture_rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

std::vector<std::string> Names(const std::vector<std::string>& paths, const std::string& folder) {
  std::vector<std::string> names;
  for (const std::string& path : paths)
    names.push_back(path.substr(folder.size()));
  std::sort(names.begin(), names.end());
  return names;
}

TEST(PictureNamesTest, NamesContainingAPictureMark) {
  struct Case {
    const char* name;
    bool listed;
  };
  const Case cases[] = {
      {"a.jpg", true},   {"b.PNG", true},  {"d.bmp.txt", true}, {"e.JpG", true}, {"c.gif", false},
      {"f.jpeg", false}, {"g.txt", false}, {"jpg", false},      {".png", true},  {"x.bm", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(IsPictureName(c.name), c.listed);
  }
}

TEST(PictureNamesTest, FolderScanKeepsFullPathsAndRawNames) {
  test::TempDir dir;
  const std::string gb_name = Utf8ToGb18030("风景.jpg");
  ASSERT_FALSE(IsValidUtf8(gb_name));
  for (const std::string& name : {std::string("a.jpg"), std::string("b.PNG"), std::string("c.gif"),
                                  std::string("d.bmp.txt"), gb_name})
    test::WriteFile(dir / name, "x");
  std::filesystem::create_directory(dir / "sub.jpg.d");  // a folder whose name has the mark
  test::WriteFile(dir / "sub.jpg.d/inner.jpg", "x");     // not recursive

  std::vector<std::string> expected = {"a.jpg", "b.PNG", "d.bmp.txt", gb_name, "sub.jpg.d"};
  std::sort(expected.begin(), expected.end());
  // With and without the folder's trailing "/".
  for (std::string folder : {dir.path(), dir.path().substr(0, dir.path().size() - 1)}) {
    SCOPED_TRACE(folder);
    const std::vector<std::string> files = ListPictureFiles(folder);
    EXPECT_EQ(Names(files, dir.path()), expected);
    for (const std::string& path : files)
      EXPECT_EQ(path.rfind(dir.path(), 0), 0u) << path;
  }
  // The raw bytes name the file: it opens.
  EXPECT_EQ(test::ReadFile(dir / gb_name), "x");
}

TEST(PictureNamesTest, FolderScanListsNamesInTheOrderPeopleCount) {
  test::TempDir dir;
  for (const char* name : {"photo10.jpg", "photo2.jpg", "Photo1.jpg", "album.png"})
    test::WriteFile(dir / name, "x");
  const std::vector<std::string> expected{dir / "album.png", dir / "Photo1.jpg", dir / "photo2.jpg",
                                          dir / "photo10.jpg"};
  EXPECT_EQ(ListPictureFiles(dir.path()), expected);
}

TEST(PictureNamesTest, EmptyOrMissingFolderGivesNothing) {
  test::TempDir dir;
  EXPECT_TRUE(ListPictureFiles("").empty());
  EXPECT_TRUE(ListPictureFiles(dir / "missing").empty());
  EXPECT_TRUE(ListPictureFiles(dir.path()).empty());
}

TEST(PictStripTest, VisibleCount) {
  struct Case {
    int height, up, down, visible;
  };
  const Case cases[] = {
      {23 + 20 + 20 + 68 * 5, 20, 20, 5},      // exactly five
      {23 + 20 + 20 + 68 * 5 - 1, 20, 20, 4},  // one pixel short of five
      {2000, 20, 20, 10},                      // never more than ten slots
      {23 + 20 + 20 + 67, 20, 20, 0},          // not even one
      {10, 20, 20, 0},                         // negative room: none
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.height);
    EXPECT_EQ(StripVisibleCount(c.height, c.up, c.down), c.visible);
  }
}

std::vector<std::string> Files(int n) {
  std::vector<std::string> files;
  for (int i = 0; i < n; ++i)
    files.push_back("/p/" + std::to_string(i) + ".jpg");
  return files;
}

TEST(PictStripTest, ScrollingStopsAtBothEnds) {
  PictStripState strip;
  strip.SetFiles(Files(25));
  EXPECT_EQ(strip.first(), -1);
  strip.Scroll(+1, 5);  // a folder change shows the top
  EXPECT_EQ(strip.first(), 0);
  EXPECT_EQ(strip.shown(), (std::vector<int>{0, 1, 2, 3, 4}));
  for (int i = 0; i < 30; ++i)
    strip.Scroll(+1, 5);
  EXPECT_EQ(strip.first(), 20);
  EXPECT_EQ(strip.shown(), (std::vector<int>{20, 21, 22, 23, 24}));
  strip.Scroll(-1, 5);
  EXPECT_EQ(strip.first(), 19);
  for (int i = 0; i < 30; ++i)
    strip.Scroll(-1, 5);
  EXPECT_EQ(strip.first(), 0);
  // A taller strip at the bottom: first moves up so that the last slots stay filled.
  for (int i = 0; i < 30; ++i)
    strip.Scroll(+1, 5);
  strip.Scroll(0, 8);
  EXPECT_EQ(strip.first(), 17);
  EXPECT_EQ(strip.shown().size(), 8u);
}

TEST(PictStripTest, FewerFilesThanSlots) {
  PictStripState strip;
  strip.SetFiles(Files(3));
  strip.Scroll(+1, 5);
  EXPECT_EQ(strip.first(), 0);
  EXPECT_EQ(strip.shown(), (std::vector<int>{0, 1, 2}));
  strip.Scroll(+1, 5);
  EXPECT_EQ(strip.first(), 0);
  EXPECT_EQ(strip.Counter(), "0/3");
}

TEST(PictStripTest, NoRoomShowsNothingAndKeepsTheCounter) {
  PictStripState strip;
  strip.SetFiles(Files(25));
  strip.Scroll(+1, 5);
  ASSERT_TRUE(strip.Select(2));
  strip.Scroll(0, 0);
  EXPECT_TRUE(strip.shown().empty());
  EXPECT_EQ(strip.first(), 0);
  EXPECT_EQ(strip.Counter(), "3/25");
  // Room again: the strip shows from where it was.
  strip.Scroll(0, 4);
  EXPECT_EQ(strip.shown(), (std::vector<int>{0, 1, 2, 3}));
}

TEST(PictStripTest, EmptyFolderAndFolderChange) {
  PictStripState strip;
  strip.SetFiles({});
  strip.Scroll(+1, 5);
  EXPECT_TRUE(strip.shown().empty());
  EXPECT_EQ(strip.Counter(), "0/0");
  EXPECT_FALSE(strip.Select(0));

  strip.SetFiles(Files(25));
  strip.Scroll(+1, 5);
  for (int i = 0; i < 4; ++i)
    strip.Scroll(+1, 5);
  ASSERT_EQ(strip.first(), 4);
  EXPECT_TRUE(strip.Select(2));  // the third shown thumbnail
  EXPECT_EQ(strip.selected_number(), 7);
  EXPECT_EQ(strip.Counter(), "7/25");
  EXPECT_FALSE(strip.Select(5));  // past the shown slots
  EXPECT_FALSE(strip.Select(-1));
  EXPECT_EQ(strip.Counter(), "7/25");

  // Another folder forgets the selection.
  strip.SetFiles(Files(2));
  strip.Scroll(+1, 5);
  EXPECT_EQ(strip.Counter(), "0/2");
  EXPECT_EQ(strip.first(), 0);
}

TEST(PictureFitTest, FittingRules) {
  // Width 850 and tree 160 give an area 500 wide; height 459 and top line 34 give 400 high.
  const ViewerGeometry g{850, 459, 160, 34, 165};
  struct Case {
    int w, h;
    PictureBox box;
  };
  const Case cases[] = {
      // Wider than the area: scaled by A / w.
      {2000, 1000, {170, 109, 500, 250, true}},
      // Smaller: its own size, centred.
      {300, 200, {270, 134, 300, 200, false}},
      // Taller than the area: scaled by B / h.
      {400, 800, {320, 34, 200, 400, true}},
      // Exactly the area: not stretched.
      {500, 400, {170, 34, 500, 400, false}},
      // Odd leftover halves round toward zero.
      {301, 201, {269, 133, 301, 201, false}},
      // No picture: the box fills the area beside the left separator.
      {0, 0, {177, 46, 490, 400, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    const PictureBox box = FitPicture(g, c.w, c.h);
    EXPECT_EQ(box.x, c.box.x);
    EXPECT_EQ(box.y, c.box.y);
    EXPECT_EQ(box.width, c.box.width);
    EXPECT_EQ(box.height, c.box.height);
    EXPECT_EQ(box.stretched, c.box.stretched);
  }
}

TEST(PictureFitTest, TinyViewerNeverGivesNegativeSizes) {
  const ViewerGeometry g{100, 40, 160, 34, 165};
  for (const auto& [w, h] : {std::pair{2000, 1000}, std::pair{0, 0}, std::pair{1, 1}}) {
    const PictureBox box = FitPicture(g, w, h);
    EXPECT_GE(box.width, 0);
    EXPECT_GE(box.height, 0);
  }
}

TEST(PictureGuardTest, SizeGuard) {
  struct Case {
    std::int64_t w, h;
    bool allowed;
  };
  const Case cases[] = {
      {6000, 4000, true},
      {8000, 8000, true},
      {8001, 8000, false},
      {30000, 30000, false},
      {0, 100, false},
      {100, -1, false},
      {kMaxPicturePixels, 1, true},
      {kMaxPicturePixels + 1, 1, false},
      {2147483647, 2147483647, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h));
    EXPECT_EQ(PictureSizeAllowed(c.w, c.h), c.allowed);
  }
}

}  // namespace
}  // namespace miravon
