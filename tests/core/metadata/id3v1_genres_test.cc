// The ID3v1 block test and the genre table with its lookup.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "core/metadata/genres.h"
#include "core/metadata/id3v1.h"
#include "core/metadata/mp3_fixtures.h"
#include "support/test_support.h"

namespace miravon {
namespace {

TEST(Id3v1, BlockAtTheEnd) {
  const std::string audio = test::CbrAudio(2);
  struct Case {
    std::string bytes;
    bool exact, any_case;
  };
  // Read accepts only the exact letters TAG at the start of the last 128 bytes, while
  // EndsWithBlockAnyCase accepts any case. The 129-byte case shows the block must end the data,
  // since its last 128 bytes start one byte into the marker.
  const Case cases[] = {
      {audio + test::Id3v1Block("TAG", "Title"), true, true},
      {audio + test::Id3v1Block("tag"), false, true},
      {audio + test::Id3v1Block("TaG"), false, true},
      {audio, false, false},
      {test::Id3v1Block("TAG"), true, true},                           // exactly 128 bytes
      {test::Id3v1Block("TAG").substr(1), false, false},               // 127 bytes
      {std::string(100, 'x'), false, false},                           // a 100-byte file
      {test::Id3v1Block("TAG") + std::string(1, '\0'), false, false},  // one byte off
      {std::string(), false, false},
  };
  for (const Case& c : cases) {
    const MemorySource source(c.bytes);
    EXPECT_EQ(TID3v1::Read(source), c.exact) << c.bytes.size();
    EXPECT_EQ(TID3v1::EndsWithBlockAnyCase(source), c.any_case) << c.bytes.size();
  }
}

// The path overload fails for a file under 128 bytes, for a file that does not exist and for a
// directory.
TEST(Id3v1, FromFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "tagged.mp3", test::CbrAudio(1) + test::Id3v1Block());
  test::WriteFile(dir / "short.mp3", std::string(100, 'T'));
  EXPECT_TRUE(TID3v1::Read(dir / "tagged.mp3"));
  EXPECT_FALSE(TID3v1::Read(dir / "short.mp3"));
  EXPECT_FALSE(TID3v1::Read(dir / "missing.mp3"));
  EXPECT_FALSE(TID3v1::Read(dir.path()));
}

TEST(Id3v1, EmptyBlockIsTagAndZeros) {
  const std::string block = TID3v1::EmptyBlock();
  ASSERT_EQ(block.size(), 128u);
  EXPECT_EQ(block.substr(0, 3), "TAG");
  EXPECT_EQ(block.substr(3), std::string(125, '\0'));
}

TEST(Genres, TableHasTheStandardOrderAndSpellings) {
  const std::pair<std::size_t, const char*> entries[] = {
      {0, "Blues"},         {17, "Rock"},
      {13, "Pop"},          {67, "Psychadelic"},
      {79, "Hard Rock"},    {80, "Folk"},
      {85, "Bebob"},        {92, "Progessive Rock"},
      {99, "Acoustic"},     {123, "A capella"},
      {144, "Trash Metal"}, {146, "JPop"},
      {147, "Synthpop"},    {40, "AlternRock"},
      {62, "Pop/Funk"},     {100, "Humour"},
      {132, "BritPop"},     {136, "Christian Gangsta Rap"},
  };
  // The names are checked as spelled in the table.
  for (const auto& [index, name] : entries)
    EXPECT_EQ(kGenreNames[index], name) << index;
  // A set of all names whose size equals kGenreCount means the table holds kGenreCount distinct
  // names.
  const std::set<std::string_view> distinct(kGenreNames.begin(), kGenreNames.end());
  EXPECT_EQ(distinct.size(), kGenreCount);
}

TEST(Genres, LookupOfNumbersAndTexts) {
  // A number alone, in parentheses, or padded with blanks, tabs and new lines maps to its name,
  // leading zeros included, and "(9)(9)" reads as 99. Anything else is returned unchanged, blanks
  // and all: 148, a sign, an inner space, a twenty-digit number, or a number followed by text.
  const std::pair<const char*, const char*> cases[] = {
      {"(17)", "Rock"},    {"17", "Rock"},         {"(0)", "Blues"},
      {"147", "Synthpop"}, {"(9)(9)", "Acoustic"}, {" (13) ", "Pop"},
      {"\t13\n", "Pop"},   {"0017", "Rock"},       {"(17)Rock", "(17)Rock"},
      {"(148)", "(148)"},  {"148", "148"},         {"", ""},
      {"()", "()"},        {"  ", "  "},           {"-1", "-1"},
      {"+5", "+5"},        {"1 7", "1 7"},         {"99999999999999999999", "99999999999999999999"},
      {"Rock", "Rock"},    {" Jazz ", " Jazz "},   {"流行", "流行"},
  };
  for (const auto& [text, expected] : cases)
    EXPECT_EQ(GenreName(text), expected) << text;
}

}  // namespace
}  // namespace miravon
