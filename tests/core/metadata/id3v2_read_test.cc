// Reading the six texts of an ID3v2 tag: the walk, the encodings, the versions' size rules.
#include "core/metadata/id3v2.h"

#include <gtest/gtest.h>

#include <string>

#include "core/metadata/mp3_fixtures.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::Id3Frame;
using test::Id3Tag;
using test::TextContent;
using test::Utf16Bom;

// "中文" and an emoji outside the basic plane (a surrogate pair in UTF-16).
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";
const std::string kEmoji = "\xF0\x9F\x8E\xB5";

// Two audio frames follow the tag in memory; ok, when given, receives the result of Read, and the
// tag object is returned either way.
TID3v2 ReadTag(const std::string& tag_bytes, bool* ok = nullptr) {
  TID3v2 tag;
  const std::string file = tag_bytes + test::CbrAudio(2);
  const bool result = tag.Read(MemorySource(file));
  if (ok)
    *ok = result;
  return tag;
}

// Wraps content as the only TIT2 frame, with 20 bytes of padding, expects the read to succeed and
// returns the decoded title.
std::string TitleOf(const std::string& content, int major = 3) {
  bool ok = false;
  const TID3v2 tag = ReadTag(Id3Tag(major, {Id3Frame(major, "TIT2", content)}, 20), &ok);
  EXPECT_TRUE(ok);
  return tag.title();
}

TEST(Id3v2Read, NoTagGivesFalseAndInitialTexts) {
  TID3v2 tag;
  const std::string file = test::CbrAudio(3);
  EXPECT_FALSE(tag.Read(MemorySource(file)));
  EXPECT_EQ(tag.title(), "");
  // After a failed read every text is empty except track, which reads "0".
  EXPECT_EQ(tag.track(), "0");
  EXPECT_FALSE(TID3v2::HasTag(MemorySource(file)));
  EXPECT_FALSE(TID3v2::HasTag(MemorySource(std::string("ID3\x03\0", 5))));  // under 10 bytes
}

TEST(Id3v2Read, AllSixFramesAndOthersSkipped) {
  const std::string tag = Id3Tag(
      3,
      {Id3Frame(3, "TIT2", TextContent(0, "Title")), Id3Frame(3, "APIC", std::string(300, '\xFF')),
       Id3Frame(3, "TPE1", TextContent(0, "Artist")), Id3Frame(3, "TALB", TextContent(0, "Album")),
       Id3Frame(3, "TYER", TextContent(0, "1999")), Id3Frame(3, "TRCK", TextContent(0, "7/12")),
       Id3Frame(3, "TCON", TextContent(0, "(13)")), Id3Frame(3, "COMM", TextContent(0, "engxx"))},
      64);
  bool ok = false;
  const TID3v2 r = ReadTag(tag, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.title(), "Title");
  EXPECT_EQ(r.artist(), "Artist");
  EXPECT_EQ(r.album(), "Album");
  EXPECT_EQ(r.year(), "1999");
  EXPECT_EQ(r.track(), "7/12");
  EXPECT_EQ(r.genre(), "(13)");  // the lookup is the song information's business
}

