/*
 * Tests the LRC lyric index. ParseLrc turns text into line texts plus time entries sorted by time,
 * LrcTagTime reads one bracketed piece as milliseconds, and CurrentEntry picks the entry for a
 * play position. DecodeLrcBytes turns file bytes in several encodings into UTF-8, and LoadLrcFile
 * is expected to give what ParseLrc gives on the file's text. The parse cases run as a
 * parameterised suite named after each case. The time, current-entry and decode tests loop over
 * tables and tag each failure with its input. The load tests write their files into a temporary
 * folder that the fixture owns.
 */
#include "core/lyrics/lrc_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {

// Makes failing comparisons of entries readable.
void PrintTo(const LrcEntry& e, std::ostream* os) {
  *os << "{" << e.time << ", " << e.line << "}";
}

namespace {

// One parse expectation. texts lists each kept lyric line in file order with a trailing space
// added. entries pairs a millisecond time with an index into texts, ordered by time. name becomes
// the test's name, so it may hold only letters, digits and underscores.
struct ParseCase {
  const char* name;
  std::string text;
  std::vector<std::string> texts;
  std::vector<LrcEntry> entries;
};

class LrcParseTest : public ::testing::TestWithParam<ParseCase> {};

// LyricTexts keeps file order while Entries is sorted by time, so both views are checked
// separately.
TEST_P(LrcParseTest, GivesTextsAndSortedEntries) {
  const ParseCase& c = GetParam();
  const LrcTimeIndex index = ParseLrc(c.text);
  EXPECT_EQ(index.LyricTexts(), c.texts);
  EXPECT_EQ(index.Entries(), c.entries);
}

// In LastLineWithoutBreak, "02.50" gives 2050 because the fraction digits are added as
// milliseconds. In NonIntegerKeepsTheTextWithoutEntries, "x" still takes text 0, so "y" points at
// text 1. EqualTimesKeepTheirOrder needs a stable sort: the two 5000 entries stay in file order,
// text 0 before text 2. In BracketAfterSpaceStartsALine, " [c]" begins a piece that is not a time,
// so the rest of the line is dropped.
INSTANTIATE_TEST_SUITE_P(
    Lines, LrcParseTest,
    ::testing::Values(
        ParseCase{
            "TwoLinesCrLf", "[00:01.00]a\r\n[00:05.00]b\r\n", {"a ", "b "}, {{1000, 0}, {5000, 1}}},
        ParseCase{"LfOnly", "[00:01.00]a\n[00:05.00]b\n", {"a ", "b "}, {{1000, 0}, {5000, 1}}},
        ParseCase{"CrOnly", "[00:01.00]a\r[00:05.00]b\r", {"a ", "b "}, {{1000, 0}, {5000, 1}}},
        ParseCase{
            "LfCrIsTwoBreaks", "[00:01.00]a\n\r[00:05.00]b", {"a ", "b "}, {{1000, 0}, {5000, 1}}},
        ParseCase{"LastLineWithoutBreak",
                  "[00:01.00]a\r\n[00:02.50]last words",
                  {"a ", "last words "},
                  {{1000, 0}, {2050, 1}}},
        ParseCase{"SeveralTimesPerLine",
                  "[00:10.00][01:10.00]chorus",
                  {"chorus "},
                  {{10000, 0}, {70000, 0}}},
        ParseCase{"RepeatedChorusSortsAmongOtherLines",
                  "[00:05.00][00:20.00]chorus\n[00:10.00]verse\n[00:25.00]end",
                  {"chorus ", "verse ", "end "},
                  {{5000, 0}, {10000, 1}, {20000, 0}, {25000, 2}}},
        ParseCase{"PhrasesOnOneLineAreSplit",
                  "[00:01.00]one [00:03.00]two",
                  {"one ", "two "},
                  {{1000, 0}, {3000, 1}}},
        ParseCase{"IndentedTagKeptThroughTheSpaceRule", "   [00:01.00]a", {"a "}, {{1000, 0}}},
        ParseCase{"MetadataAndOffsetTagsDropped",
                  "[ti:Title]\r\n[ar:Artist]\r\n[al:Album]\r\n[by:someone]\r\n[offset:500]\r\n"
                  "[00:01.00]x\r\n",
                  {"x "},
                  {{1000, 0}}},
        ParseCase{"BlankTimedLineIsOneSpace",
                  "[00:01.00]a\n[00:02.00]\n[00:03.00]b",
                  {"a ", " ", "b "},
                  {{1000, 0}, {2000, 1}, {3000, 2}}},
        ParseCase{"UntaggedAndEmptyLinesDropped",
                  "\n\nplain text\nx[00:01.00]y\n[00:02.00]z\n\n",
                  {"z "},
                  {{2000, 0}}},
        ParseCase{"ColonAsLastCharacterDropped", "[00:\n[00:01.00]a", {"a "}, {{1000, 0}}},
        ParseCase{"NoColonDropped", "[0100]a\n[00:01.00]b", {"b "}, {{1000, 0}}},
        ParseCase{"BracketInsideTextStaysText", "[00:01.00]a]b[c]", {"a]b[c] "}, {{1000, 0}}},
        ParseCase{"BracketAfterSpaceStartsALine", "[00:01.00]a]b [c]", {"a]b "}, {{1000, 0}}},
        ParseCase{"NoDigitBeforeClosingBracketMakesTheLineAllTags", "[7:]x", {" "}, {{7000, 0}}},
        ParseCase{"InvalidPieceSkipsTheRestOfTheLine",
                  "[00:01.00][xx:yy][00:03.00]t",
                  {"t "},
                  {{1000, 0}}},
        ParseCase{"NonIntegerKeepsTheTextWithoutEntries",
                  "[00:1a.00]x\n[00:02.00]y",
                  {"x ", "y "},
                  {{2000, 1}}},
        ParseCase{"EqualTimesKeepTheirOrder",
                  "[00:05.00]first\n[00:01.00]zero\n[00:05.00]second",
                  {"first ", "zero ", "second "},
                  {{1000, 1}, {5000, 0}, {5000, 2}}},
        ParseCase{"UnsortedFileIsSorted",
                  "[00:30.00]c\n[00:10.00]a\n[00:20.00]b",
                  {"c ", "a ", "b "},
                  {{10000, 1}, {20000, 2}, {30000, 0}}},
        ParseCase{"ChineseText", "[00:01.00]我的歌\r\n", {"我的歌 "}, {{1000, 0}}},
        ParseCase{"NothingUsable", "just some words\nand more", {}, {}},
        ParseCase{"Empty", "", {}, {}}),
    [](const ::testing::TestParamInfo<ParseCase>& param) { return std::string(param.param.name); });

// piece is the text between the brackets, and ms is nullopt when the piece is not a time.
struct TimeCase {
  const char* piece;
  std::optional<std::int32_t> ms;
};

// Worked values: "1:02:03.5" is 3600000 + 120000 + 3000 + 5 = 3723005. "35791:23.647" is
// 2147460000 + 23000 + 647 = 2147483647, the largest 32-bit signed value, so one more millisecond
// must give nullopt.
TEST(LrcTagTimeTest, Forms) {
  const TimeCase cases[] = {
      {"00:12.34", 12034},  // F is added as milliseconds whatever its digits
      {"00:12.340", 12340},
      {"00:12.5", 12005},
      {"00:12", 12000},
      {"1:02:03.5", 3723005},  // hours
      {"7", 7000},             // seconds alone
      {"7:", 7000},            // empty pieces are skipped
      {"1:2:3:4.5", 5},        // any other count gives F alone
      {":", 0},
      {"00:12.", std::nullopt},  // empty F is not an integer
      {"00:12.3.4", std::nullopt},
      {"00:1a", std::nullopt},
      {"a:12.00", std::nullopt},
      {".5", std::nullopt},
      {"99999:00.00", std::nullopt},  // past 32 bits
      {"35791:23.647", 2147483647},
      {"35791:23.648", std::nullopt},
  };
  for (const TimeCase& c : cases) {
    // Streaming the piece names the failing input, since a single test covers every row.
    EXPECT_EQ(LrcTagTime(c.piece), c.ms) << c.piece;
  }
}

// An LRC text with one line per time, "L<i>".
std::string LrcWithTimes(const std::vector<int>& times) {
  std::string text;
  for (std::size_t i = 0; i < times.size(); ++i) {
    // Adding 1000 and dropping the first digit zero-pads the milliseconds to three digits: 1005 ms
    // becomes "1005", then "005", giving "[0:1.005]". LrcTagTime reads that back as 1000 + 5.
    text += "[0:" + std::to_string(times[i] / 1000) + "." +
            std::to_string(1000 + times[i] % 1000).substr(1) + "]L" + std::to_string(i) + "\r\n";
  }
  return text;
}

// entry is the expected index into Entries, or -1 for none.
struct CurrentCase {
  std::vector<int> times;
  std::int64_t position;
  int entry;
};

// From the table, the current entry is the last one whose time is at or below the position. A
// position before the first time still gives entry 0, and only an empty index gives -1. For
// example, with times {1000, 5000, 5000, 9000} at 5000, the answer is 2, the later of the equal
// times.
TEST(LrcCurrentEntryTest, Rule) {
  const CurrentCase cases[] = {
      {{}, 0, -1},
      {{}, 5000, -1},
      {{5000}, 0, 0},
      {{5000}, 999999, 0},
      {{1000, 5000}, 0, 0},
      {{1000, 5000}, 4999, 0},
      {{1000, 5000}, 5000, 1},
      {{1000, 5000, 9000}, -20, 0},
      {{1000, 5000, 9000}, 5000, 1},
      {{1000, 5000, 9000}, 8999, 1},
      {{1000, 5000, 9000}, 9000, 2},
      {{1000, 5000, 9000}, 1 << 30, 2},
      {{1000, 5000, 5000, 9000}, 4999, 0},
      {{1000, 5000, 5000, 9000}, 5000, 2},  // among equal times the last is current
      {{1000, 1000, 5000}, 999, 0},
      {{1000, 1000, 5000}, 1000, 1},
      {{3000, 3000, 3000}, 2999, 0},
      {{3000, 3000, 3000}, 3000, 2},
  };
  for (const CurrentCase& c : cases) {
    const LrcTimeIndex index = ParseLrc(LrcWithTimes(c.times));
    // This guards that each listed time produced exactly one entry, so the expected index refers
    // to the table's times.
    ASSERT_EQ(index.Entries().size(), c.times.size());
    EXPECT_EQ(index.CurrentEntry(c.position), c.entry)
        << c.times.size() << " entries at " << c.position;
  }
}

// There are three entries: 10000 and 30000 for "chorus", and 20000 for "verse". At 35000 the
// current entry is the 30000 one, whose text is the chorus line. Indexes outside 0..2 give empty
// text.
TEST(LrcCurrentEntryTest, EntryTextFollowsTheEntrysLine) {
  const LrcTimeIndex index = ParseLrc("[00:10.00][00:30.00]chorus\n[00:20.00]verse\n");
  EXPECT_EQ(index.EntryText(index.CurrentEntry(35000)), "chorus ");
  EXPECT_EQ(index.EntryText(index.CurrentEntry(25000)), "verse ");
  EXPECT_EQ(index.EntryText(-1), "");
  EXPECT_EQ(index.EntryText(3), "");
}

// Every form must decode to the same UTF-8. The UTF-16 forms carry their byte order mark, and the
// bool picks little-endian to match FF FE. GB18030 has no mark.
TEST(LrcDecodeTest, Encodings) {
  const std::string text = "[00:01.00]我的歌\r\n[00:02.00]second\r\n";
  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"Utf8", text},
      {"Utf8WithMark", "\xEF\xBB\xBF" + text},
      {"Utf16LittleEndian", "\xFF\xFE" + Utf8ToUtf16(text, true)},
      {"Utf16BigEndian", "\xFE\xFF" + Utf8ToUtf16(text, false)},
      {"Gb18030", Utf8ToGb18030(text)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DecodeLrcBytes(c.bytes), text) << c.name;
  }
  // Without the decoding of the mark, the first line would not begin with "[".
  EXPECT_EQ(ParseLrc(DecodeLrcBytes("\xEF\xBB\xBF" + text)).Entries().size(), 2u);
}

