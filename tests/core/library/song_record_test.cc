/*
 * Checks FixedText, a text limited to a number of bytes that cuts only at a UTF-8 character
 * boundary, and TSongRecord built on it: the byte widths of its fields, the values of a new
 * record, and how IsUrlPath spots stream paths. Cases use an 8-byte text with ASCII, three-byte
 * Han and four-byte emoji input, so each cut lands before, on or inside a character.
 */
#include "core/library/song_record.h"

#include <gtest/gtest.h>

#include <string>

#include "core/text/encoding.h"

namespace miravon {
namespace {

const std::string kHan = "\xE4\xB8\xAD";        // 中, three bytes
const std::string kEmoji = "\xF0\x9F\x8E\xB5";  // a musical note, four bytes

struct CutCase {
  const char* name;
  std::string input;
  std::string expected;  // for a field of 8 bytes
};

TEST(FixedTextTest, KeepsAtMostItsWidthWithoutSplittingACharacter) {
  // A character crossing the width is dropped whole: "abcdef" plus one Han needs 9 bytes, so only
  // the 6 ASCII bytes remain.
  const CutCase cases[] = {
      {"short text kept", "abc", "abc"},
      {"empty text", "", ""},
      {"exactly the width is kept whole", "abcdefgh", "abcdefgh"},
      {"one byte over is cut", "abcdefghi", "abcdefgh"},
      {"two Han characters and a half", kHan + kHan + kHan, kHan + kHan},
      {"Han character ending exactly at the width", "ab" + kHan + kHan, "ab" + kHan + kHan},
      {"Han character crossing the width", "abcdef" + kHan, "abcdef"},
      {"four-byte character crossing the width", "abcde" + kEmoji, "abcde"},
      {"four-byte characters filling the width", kEmoji + kEmoji + "x", kEmoji + kEmoji},
  };
  for (const auto& c : cases) {
    FixedText<8> text;
    text = c.input;
    EXPECT_EQ(text.view(), c.expected) << c.name;
    EXPECT_TRUE(IsValidUtf8(text.view())) << c.name;
    // Construction must cut the same way assignment does.
    FixedText<8> constructed(c.input);
    EXPECT_EQ(constructed.view(), c.expected) << c.name;
  }
}

TEST(FixedTextTest, ShorterAssignmentReplacesTheWholeText) {
  FixedText<8> text("abcdefgh");
  // A shorter text leaves no tail of the old one, and the size drops to 2.
  text = "xy";
  EXPECT_EQ(text.view(), "xy");
  EXPECT_EQ(text.size(), 2u);
  text.clear();
  EXPECT_TRUE(text.empty());
}

TEST(FixedTextTest, AssigningAPartOfItselfWorks) {
  FixedText<16> text("hello world");
  // The source view points into the text's own buffer, so the copy has to handle overlapping
  // bytes.
  text = text.view().substr(6);
  EXPECT_EQ(text.view(), "world");
  text = text.view();
  EXPECT_EQ(text.view(), "world");
}

TEST(SongRecordTest, FieldsHoldTheirWidthsInBytes) {
  struct Width {
    const char* field;
    std::size_t width;
    std::size_t stored;
  };
  std::string han;
  for (int i = 0; i < 400; ++i)
    han += kHan;
  // 400 Han characters are 1200 bytes, more than any field holds.
  const TSongRecord r = MakeSongRecord(-3, han, han, han, han, han, han, han, han, 215, 7);
  const Width widths[] = {
      {"FileName", 256, r.FileName.size()}, {"MusicName", 256, r.MusicName.size()},
      {"FilePath", 256, r.FilePath.size()}, {"MusicType", 21, r.MusicType.size()},
      {"Singers", 101, r.Singers.size()},   {"Disc", 101, r.Disc.size()},
      {"Pop", 101, r.Pop.size()},           {"LrcFile", 256, r.LrcFile.size()},
  };
  // For example, Singers at 101 bytes keeps 33 characters, 99 bytes, and FileName at 256 keeps
  // 255.
  for (const auto& w : widths) {
    // The largest whole number of three-byte characters that fits.
    EXPECT_EQ(w.stored, w.width / 3 * 3) << w.field;
  }
  EXPECT_TRUE(IsValidUtf8(r.MusicType.view()));
  EXPECT_EQ(r.Id, -3);
  EXPECT_EQ(r.MusicLength, 215);
  EXPECT_EQ(r.Speed, 7);
  EXPECT_EQ(r.ListItem, nullptr);

  // A 21-byte ASCII type is kept whole, so all 21 bytes of MusicType's width hold text.
  const std::string exact(21, 'M');
  EXPECT_EQ(MakeSongRecord(0, "", "", "", exact, "", "", "", "", 0, 0).MusicType.view(), exact);
}

TEST(SongRecordTest, NewRecordIsEmpty) {
  const TSongRecord r;
  EXPECT_EQ(r.Id, 0);
  EXPECT_TRUE(r.FileName.empty());
  EXPECT_TRUE(r.FilePath.empty());
  EXPECT_TRUE(r.LrcFile.empty());
  EXPECT_EQ(r.MusicLength, 0);
  EXPECT_EQ(r.ListItem, nullptr);
}

TEST(SongRecordTest, UrlPathsBeginWithHttpInAnyCase) {
  // A path counts as a stream when, after leading spaces, it begins with "http" in any case;
  // "hTtP" alone is enough, "htt" is too short, and http later in the path does not count.
  const std::pair<const char*, bool> cases[] = {
      {"http://host/a.mp3", true},
      {"HTTP://host/a.mp3", true},
      {"  Https://host", true},
      {"hTtP", true},
      {"/home/me/http.mp3", false},
      {"htt", false},
      {"", false},
      {"C:/music/a.mp3", false},
  };
  for (const auto& [path, expected] : cases)
    EXPECT_EQ(IsUrlPath(path), expected) << path;
}

}  // namespace
}  // namespace miravon
