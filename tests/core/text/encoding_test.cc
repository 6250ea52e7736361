/*
 * Checks the text helpers case by case: UTF-8 validation, GB18030 and UTF-16 conversion both ways,
 * decoding a text file by its byte order mark, Latin-1 round trips, cutting UTF-8 to a byte limit
 * and counting display columns. Each test feeds literal byte strings and compares the exact bytes
 * that come back.
 */
#include "core/text/encoding.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(Utf8Validity, AcceptsAndRejects) {
  struct Case {
    std::string bytes;
    bool valid;
  };
  // Each rejected case breaks a different UTF-8 rule, so a validator that skips one of the checks
  // fails that row alone; the empty string counts as valid.
  const Case cases[] = {
      {"", true},
      {"plain ascii", true},
      {"\xE4\xB8\xAD\xE6\x96\x87", true},  // 中文
      {"\xF0\x9F\x8E\xB5", true},          // 🎵
      {"\xD6\xD0\xCE\xC4", false},         // 中文 in GBK
      {"\xC0\xAF", false},                 // overlong
      {"\xED\xA0\x80", false},             // surrogate
      {"\xE4\xB8", false},                 // truncated
      {"\xF4\x90\x80\x80", false},         // past U+10FFFF
  };
  for (const auto& c : cases)
    EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << c.bytes;
}

TEST(LocalBytes, GbkIsDecodedAndUtf8Kept) {
  EXPECT_EQ(LocalBytesToUtf8("\xD6\xD0\xCE\xC4"), "中文");
  // Input that is already valid UTF-8 comes back unchanged rather than being read as GBK.
  EXPECT_EQ(LocalBytesToUtf8("中文"), "中文");
  EXPECT_EQ(Utf8ToGb18030("中文"), "\xD6\xD0\xCE\xC4");
  // A byte that is not GB18030 either is skipped, not the end of the text.
  EXPECT_EQ(Gb18030ToUtf8("a\xFF"
                          "b"),
            "ab");
}

TEST(Utf16, DecodesBothOrdersAndSurrogatePairs) {
  // The flag picks the byte order: the same two characters with each byte pair swapped decode to
  // the same text.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x2D\x4E\x87\x65", 4), true), "中文");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x4E\x2D\x65\x87", 4), false), "中文");
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3C\xD8\xB5\xDF", 4), true), "🎵");
  // A lone high surrogate becomes the replacement character's three bytes, and the unit after it
  // is still decoded.
  EXPECT_EQ(Utf16ToUtf8(std::string("\x3C\xD8"
                                    "A\0",
                                    4),
                        true),
            "\xEF\xBF\xBD"
            "A");
  EXPECT_EQ(Utf16ToUtf8(std::string("A\0B", 3), true), "A");  // odd byte ignored
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("中🎵x", true), true), "中🎵x");
  EXPECT_EQ(Utf16ToUtf8(Utf8ToUtf16("中🎵x", false), false), "中🎵x");
}

TEST(TextFile, ByteOrderMarksPickTheEncoding) {
  EXPECT_EQ(DecodeTextFile(std::string("\xFF\xFE\x2D\x4E", 4)), "中");
  EXPECT_EQ(DecodeTextFile(std::string("\xFE\xFF\x4E\x2D", 4)), "中");
  EXPECT_EQ(DecodeTextFile("\xEF\xBB\xBF中"), "中");
  EXPECT_EQ(DecodeTextFile("\xD6\xD0"), "中");
}

TEST(Latin1, RoundTripsOnlyWhenEveryCharacterFits) {
  EXPECT_EQ(Latin1ToUtf8("caf\xE9"), "café");
  std::string out;
  EXPECT_TRUE(Utf8ToLatin1("café", out));
  EXPECT_EQ(out, "caf\xE9");
  EXPECT_FALSE(Utf8ToLatin1("中", out));
}

TEST(CutUtf8, NeverSplitsACharacter) {
  struct Case {
    std::string text;
    std::size_t limit;
    std::string expected;
  };
  // Each character of "中文" is three bytes, so limits 3 to 5 keep one character and 2 keeps none.
  // In "a🎵" the four-byte character fits only at a limit of 5.
  const Case cases[] = {
      {"abc", 5, "abc"}, {"abc", 3, "abc"}, {"abc", 2, "ab"},  {"中文", 6, "中文"},
      {"中文", 5, "中"}, {"中文", 4, "中"}, {"中文", 3, "中"}, {"中文", 2, ""},
      {"a🎵", 4, "a"},    {"a🎵", 5, "a🎵"},   {"", 0, ""},
  };
  for (const auto& c : cases)
    EXPECT_EQ(CutUtf8(c.text, c.limit), c.expected) << c.text << c.limit;
}

TEST(DisplayColumns, WideCharactersCountTwo) {
  EXPECT_EQ(DisplayColumns("abc"), 3);
  EXPECT_EQ(DisplayColumns("中文"), 4);
  EXPECT_EQ(DisplayColumns("a中，b"), 6);  // fullwidth comma is wide
  EXPECT_EQ(DisplayColumns("한"), 2);
  EXPECT_EQ(DisplayColumns("é"), 1);
}

}  // namespace
}  // namespace miravon
