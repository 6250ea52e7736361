/*
 * Checks blank trimming, ASCII-only case handling and a 32-bit integer parser that takes signs,
 * leading blanks and $ or 0x hex prefixes.
 */
#include "core/text/strings.h"

#include <gtest/gtest.h>

namespace miravon {
namespace {

TEST(Strings, TrimAndCase) {
  EXPECT_EQ(TrimBlanks(" \t a b \r\n"), "a b");
  EXPECT_EQ(TrimBlanks("   "), "");
  EXPECT_EQ(ToUpperAscii("abc中Z"), "ABC中Z");
  EXPECT_TRUE(EqualsIgnoreCase("System.INI", "system.ini"));
  EXPECT_FALSE(EqualsIgnoreCase("system.ini", "system.in"));
  EXPECT_TRUE(ContainsIgnoreCase("song.MP3.txt", ".mp3"));
  EXPECT_TRUE(StartsWithIgnoreCase("hTTp://x", "HTTP"));
  EXPECT_TRUE(EndsWithIgnoreCase("a.LRC", ".lrc"));
}

TEST(Strings, ParseInt32) {
  struct Case {
    const char* text;
    std::optional<std::int32_t> expected;
  };
  // Hex values are read as 32 unsigned bits and wrap, so $FFFFFFFF gives -1, while a decimal past
  // INT32_MAX fails. A trailing blank or a stray character fails the whole parse.
  const Case cases[] = {
      {"0", 0},
      {"42", 42},
      {"-7", -7},
      {"+7", 7},
      {" 12", 12},
      {"$1F", 31},
      {"$ff", 255},
      {"0x10", 16},
      {"-$10", -16},
      {"$FFFFFFFF", -1},
      {"2147483647", 2147483647},
      {"-2147483648", INT32_MIN},
      {"2147483648", std::nullopt},
      {"", std::nullopt},
      {"$", std::nullopt},
      {"12a", std::nullopt},
      {"1 ", std::nullopt},
      {"abc", std::nullopt},
      {"$1G", std::nullopt},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ParseInt32(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace miravon