// The cut at NUL also holds for UTF-16, where the NUL arrives as two zero bytes after the mark.
TEST(LrcDecodeTest, TextEndsAtTheFirstNul) {
  const std::string bytes = std::string("[00:01.00]a\r\n") + '\0' + "[00:02.00]b\r\n";
  EXPECT_EQ(DecodeLrcBytes(bytes), "[00:01.00]a\r\n");
  EXPECT_EQ(DecodeLrcBytes("\xFF\xFE" + Utf8ToUtf16(bytes, true)), "[00:01.00]a\r\n");
}

// dir_ is a fresh temporary folder for each test.
class LrcLoadTest : public ::testing::Test {
 protected:
  test::TempDir dir_;
};

// Lines of a long song, padded to at least the given size.
std::string LongLrc(std::size_t min_bytes) {
  std::string text;
  // Minutes run from 10 upward and seconds 10 + i%60%50 stay within 10..59, so every time is
  // valid. Each line mixes multi-byte Chinese with ASCII.
  for (int i = 0; text.size() < min_bytes; ++i) {
    text += "[" + std::to_string(10 + i / 60) + ":" + std::to_string(10 + i % 60 % 50) +
            ".00]这是第" + std::to_string(i) + "行歌词 line\r\n";
  }
  return text;
}