TEST(Id3v2Read, TextEncodings) {
  struct Case {
    const char* what;
    std::string content;
    std::string title;
  };
  // Encoding 0 accepts UTF-8, GBK and four-byte GB18030, and falls back to Latin-1 only when the
  // bytes are not well-formed GB18030, as in "Caf\xE9", whose last byte opens a two-byte sequence
  // that never ends.
  const Case cases[] = {
      {"latin, blanks and NULs", TextContent(0, std::string(" Song \0\0", 8)), "Song"},
      {"utf-8 in encoding 0", TextContent(0, kChinese), kChinese},
      {"gbk in encoding 0", TextContent(0, "\xD6\xD0\xCE\xC4"), kChinese},
      {"gb18030 four-byte", TextContent(0, Utf8ToGb18030(kEmoji)), kEmoji},
      {"latin-1 that is no gb18030", TextContent(0, "Caf\xE9"), "Caf\xC3\xA9"},
      {"latin-1 that is no gb18030 either", TextContent(0, "\xC9t\xE9 \xE0 Paris"),
       "\xC3\x89t\xC3\xA9 \xC3\xA0 Paris"},
      // Bytes that are well-formed GB18030 are read as such, even when meant as Latin-1.
      {"ambiguous bytes read as gb18030", TextContent(0, "Na\xEFve"), Gb18030ToUtf8("Na\xEFve")},
      {"utf-16 le with terminator", TextContent(1, Utf16Bom(kChinese) + std::string(2, '\0')),
       kChinese},
      {"utf-16 be", TextContent(1, Utf16Bom(kChinese, false)), kChinese},
      {"utf-16 surrogate pair", TextContent(1, Utf16Bom("A" + kEmoji + "B")), "A" + kEmoji + "B"},
      {"utf-16 trailing odd byte", TextContent(1, Utf16Bom("AB") + "x"), "AB"},
      {"utf-16 without bom", TextContent(1, Utf8ToUtf16("AB", true)), ""},
      {"utf-16 too short", TextContent(1, "\xFF\xFE"), ""},
      {"utf-16 trimmed", TextContent(1, Utf16Bom("  Hi \t")), "Hi"},
      {"utf-8", TextContent(3, kChinese + std::string(1, '\0')), kChinese},
      {"utf-8 with bom", TextContent(3, "\xEF\xBB\xBFHi"), "Hi"},
      {"utf-8 invalid byte", TextContent(3, "A\xFF"), "A\xEF\xBF\xBD"},
      {"utf-8 empty", TextContent(3, ""), ""},
      {"empty frame", std::string(), ""},
      {"text after a nul is cut", TextContent(0, std::string("One\0Two", 7)), "One"},
      {"leading nul after trimming", TextContent(0, std::string(" \0Two", 5)), "Two"},
  };
  // Encoding 1 needs a byte-order mark: with none, or with nothing after it, the title is empty,
  // and an odd last byte is dropped. Encoding 3 loses a leading mark and turns an invalid byte
  // into U+FFFD. Blanks and NULs are trimmed from both ends before the text is cut at its first
  // NUL, which is why " \0Two" gives "Two".
  for (const Case& c : cases)
    EXPECT_EQ(TitleOf(c.content), c.title) << c.what;
}

TEST(Id3v2Read, UnknownEncodingsKeepThePreviousValue) {
  // Encoding 2 exists only from version 2.4 on; in a 2.3 tag it is ignored, like 4 and up.
  const std::string v23 = Id3Tag(3, {Id3Frame(3, "TCON", TextContent(2, Utf8ToUtf16("Pop", false))),
                                     Id3Frame(3, "TIT2", TextContent(0, "First")),
                                     Id3Frame(3, "TIT2", TextContent(7, "Second"))});
  const TID3v2 r = ReadTag(v23);
  // The 2.3 genre in encoding 2 is dropped, and the encoding-7 title leaves "First" in place, so
  // an unknown encoding neither clears nor replaces a value.
  EXPECT_EQ(r.genre(), "");
  EXPECT_EQ(r.title(), "First");

  const std::string v24 =
      Id3Tag(4, {Id3Frame(4, "TCON", TextContent(2, Utf8ToUtf16(kChinese, false)))});
  // In 2.4, encoding 2 is UTF-16 big-endian with no mark.
  EXPECT_EQ(ReadTag(v24).genre(), kChinese);
}

TEST(Id3v2Read, LaterFramesOverwriteAndTrackGenreAreNotTrimmed) {
  const std::string tag = Id3Tag(
      3, {Id3Frame(3, "TIT2", TextContent(0, "Old")), Id3Frame(3, "TIT2", TextContent(0, "New")),
          Id3Frame(3, "TRCK", TextContent(1, Utf16Bom(" 3 "))),
          Id3Frame(3, "TCON", TextContent(3, " Jazz "))});
  // Among repeated frames the last one read wins. Title is trimmed, but track and genre come back
  // with their blanks, whatever their encoding.
  const TID3v2 r = ReadTag(tag);
  EXPECT_EQ(r.title(), "New");
  EXPECT_EQ(r.track(), " 3 ");
  EXPECT_EQ(r.genre(), " Jazz ");
}

