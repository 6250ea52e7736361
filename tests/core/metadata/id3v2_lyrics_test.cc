// The lyric frames of an ID3v2 tag: USLT (text) and SYLT (timed lines), in each version and text
// encoding, and the frames that are left out.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "core/metadata/id3v2.h"
#include "core/metadata/mp3_fixtures.h"
#include "core/text/encoding.h"

namespace miravon {
namespace {

using test::BigEndian32;
using test::Id3Frame;
using test::Id3Tag;
using test::TextContent;
using test::Utf16Bom;

const std::string kLine1 = "\xE5\x8D\x81\xE5\xB9\xB4";  // "十年"
const std::string kLine2 =
    "\xE5\xA6\x82\xE6\x9E\x9C\xE9\x82\xA3\xE4\xB8\xA4\xE4\xB8\xAA\xE5\xAD"
    "\x97";  // "如果那两个字"
using TimedLines = std::vector<std::pair<std::int32_t, std::string>>;

// Two MPEG frames follow the tag as audio, and Read must succeed, so every lyric case also checks
// that the whole tag was accepted.
TID3v2 ReadTag(const std::string& tag_bytes) {
  TID3v2 tag;
  const std::string file = tag_bytes + test::CbrAudio(2);
  EXPECT_TRUE(tag.Read(MemorySource(file)));
  return tag;
}

// A string of the encoding with its terminator.
std::string Terminated(unsigned char encoding, const std::string& bytes) {
  // Encodings 1 and 2 are the UTF-16 ones and end in two zero bytes; the others end in one.
  return bytes + std::string(encoding == 1 || encoding == 2 ? 2 : 1, '\0');
}

// A USLT body is the encoding byte, the language "chi", the terminated descriptor and then the
// text, which has no terminator of its own.
std::string Uslt(unsigned char encoding, const std::string& descriptor, const std::string& text) {
  return std::string(1, static_cast<char>(encoding)) + "chi" + Terminated(encoding, descriptor) +
         text;
}

std::string Sylt(unsigned char encoding, char time_format, const std::string& descriptor,
                 const std::vector<std::pair<std::string, std::uint32_t>>& lines) {
  // A SYLT body adds a time-format byte and a content-type byte of 1 after the language. Each
  // entry is then a terminated text followed by its time as four big-endian bytes.
  std::string content = std::string(1, static_cast<char>(encoding)) + "chi" + time_format + '\x01' +
                        Terminated(encoding, descriptor);
  for (const auto& [text, time] : lines)
    content += Terminated(encoding, text) + BigEndian32(time);
  return content;
}

TEST(Id3v2Lyrics, UnsynchronisedTextInEachEncoding) {
  // The expected text keeps the CRLF between the lines, so USLT line ends are not rewritten.
  const std::string text = kLine1 + "\r\n" + kLine2;
  struct Case {
    const char* name;
    int major;
    const char* id;
    std::string content;
  } cases[] = {
      {"GBK in the single-byte encoding", 3, "USLT",
       Uslt(0, "", Utf8ToGb18030(kLine1) + "\r\n" + Utf8ToGb18030(kLine2))},
      {"UTF-16 with marks, descriptor too", 3, "USLT", Uslt(1, Utf16Bom("desc"), Utf16Bom(text))},
      {"UTF-16 big-endian mark", 3, "USLT", Uslt(1, Utf16Bom("", false), Utf16Bom(text, false))},
      {"a terminator after the text", 3, "USLT",
       Uslt(1, "", Utf16Bom(text) + std::string(2, '\0') + "junk")},
      {"UTF-16BE without a mark", 4, "USLT",
       Uslt(2, Utf8ToUtf16("d", false), Utf8ToUtf16(text, false))},
      {"UTF-8 with a descriptor", 4, "USLT", Uslt(3, "lyrics", text)},
      {"version 2.2 name", 2, "ULT", Uslt(0, "", Utf8ToGb18030(text))},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TID3v2 tag =
        ReadTag(Id3Tag(c.major,
                       {Id3Frame(c.major, c.id, c.content),
                        Id3Frame(c.major, c.major == 2 ? "TT2" : "TIT2", TextContent(0, "After"))},
                       10));
    // The junk case shows that text after a UTF-16 terminator is dropped, and the GBK cases show
    // that GB18030 bytes in encoding 0 come out as UTF-8.
    EXPECT_EQ(tag.lyrics().text, text);
    EXPECT_TRUE(tag.lyrics().timed_lines.empty());
    EXPECT_EQ(tag.title(), "After") << "the walk goes on past the lyric";
  }
}

TEST(Id3v2Lyrics, SynchronisedLinesWithMillisecondTimes) {
  struct Case {
    const char* name;
    int major;
    const char* id;
    std::string content;
  } cases[] = {
      {"UTF-8, new-line marks around the lines", 3, "SYLT",
       Sylt(3, 2, "", {{kLine1, 500}, {"\n" + kLine2, 2250}, {"", 4000}})},
      {"UTF-16, only the first string marked", 4, "SYLT",
       Sylt(1, 2, Utf16Bom("d"),
            {{Utf8ToUtf16(kLine1, true), 500},
             {Utf16Bom("\n" + kLine2), 2250},
             {Utf8ToUtf16("", true), 4000}})},
      {"GBK, version 2.2", 2, "SLT",
       Sylt(0, 2, "",
            {{Utf8ToGb18030(kLine1), 500}, {Utf8ToGb18030(kLine2 + "\r\n"), 2250}, {"", 4000}})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TID3v2 tag = ReadTag(Id3Tag(c.major, {Id3Frame(c.major, c.id, c.content)}));
    // All three cases expect the same lines. A new line at the start or end of an entry is
    // removed, an empty entry keeps its time, and format-2 times are taken as milliseconds
    // unchanged; the USLT text stays empty.
    EXPECT_EQ(tag.lyrics().timed_lines, (TimedLines{{500, kLine1}, {2250, kLine2}, {4000, ""}}));
    EXPECT_EQ(tag.lyrics().text, "");
  }
}

TEST(Id3v2Lyrics, FramesThatGiveNoLyric) {
  // Times counted in MPEG frames cannot be placed without the stream: left out.
  const TID3v2 frames = ReadTag(Id3Tag(3, {Id3Frame(3, "SYLT", Sylt(3, 1, "", {{"x", 10}}))}));
  EXPECT_TRUE(frames.lyrics().empty());
  // An entry cut short by the end of the frame is dropped, the ones before it kept.
  std::string cut = Sylt(3, 2, "", {{"kept", 100}}) + "lost" + std::string(1, '\0') + "\x00\x01";
  EXPECT_EQ(ReadTag(Id3Tag(3, {Id3Frame(3, "SYLT", cut)})).lyrics().timed_lines,
            (TimedLines{{100, "kept"}}));
  // Unknown encodings, frames too short to hold their header, compressed frames.
  for (const std::string& frame :
       {Id3Frame(3, "USLT", Uslt(7, "", "text")), Id3Frame(3, "USLT", "\x03zh"),
        Id3Frame(3, "SYLT",
                 "\x03"
                 "chi\x02"),
        Id3Frame(3, "USLT", Uslt(3, "", "z"), 0x80)}) {
    // The artist frame after each bad lyric frame shows that a rejected lyric does not stop the
    // walk. The bad frames are encoding 7, a body with no room for its language, a SYLT header
    // without its content-type byte, and a frame with the 0x80 flag.
    const TID3v2 tag = ReadTag(Id3Tag(3, {frame, Id3Frame(3, "TPE1", TextContent(0, "Artist"))}));
    EXPECT_TRUE(tag.lyrics().empty());
    EXPECT_EQ(tag.artist(), "Artist");
  }
}

TEST(Id3v2Lyrics, TheFirstOfEachFrameCountsAndOversizedOnesAreSkipped) {
  // With its encoding, language and terminator bytes, this USLT body holds more than
  // kMaxLyricFrameBytes bytes and is skipped. The next USLT then counts, and later USLT and SYLT
  // frames do not replace the first ones read.
  const std::string huge(TID3v2::kMaxLyricFrameBytes, 'x');
  const TID3v2 tag = ReadTag(
      Id3Tag(4, {Id3Frame(4, "USLT", Uslt(3, "", huge)), Id3Frame(4, "USLT", Uslt(3, "", "first")),
                 Id3Frame(4, "USLT", Uslt(3, "", "second")),
                 Id3Frame(4, "SYLT", Sylt(3, 2, "", {{"one", 1}})),
                 Id3Frame(4, "SYLT", Sylt(3, 2, "", {{"two", 2}})),
                 Id3Frame(4, "TIT2", TextContent(3, "Title"))}));
  EXPECT_EQ(tag.lyrics().text, "first");
  EXPECT_EQ(tag.lyrics().timed_lines, (TimedLines{{1, "one"}}));
  EXPECT_EQ(tag.title(), "Title");

  // A later read of a file without a tag forgets the lyric.
  TID3v2 reused = tag;
  const std::string bare = test::CbrAudio(2);
  EXPECT_FALSE(reused.Read(MemorySource(bare)));
  EXPECT_TRUE(reused.lyrics().empty());
}

TEST(Id3v2Lyrics, UnsynchronisedFramesAreUndoneBeforeTheLyricIsRead) {
  // UTF-16 "ÿ" with its mark is FF FE FF 00: every FF gets a 00 after it when stored.
  std::string stored;
  // The stuffing covers the whole frame body. Flag 0x02 marks the 2.4 frame as unsynchronised, so
  // the reader removes the added zeros before decoding.
  for (const char ch : Uslt(1, "", Utf16Bom("\xC3\xBF"))) {
    stored += ch;
    if (ch == '\xFF')
      stored += '\0';
  }
  EXPECT_EQ(ReadTag(Id3Tag(4, {Id3Frame(4, "USLT", stored, 0x02)})).lyrics().text, "\xC3\xBF");
}

}  // namespace
}  // namespace miravon
