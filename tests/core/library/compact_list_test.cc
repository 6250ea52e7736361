#include "core/library/compact_list.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace miravon {
namespace {

TSongRecord Song(const std::string& file_name, const std::string& title, const std::string& artist,
                 int seconds = 0) {
  return MakeSongRecord(-1, file_name, title, "/music/" + file_name, "MP3", artist, "", "", "",
                        seconds, 0);
}

TEST(CompactListTest, RowsShowTheTitleOrTheFileNameAndTheLength) {
  const struct {
    TSongRecord song;
    const char* caption;
    const char* length;
  } cases[] = {
      {Song("a.mp3", "第一首", "歌手", 225), "第一首", "03:45"},
      {Song("b.mp3", "", "歌手", 59), "b.mp3", "00:59"},
      {Song("c.mp3", "Song", "", 0), "Song", "00:00"},
      // Hours are not shown: the minutes wrap as everywhere lengths are written.
      {Song("d.mp3", "Long", "", 3600 + 61), "Long", "01:01"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.song.FileName.str());
    const CompactRowTexts texts = CompactRow(c.song);
    EXPECT_EQ(texts.caption, c.caption);
    EXPECT_EQ(texts.length, c.length);
  }
}

TEST(CompactListTest, ThePlayedTitleCutsTheLastDotPartAndAddsTheArtist) {
  const struct {
    const char* file_name;
    const char* title;
    const char* artist;
    const char* shown;
  } cases[] = {
      {"v.mp3", "Vol. 2", "X", "Vol - X"},
      {"song.mp3", "", "", "song"},
      {"song.mp3", "", "歌手", "song - 歌手"},
      {"s.mp3", "没有点", "", "没有点"},
      {"s.mp3", "没有点", "歌手", "没有点 - 歌手"},
      // The extension is cut at its first occurrence, which may come before the last one.
      {"a.mp3.mp3", "", "", "a"},
      {"x.mp3", "a.b c.b", "", "a"},
      {"x.mp3", "Hello.", "Y", "Hello - Y"},
      {"x.mp3", ".hidden", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.title) + "|" + c.file_name);
    EXPECT_EQ(CompactPlayTitle(Song(c.file_name, c.title, c.artist)), c.shown);
  }
}

// Ticks until the slide ends (at most limit), returning the widths seen after each tick.
std::vector<int> SlideToEnd(SlideSteps& steps, int limit = 100) {
  std::vector<int> widths;
  while (steps.running() && limit-- > 0) {
    steps.Tick();
    widths.push_back(steps.width());
  }
  return widths;
}

TEST(CompactListTest, OpeningGrowsByEightUntilTheFullWidthIn39Ticks) {
  SlideSteps steps;
  EXPECT_FALSE(steps.visible());
  steps.Open();
  EXPECT_EQ(steps.width(), 2);
  EXPECT_TRUE(steps.visible());
  EXPECT_TRUE(steps.out());
  EXPECT_EQ(steps.phase(), SlideSteps::Phase::kOpening);
  const std::vector<int> widths = SlideToEnd(steps);
  ASSERT_EQ(widths.size(), 39u);
  EXPECT_EQ(widths.front(), 10);
  EXPECT_EQ(widths[37], 306);
  EXPECT_EQ(widths.back(), 314);
  EXPECT_EQ(steps.phase(), SlideSteps::Phase::kIdle);
  EXPECT_TRUE(steps.visible());
  // An idle slide does not move.
  EXPECT_FALSE(steps.Tick());
  EXPECT_EQ(steps.width(), 314);
}

TEST(CompactListTest, ClosingShrinksByEightAndHidesAtFourOrLess) {
  SlideSteps steps;
  steps.Open();
  SlideToEnd(steps);
  steps.Close();
  EXPECT_FALSE(steps.out());
  EXPECT_TRUE(steps.visible());
  const std::vector<int> widths = SlideToEnd(steps);
  // 314 − 8 × 38 = 10 is still shown; the next tick reaches 2 and hides with width 0.
  ASSERT_EQ(widths.size(), 39u);
  EXPECT_EQ(widths.front(), 306);
  EXPECT_EQ(widths[37], 10);
  EXPECT_EQ(widths.back(), 0);
  EXPECT_FALSE(steps.visible());
  EXPECT_FALSE(steps.running());
}

TEST(CompactListTest, ASlideTurnsAroundHalfway) {
  SlideSteps steps;
  steps.Open();
  for (int i = 0; i < 5; ++i)
    steps.Tick();
  EXPECT_EQ(steps.width(), 42);
  // Closing goes back from where it is: 42, 34, ..., 10, then hidden.
  steps.Close();
  EXPECT_EQ(SlideToEnd(steps), (std::vector<int>{34, 26, 18, 10, 0}));
  // Opening again starts from the start width.
  steps.Open();
  EXPECT_EQ(steps.width(), 2);
  steps.Tick();
  EXPECT_EQ(steps.width(), 10);
}

TEST(CompactListTest, ClosingAHiddenWindowDoesNothing) {
  SlideSteps steps;
  steps.Close();
  EXPECT_FALSE(steps.running());
  EXPECT_FALSE(steps.visible());
  EXPECT_FALSE(steps.Tick());
  EXPECT_EQ(steps.width(), 0);
}

}  // namespace
}  // namespace miravon