TEST(Id3v2Read, FrameRunningPastTheEndOfTheFileFailsTheRead) {
  TID3v2 tag;
  // The appended TPE1 header, read as a 2.3 whole number, claims far more content than follows it
  // in the data.
  std::string file = Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(0, "Title"))}) +
                     std::string("TPE1\0\0\x10\0\0\0", 10);
  // Patch the tag size so the walk reaches the broken frame.
  file.replace(6, 4, test::Synchsafe(static_cast<std::uint32_t>(file.size() + 20)));
  EXPECT_FALSE(tag.Read(MemorySource(file)));
  // A failed read also clears the title read before the failure and puts track back to "0".
  EXPECT_EQ(tag.title(), "");
  EXPECT_EQ(tag.track(), "0");
}

TEST(Id3v2Read, TruncatedTagHeaderFails) {
  TID3v2 tag;
  // Seven bytes end before the ten-byte tag header is complete.
  EXPECT_FALSE(tag.Read(MemorySource(std::string("ID3\x03\0\0\0", 7))));
}

TEST(Id3v2Read, WalkStopsAtPaddingAndAtBytesThatAreNoFrame) {
  // Frames after the padding or after garbage are not frames of the tag.
  std::string after_padding = Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(0, "One"))}, 30);
  // The TPE1 frame is 15 bytes, 10 of header and 5 of content, so it overwrites exactly the last
  // 15 padding bytes and the tag size stays right; the walk stops at the padding and never reaches
  // it.
  after_padding.replace(after_padding.size() - 15, 15, Id3Frame(3, "TPE1", TextContent(0, "Zzzz")));
  bool ok = false;
  const TID3v2 r = ReadTag(after_padding, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.title(), "One");
  EXPECT_EQ(r.artist(), "");

  // Ten bytes that form no frame end the walk, yet the read still succeeds with what came before
  // them.
  const std::string garbage = Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(0, "Two")),
                                         std::string("\x01\x02\x03\x04\xFF\xFF\xFF\xFF\0\0", 10),
                                         Id3Frame(3, "TPE1", TextContent(0, "Never"))});
  const TID3v2 g = ReadTag(garbage, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(g.title(), "Two");
  EXPECT_EQ(g.artist(), "");
}

TEST(Id3v2Read, Version23FrameSizesAreWholeNumbers) {
  // A 300-byte picture before the artist: read with seven-bit groups, its size (00 00 01 2C)
  // would be 172 and the walk would lose the artist.
  const std::string tag =
      Id3Tag(3,
             {Id3Frame(3, "TIT2", TextContent(0, "T")), Id3Frame(3, "APIC", std::string(300, 'P')),
              Id3Frame(3, "TPE1", TextContent(0, "After picture"))},
             100);
  const TID3v2 r = ReadTag(tag);
  EXPECT_EQ(r.title(), "T");
  EXPECT_EQ(r.artist(), "After picture");
}

TEST(Id3v2Read, Version23TagWithSevenBitFrameSizesFromOlderWriters) {
  // A 200-byte title written with size bytes 00 00 01 49 (seven-bit groups, V = 201).
  const std::string title(200, 'a');
  // The content is 201 bytes, one encoding byte and 200 letters. Read as a whole number, the same
  // size bytes give 0x149 = 329, so finding the artist shows the reader chose the seven-bit
  // reading.
  std::string frame = "TIT2" + std::string("\0\0\x01\x49\0\0", 6) + TextContent(0, title);
  const std::string tag = Id3Tag(3, {frame, Id3Frame(3, "TPE1", TextContent(0, "Artist"))}, 200);
  const TID3v2 r = ReadTag(tag);
  EXPECT_EQ(r.title(), title);
  EXPECT_EQ(r.artist(), "Artist");
}

