#include "core/lyrics/lyric_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace miravon {
namespace {

using Rows = std::vector<std::string_view>;

TEST(LyricWrapTest, RowsByDisplayColumns) {
  const std::string a41(41, 'a');
  // 19 narrow characters, then a wide one that would straddle the row end: the first row keeps
  // 19 columns and the wide character starts the second.
  const std::string wide_at_20 = std::string(19, 'a') + "我" + std::string(20, 'b');
  struct Case {
    const char* name;
    std::string text;
    int columns;
    Rows rows;
  } cases[] = {
      {"Short", "abc ", 20, {"abc "}},
      {"ExactFit", std::string(20, 'a'), 20, {std::string_view(a41).substr(0, 20)}},
      {"FortyOneColumns",
       a41,
       20,
       {std::string_view(a41).substr(0, 20), std::string_view(a41).substr(20, 20),
        std::string_view(a41).substr(40)}},
      {"WideCharacterNeverSplit",
       wide_at_20,
       20,
       {std::string_view(wide_at_20).substr(0, 19), std::string_view(wide_at_20).substr(19, 3 + 18),
        std::string_view(wide_at_20).substr(40)}},
      {"AllWideEvenWidth", "我们的歌", 4, {"我们", "的歌"}},
      {"AllWideOddWidth", "我们的歌", 5, {"我们", "的歌"}},
      {"WideWiderThanTheRow", "我们", 1, {"我", "们"}},
      {"WidthBelowOneIsOne", "ab", 0, {"a", "b"}},
      {"MixedWithTrailingSpace", "hello 世界 ", 7, {"hello ", "世界 "}},
      {"Empty", "", 20, {}},
      {"WordsStayWhole", "I will always love you", 10, {"I will ", "always ", "love you"}},
      {"BlankThatDoesNotFitHangs", "hello world", 5, {"hello ", "world"}},
      {"SeveralBlanksHang", "ab   cd", 3, {"ab   ", "cd"}},
      {"WordLongerThanARowBreaksByColumns",
       "a supercalifragilistic day",
       8,
       {"a ", "supercal", "ifragili", "stic day"}},
      {"LeadingBlanksAreNoBreak", "  abcdef", 4, {"  ab", "cdef"}},
      {"WideAfterAWordBreaksBeforeIt", "abc 我们x", 7, {"abc 我", "们x"}},
      {"EnglishAfterChinese", "我爱你 forever", 10, {"我爱你 ", "forever"}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(WrapLyricText(c.text, c.columns), c.rows) << c.name;
    EXPECT_EQ(WrappedRowCount(c.text, c.columns), static_cast<int>(c.rows.size())) << c.name;
  }
}

TEST(LyricWrapTest, NoCharacterIsLost) {
  // Every wide character pushed to the next row leaves one column unused; the rows still hold
  // the whole text, whatever the count of columns alone would suggest.
  const std::string text =
      "a" + std::string("我们的歌我们的歌我们的歌我们的歌我们的歌我们的歌") + "b";
  for (int columns = 1; columns < 20; ++columns) {
    std::string joined;
    for (const std::string_view row : WrapLyricText(text, columns)) {
      EXPECT_FALSE(row.empty());
      joined += row;
    }
    EXPECT_EQ(joined, text) << columns;
  }
}

TEST(LyricLayoutTest, VisibleRowsAndFirstEntry) {
  EXPECT_EQ(VisibleRowCount(154, 22), 7);
  EXPECT_EQ(VisibleRowCount(175, 22), 7);
  EXPECT_EQ(VisibleRowCount(10, 22), 1);  // lower than one row still shows one entry
  EXPECT_EQ(VisibleRowCount(0, 22), 1);

  struct Case {
    int current, visible, first;
  } cases[] = {{10, 7, 7}, {2, 7, 0}, {3, 7, 0}, {4, 7, 1}, {0, 7, 0},
               {5, 1, 5},  {5, 2, 4}, {1, 2, 0}, {-1, 7, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(FirstVisibleEntry(c.current, c.visible), c.first)
        << "current " << c.current << ", " << c.visible << " rows";
  }
}

// An index of count lines "L<i>" one second apart; the lines listed in long_lines get a text of
// long_columns columns.
LrcTimeIndex Lines(int count, std::vector<int> long_lines = {}, int long_columns = 30) {
  std::string text;
  for (int i = 0; i < count; ++i) {
    text += "[00:" + std::to_string(i) + ".00]";
    bool is_long = false;
    for (int l : long_lines)
      is_long = is_long || l == i;
    text += is_long ? std::string(static_cast<std::size_t>(long_columns), 'x')
                    : "L" + std::to_string(i);
    text += "\n";
  }
  return ParseLrc(text);
}

using Slots = std::vector<LyricSlot>;

TEST(LyricLayoutTest, CurrentEntrySitsInTheMiddleRow) {
  const LrcTimeIndex index = Lines(20);
  EXPECT_EQ(
      LayOutLyrics(index, 10, 7, 20, true),
      (Slots{{7, 0, 1}, {8, 1, 1}, {9, 2, 1}, {10, 3, 1}, {11, 4, 1}, {12, 5, 1}, {13, 6, 1}}));
  EXPECT_EQ(LayOutLyrics(index, 2, 7, 20, true),
            (Slots{{0, 0, 1}, {1, 1, 1}, {2, 2, 1}, {3, 3, 1}, {4, 4, 1}, {5, 5, 1}, {6, 6, 1}}));
  // Near the end fewer entries remain.
  EXPECT_EQ(LayOutLyrics(index, 19, 7, 20, true),
            (Slots{{16, 0, 1}, {17, 1, 1}, {18, 2, 1}, {19, 3, 1}}));
  EXPECT_EQ(LayOutLyrics(index, 4, 1, 20, true), (Slots{{4, 0, 1}}));
  EXPECT_TRUE(LayOutLyrics(index, -1, 7, 20, true).empty());
  EXPECT_TRUE(LayOutLyrics(LrcTimeIndex{}, 0, 7, 20, true).empty());
}

TEST(LyricLayoutTest, WrappedEntriesPushLaterOnesDown) {
  // Entries 8 and 10 take three rows each (41 columns and a space at 20 per row).
  const LrcTimeIndex index = Lines(20, {8, 10}, 41);
  EXPECT_EQ(
      LayOutLyrics(index, 10, 7, 20, true),
      (Slots{{7, 0, 1}, {8, 1, 3}, {9, 4, 1}, {10, 5, 3}, {11, 8, 1}, {12, 9, 1}, {13, 10, 1}}));
  // Unwrapped, the current entry takes one row.
  EXPECT_EQ(
      LayOutLyrics(index, 10, 7, 20, false),
      (Slots{{7, 0, 1}, {8, 1, 3}, {9, 4, 1}, {10, 5, 1}, {11, 6, 1}, {12, 7, 1}, {13, 8, 1}}));
}

}  // namespace
}  // namespace miravon