TEST_F(LrcLoadTest, ReadsAFileOfTwoLines) {
  test::WriteFile(dir_ / "a.lrc", "[00:01.00]a\r\n[00:05.00]b\r\n");
  const LrcTimeIndex index = LoadLrcFile(dir_ / "a.lrc");
  EXPECT_EQ(index.LyricTexts(), (std::vector<std::string>{"a ", "b "}));
  EXPECT_EQ(index.Entries(), (std::vector<LrcEntry>{{1000, 0}, {5000, 1}}));
}

TEST_F(LrcLoadTest, FilesOf4096BytesAndMoreAreStillRead) {
  // This builds exactly 4096 bytes: at least 4000 bytes of lines, then 'x' padding up to 4084,
  // then the 12-byte "[00:00.10]\r\n" in front. The padding forms an untagged last line, which
  // parsing drops.
  std::string text = LongLrc(4000);
  text += std::string(4096 - text.size() - 12, 'x');
  text = "[00:00.10]" + std::string("\r\n") + text;
  ASSERT_EQ(text.size(), 4096u);
  test::WriteFile(dir_ / "exact.lrc", text);
  // The loaded file must yield the same entry count as parsing its text directly.
  EXPECT_EQ(LoadLrcFile(dir_ / "exact.lrc").Entries().size(), ParseLrc(text).Entries().size());
  EXPECT_GT(ParseLrc(text).Entries().size(), 50u);

  // At 200000 bytes this is far past 4096, and every entry must match the parsed text.
  const std::string long_text = LongLrc(200000);
  test::WriteFile(dir_ / "long.lrc", long_text);
  const LrcTimeIndex index = LoadLrcFile(dir_ / "long.lrc");
  EXPECT_GT(index.Entries().size(), 4000u);
  EXPECT_EQ(index.Entries(), ParseLrc(long_text).Entries());
}