TEST(Id3v2Read, Version24SevenBitSizesAndWholeNumberFallback) {
  // The content is 501 bytes, and Id3Frame writes 2.4 sizes synchsafe.
  const std::string long_title(500, 'b');
  const std::string v24 = Id3Tag(4,
                                 {Id3Frame(4, "TIT2", TextContent(3, long_title)),
                                  Id3Frame(4, "TPE1", TextContent(3, kChinese))},
                                 50);
  const TID3v2 r = ReadTag(v24);
  EXPECT_EQ(r.title(), long_title);
  EXPECT_EQ(r.artist(), kChinese);

  // Some writers put whole numbers in 2.4 tags.
  const std::string wrong =
      "TIT2" + test::BigEndian32(501) + std::string(2, '\0') + TextContent(3, long_title);
  const TID3v2 w = ReadTag(Id3Tag(4, {wrong, Id3Frame(4, "TPE1", TextContent(3, "X"))}, 50));
  EXPECT_EQ(w.title(), long_title);
  EXPECT_EQ(w.artist(), "X");
}

TEST(Id3v2Read, Version22ThreeLetterFrames) {
  // Version 2.2 has three-letter ids and three-byte sizes with no flags, and the 400-byte picture
  // must be skipped by that size.
  const std::string tag = Id3Tag(
      2,
      {Id3Frame(2, "TT2", TextContent(0, "Old title")), Id3Frame(2, "PIC", std::string(400, 'p')),
       Id3Frame(2, "TP1", TextContent(1, Utf16Bom(kChinese))),
       Id3Frame(2, "TAL", TextContent(0, "Al")), Id3Frame(2, "TYE", TextContent(0, "1988")),
       Id3Frame(2, "TRK", TextContent(0, "2")), Id3Frame(2, "TCO", TextContent(0, "(8)"))},
      16);
  bool ok = false;
  const TID3v2 r = ReadTag(tag, &ok);
  EXPECT_TRUE(ok);
  EXPECT_EQ(r.title(), "Old title");
  EXPECT_EQ(r.artist(), kChinese);
  EXPECT_EQ(r.album(), "Al");
  EXPECT_EQ(r.year(), "1988");
  EXPECT_EQ(r.track(), "2");
  EXPECT_EQ(r.genre(), "(8)");
}

TEST(Id3v2Read, RecordingTimeStandsInForTheYear) {
  // TDRC alone gives the year of its date, TYER wins over TDRC even though it comes first, and a
  // TDRC that is no date is kept whole.
  const TID3v2 only = ReadTag(Id3Tag(4, {Id3Frame(4, "TDRC", TextContent(3, "2021-05-03"))}));
  EXPECT_EQ(only.year(), "2021");
  const TID3v2 both = ReadTag(Id3Tag(4, {Id3Frame(4, "TYER", TextContent(0, "1999")),
                                         Id3Frame(4, "TDRC", TextContent(0, "2021"))}));
  EXPECT_EQ(both.year(), "1999");
  const TID3v2 odd = ReadTag(Id3Tag(4, {Id3Frame(4, "TDRC", TextContent(0, "spring"))}));
  EXPECT_EQ(odd.year(), "spring");
}

TEST(Id3v2Read, ExtendedHeadersAreSkipped) {
  // Flag 0x40 in the tag header announces an extended header. The 2.3 size of 6 leaves out its own
  // four size bytes, while the 2.4 size of 6 counts them, and both headers must be skipped to
  // reach TIT2.
  const std::string v23_ext = std::string("\0\0\0\x06", 4) + std::string(6, '\0');
  std::string v23 = Id3Tag(3, {v23_ext, Id3Frame(3, "TIT2", TextContent(0, "Ext3"))}, 10, 0x40);
  EXPECT_EQ(ReadTag(v23).title(), "Ext3");
  const std::string v24_ext = test::Synchsafe(6) + std::string("\x01\0", 2);
  std::string v24 = Id3Tag(4, {v24_ext, Id3Frame(4, "TIT2", TextContent(0, "Ext4"))}, 10, 0x40);
  EXPECT_EQ(ReadTag(v24).title(), "Ext4");
}

TEST(Id3v2Read, UnsynchronisedTagsAreResynchronised) {
  // UTF-16 LE "ÿ" is FF 00; with the byte-order mark FF FE the unsynchronised bytes gain a 00
  // after each FF that is followed by 00 or a byte from E0 up.
  const std::string text = Utf16Bom("\xC3\xBF!");  // FF FE FF 00 21 00
  const std::string content = TextContent(1, text);
  std::string unsynced;
  // Each FF in this content is followed by FE or 00, so stuffing a zero after every FF matches the
  // rule for both.
  for (std::size_t i = 0; i < content.size(); ++i) {
    unsynced += content[i];
    if (static_cast<unsigned char>(content[i]) == 0xFF)
      unsynced += '\0';
  }
  // Version 2.3: the whole tag, the frame size counts the resynchronised content.
  const std::string frame23 = "TIT2" +
                              test::BigEndian32(static_cast<std::uint32_t>(content.size())) +
                              std::string(2, '\0') + unsynced;
  // Tag flag 0x80 marks the whole 2.3 tag as unsynchronised.
  EXPECT_EQ(ReadTag(Id3Tag(3, {frame23}, 10, 0x80)).title(), "\xC3\xBF!");
  // Version 2.4: per frame, the size counts the bytes as stored.
  EXPECT_EQ(ReadTag(Id3Tag(4, {Id3Frame(4, "TIT2", unsynced, 0x02)}, 10)).title(), "\xC3\xBF!");
}

TEST(Id3v2Read, FrameFlagsWithExtraBytesOrUnreadableContent) {
  // In 2.3, flag 0x20 puts one group byte before the content; in 2.4, flag 0x01 puts four
  // synchsafe length bytes there; the reader skips both. The 2.3 frame with 0x80 gives no title,
  // but the walk goes on to TPE1.
  const std::string grouped3 = Id3Frame(3, "TIT2", "\x07" + TextContent(0, "Grouped"), 0x20);
  EXPECT_EQ(ReadTag(Id3Tag(3, {grouped3})).title(), "Grouped");
  const std::string dli4 = Id3Frame(4, "TIT2", test::Synchsafe(9) + TextContent(0, "Length"), 0x01);
  EXPECT_EQ(ReadTag(Id3Tag(4, {dli4})).title(), "Length");
  const std::string compressed3 = Id3Frame(3, "TIT2", std::string(12, 'z'), 0x80);
  const TID3v2 c = ReadTag(Id3Tag(3, {compressed3, Id3Frame(3, "TPE1", TextContent(0, "A"))}));
  EXPECT_EQ(c.title(), "");
  EXPECT_EQ(c.artist(), "A");
}

TEST(Id3v2Read, TwoTagsBackToBackReadTheFirst) {
  const std::string first = Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(0, "First"))}, 5);
  const std::string second = Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(0, "Second"))}, 5);
  // The second tag after the first does not replace its title.
  EXPECT_EQ(ReadTag(first + second).title(), "First");
}

TEST(Id3v2Read, FromFilesAndMissingFiles) {
  test::TempDir dir;
  test::WriteFile(dir / "a.mp3",
                  Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(1, Utf16Bom(kChinese)))}, 4000) +
                      test::CbrAudio(2));
  TID3v2 tag;
  EXPECT_TRUE(tag.Read(dir / "a.mp3"));
  EXPECT_EQ(tag.title(), kChinese);
  EXPECT_TRUE(TID3v2::HasTag(dir / "a.mp3"));
  // Reading a missing path fails and clears the title read from a.mp3 just before.
  EXPECT_FALSE(tag.Read(dir / "missing.mp3"));
  EXPECT_EQ(tag.title(), "");
  EXPECT_FALSE(TID3v2::HasTag(dir / "missing.mp3"));
}

}  // namespace
}  // namespace miravon