TEST_F(LrcLoadTest, Utf16FileIsConvertedAndParsed) {
  std::string text;
  for (int i = 0; i < 90; ++i)
    text += "[00:" + std::to_string(10 + i) + ".00]歌词第" + std::to_string(i) + "行\r\n";
  const std::string bytes = "\xFF\xFE" + Utf8ToUtf16(text, true);
  // These bounds place the UTF-16 file below 4096 bytes.
  ASSERT_GE(bytes.size(), 3000u);
  ASSERT_LT(bytes.size(), 4096u);
  test::WriteFile(dir_ / "u16.lrc", bytes);
  const LrcTimeIndex index = LoadLrcFile(dir_ / "u16.lrc");
  ASSERT_EQ(index.Entries().size(), 90u);
  EXPECT_EQ(index.LyricTexts()[7], "歌词第7行 ");
  EXPECT_EQ(index.Entries()[7], (LrcEntry{17000, 7}));

  // The same text past 4096 bytes, as a long song's lyric saved in UTF-16 easily is.
  const std::string long_bytes = "\xFF\xFE" + Utf8ToUtf16(LongLrc(6000), true);
  ASSERT_GE(long_bytes.size(), 4096u);
  test::WriteFile(dir_ / "u16long.lrc", long_bytes);
  EXPECT_EQ(LoadLrcFile(dir_ / "u16long.lrc").Entries(), ParseLrc(LongLrc(6000)).Entries());
}

TEST_F(LrcLoadTest, UpperBoundOfOneMebibyte) {
  std::string text = "[00:01.00]a\r\n";
  // Newlines pad the file to exactly kMaxLrcFileBytes, which still loads its one entry. One more
  // byte gives an empty index with no texts.
  text += std::string(kMaxLrcFileBytes - text.size(), '\n');
  test::WriteFile(dir_ / "limit.lrc", text);
  EXPECT_EQ(LoadLrcFile(dir_ / "limit.lrc").Entries().size(), 1u);
  test::WriteFile(dir_ / "over.lrc", text + "\n");
  EXPECT_TRUE(LoadLrcFile(dir_ / "over.lrc").empty());
  EXPECT_TRUE(LoadLrcFile(dir_ / "over.lrc").LyricTexts().empty());
}

TEST_F(LrcLoadTest, MissingOrUnreadableGivesNoLyrics) {
  // A missing path and a folder both give an empty index rather than an error.
  EXPECT_TRUE(LoadLrcFile(dir_ / "none.lrc").empty());
  EXPECT_TRUE(LoadLrcFile(dir_.path()).empty());  // a folder
}

}  // namespace
}  // namespace miravon
