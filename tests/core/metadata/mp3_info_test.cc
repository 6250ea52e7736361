// Song information and the tag writer: what is read, the new size, the written layout, and
// round trips of the writer through the reader.
#include "core/metadata/mp3_info.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/metadata/id3v2.h"
#include "core/metadata/id3v2_write.h"
#include "core/metadata/metadata_error.h"
#include "core/metadata/mp3_fixtures.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::Id3Frame;
using test::Id3Tag;
using test::TextContent;

// Holds the UTF-8 bytes, so encoding checks compare raw bytes against what the reader gives back.
const std::string kChinese = "\xE4\xB8\xAD\xE6\x96\x87";  // 中文

// A song with every text frame, a numeric genre, a picture and an ID3v1 block.
std::string TaggedSong(int frames = 20) {
  // Builds a version 2.3 tag with 300 bytes of padding, then `frames` 417-byte frames, then a
  // 128-byte ID3v1 block. The artist is UTF-16 with a byte-order mark. The album is GB18030 bytes
  // under encoding 0, and the reader must still return it as the same UTF-8 as the artist. The
  // 2000-byte APIC body stays after the tag is rewritten.
  return Id3Tag(
             3,
             {Id3Frame(3, "TIT2", TextContent(0, "Title")),
              Id3Frame(3, "TPE1", TextContent(1, test::Utf16Bom(kChinese))),
              Id3Frame(3, "TALB", TextContent(0, Utf8ToGb18030(kChinese))),
              Id3Frame(3, "TYER", TextContent(0, "2001")), Id3Frame(3, "TRCK", TextContent(0, "4")),
              Id3Frame(3, "TCON", TextContent(0, "(13)")),
              Id3Frame(3, "APIC", std::string(2000, 'p'))},
             300) +
         test::CbrAudio(frames) + test::Id3v1Block("TAG", "old title");
}

TEST(Mp3InfoRead, TextsGenreNameAndDuration) {
  test::TempDir dir;
  const std::string song = TaggedSong();
  test::WriteFile(dir / "a.mp3", song);
  TMp3Info info(dir / "a.mp3");
  ASSERT_TRUE(info.ReadInfo());
  EXPECT_TRUE(info.has_id3v2());
  EXPECT_EQ(info.texts().title, "Title");
  EXPECT_EQ(info.texts().artist, kChinese);
  EXPECT_EQ(info.texts().album, kChinese);
  EXPECT_EQ(info.texts().year, "2001");
  EXPECT_EQ(info.texts().track, "4");
  EXPECT_EQ(info.texts().genre, "Pop");
  EXPECT_EQ(info.genre_as_read(), "Pop");
  EXPECT_EQ(info.texts().comment, "");
  // Everything before the audio and the trailing block is the ID3v2 tag, so this is the tag's
  // total size.
  const std::int64_t first = static_cast<std::int64_t>(song.size() - 20u * 417 - 128);
  EXPECT_EQ(info.first_frame_offset(), first);
  EXPECT_EQ(info.file_size(), song.size());
  // The expected stream length is the file size minus the first frame's offset minus 126. With the
  // default 20 frames that is 20*417 + 128 - 126 = 8342 bytes.
  const auto stream = static_cast<double>(song.size()) - static_cast<double>(first) - 126;
  // Constant-rate duration is bytes * 8 / bit rate in milliseconds. For example, 8342 / 128000 * 8
  // * 1000 = 521.375, which truncates to 521 ms.
  EXPECT_EQ(info.duration_ms(), static_cast<std::int64_t>(stream / 128000 * 8 * 1000));
}

TEST(Mp3InfoRead, GenreTextStaysAsWritten) {
  test::TempDir dir;
  test::WriteFile(dir / "a.mp3",
                  Id3Tag(3, {Id3Frame(3, "TCON", TextContent(0, "(17)Rock"))}) + test::CbrAudio(2));
  TMp3Info info(dir / "a.mp3");
  ASSERT_TRUE(info.ReadInfo());
  EXPECT_EQ(info.texts().genre, "(17)Rock");
}

TEST(Mp3InfoRead, WithoutTagTheTextsAreEmptyTrackToo) {
  test::TempDir dir;
  test::WriteFile(dir / "bare.mp3", test::CbrAudio(10));
  TMp3Info info(dir / "bare.mp3");
  ASSERT_TRUE(info.ReadInfo());
  EXPECT_FALSE(info.has_id3v2());
  EXPECT_EQ(info.texts().title, "");
  EXPECT_EQ(info.texts().track, "");
  EXPECT_GT(info.duration_ms(), 0);
}

// A file that cannot be opened still returns false from ReadInfo rather than throwing. Writing
// from it throws and creates no output file.
TEST(Mp3InfoRead, UnreadableFileLeavesEverythingEmpty) {
  test::TempDir dir;
  TMp3Info info(dir / "missing.mp3");
  EXPECT_FALSE(info.ReadInfo());
  EXPECT_NE(info.error().find("missing.mp3"), std::string::npos);
  EXPECT_EQ(info.duration_ms(), 0);
  EXPECT_EQ(info.texts().title, "");
  EXPECT_THROW(info.ComputeNewSize(), TagWriteError);
  EXPECT_THROW(info.WriteTo(dir / "out.mp3"), TagWriteError);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.mp3"));
}

// Traces the sizes. The source is 5000 + 3,000,000 + 128 = 3,005,128 bytes. The output is a
// 1024-byte tag, the same 3,000,000 audio bytes and a fresh 128-byte block, giving 3,001,152.
TEST(Mp3InfoWrite, NewSizeOfTheWorkedExample) {
  // A 5000-byte tag, 3,000,000 bytes of audio and an ID3v1 block.
  test::TempDir dir;
  std::string audio = test::CbrAudio(1);
  // Only the first four bytes form a frame header; the rest is filler, so the audio is counted
  // from that frame to the block.
  audio.resize(3000000, '\x33');
  const std::string source = test::EmptyId3Tag(4990) + audio + test::Id3v1Block();
  ASSERT_EQ(source.size(), 3005128u);
  test::WriteFile(dir / "src.mp3", source);
  TMp3Info info(dir / "src.mp3");
  ASSERT_TRUE(info.ReadInfo());
  info.ComputeNewSize();
  EXPECT_EQ(info.new_size(), 3001152);
  info.WriteTo(dir / "out.mp3");
  const std::string out = test::ReadFile(dir / "out.mp3");
  ASSERT_EQ(out.size(), 3001152u);
  // The header's size bytes 07 76 are seven-bit groups: 7*128 + 118 = 1014, which is 1024 minus
  // the 10-byte header.
  EXPECT_EQ(out.substr(0, 10), std::string("ID3\x03\0\0\0\0\x07\x76", 10));
  EXPECT_EQ(out.substr(1024, audio.size()), audio);
  // The written block is "TAG" followed by 125 zero bytes.
  EXPECT_EQ(out.substr(out.size() - 128), std::string("TAG") + std::string(125, '\0'));
}

// The source tag is 50 bytes, and the five frames are 2085 bytes. A trailing block of "TAG" or
// "tag" is replaced, and any other 128 bytes stay as audio. A new block is always added, so the
// 'q' case gives 1024 + 2085 + 128 + 128 = 3365.
TEST(Mp3InfoWrite, TrailingBlockDroppedOnlyWhenItIsOne) {
  test::TempDir dir;
  const std::string audio = test::CbrAudio(5);
  struct Case {
    const char* what;
    std::string tail;
    std::size_t kept_tail;
  };
  const Case cases[] = {
      {"no block: every byte after the first frame kept", std::string(), 0},
      {"upper-case block dropped", test::Id3v1Block("TAG"), 0},
      {"lower-case block dropped too", test::Id3v1Block("tag"), 0},
      {"other bytes kept", std::string(128, 'q'), 128},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / "src.mp3", test::EmptyId3Tag(40) + audio + c.tail);
    TMp3Info info(dir / "src.mp3");
    ASSERT_TRUE(info.ReadInfo());
    info.ComputeNewSize();
    EXPECT_EQ(info.new_size(), static_cast<std::int64_t>(1024 + audio.size() + c.kept_tail + 128))
        << c.what;
    info.WriteTo(dir / "out.mp3");
    const std::string out = test::ReadFile(dir / "out.mp3");
    EXPECT_EQ(out.substr(1024, audio.size() + c.kept_tail), audio + c.tail.substr(0, c.kept_tail))
        << c.what;
  }
}

// Frames come in a fixed order: TIT2, TPE1, TALB, TYER, TRCK, TCON, WXXX, COMM. An empty text
// still gets a frame of size 1 holding only the encoding byte. COMM's size 9 is encoding 0, "chi",
// a zero terminator and "Note". The 123 bytes of frames are followed by zero padding up to 1024.
TEST(Mp3InfoWrite, TagLayoutForPlainTexts) {
  SongTexts texts;
  texts.title = "Abc";
  texts.artist = "Artist";
  texts.year = "2000";
  texts.track = "3";
  texts.genre = "Pop";
  texts.comment = "Note";
  const std::string tag = BuildId3v2Tag(texts);
  ASSERT_EQ(tag.size(), 1024u);
  std::string expected("ID3\x03\0\0\0\0\x07\x76", 10);
  expected += std::string("TIT2\0\0\0\x04\0\0\0Abc", 14);
  expected += std::string("TPE1\0\0\0\x07\0\0\0Artist", 17);
  expected += std::string("TALB\0\0\0\x01\0\0\0", 11);
  // The literal is split because "\0" directly followed by "2000" would be read as an octal escape
  // that eats the digits.
  expected += std::string(
      "TYER\0\0\0\x05\0\0\0"
      "2000",
      15);
  // Split for the same reason: "\0" before "3" would form an octal escape.
  expected += std::string(
      "TRCK\0\0\0\x02\0\0\0"
      "3",
      12);
  expected += std::string("TCON\0\0\0\x04\0\0\0Pop", 14);
  expected += std::string("WXXX\0\0\0\x01\0\0\0", 11);
  expected += std::string("COMM\0\0\0\x09\0\0\0chi\0Note", 19);
  EXPECT_EQ(tag.substr(0, expected.size()), expected);
  EXPECT_EQ(tag.substr(expected.size()), std::string(1024 - expected.size(), '\0'));
}

// Both texts go out as encoding 1, UTF-16LE with a byte-order mark. This holds even for "Café",
// whose é also exists in Latin-1.
TEST(Mp3InfoWrite, NonAsciiTextsAreUtf16WithByteOrderMark) {
  SongTexts texts;
  texts.title = kChinese;
  texts.comment = "Caf\xC3\xA9";
  const std::string tag = BuildId3v2Tag(texts);
  // 01 FF FE 2D 4E 87 65: V = 7.
  EXPECT_EQ(tag.substr(10, 17), std::string("TIT2\0\0\0\x07\0\0\x01\xFF\xFE\x2D\x4E\x87\x65", 17));
  const std::size_t comm = tag.find("COMM");
  ASSERT_NE(comm, std::string::npos);
  // The pieces are split so that "\x01" and "\xFE" do not swallow the following hex-looking
  // letters. After "chi", the empty description is a mark plus a two-byte terminator, and the text
  // carries its own mark.
  EXPECT_EQ(tag.substr(comm + 10, 18), std::string("\x01"
                                                   "chi"
                                                   "\xFF\xFE\0\0\xFF\xFE"
                                                   "C\0a\0f\0\xE9\0",
                                                   18));
}

// Frame sizes are written as plain 32-bit numbers. A size of 201 would read 00 00 01 49 as
// seven-bit groups, so the expected 0xC9 proves it is a whole number.
TEST(Mp3InfoWrite, LongTextsGrowTheTagInWholeKibibytes) {
  SongTexts texts;
  texts.title = std::string(200, 't');
  const std::string tag200 = BuildId3v2Tag(texts);
  EXPECT_EQ(tag200.size(), 1024u);
  // V = 201 as a whole number (version 2.3 frame sizes).
  EXPECT_EQ(tag200.substr(14, 4), std::string("\0\0\0\xC9", 4));

  // A 911-byte title frame plus a 515-byte comment frame pass 1024, so the tag rounds up to 2048.
  // The header then announces 2048 - 10 = 2038 in seven-bit groups.
  texts.title = std::string(900, 't');
  texts.comment = std::string(500, 'c');
  const std::string grown = BuildId3v2Tag(texts);
  EXPECT_EQ(grown.size(), 2048u);
  EXPECT_EQ(grown.substr(6, 4), test::Synchsafe(2038));

  // Exactly filling 1024 bytes keeps the classic size; one byte more takes the next KiB.
  texts = SongTexts{};
  // Room is what is left after the COMM frame's 10-byte header and its five fixed content bytes:
  // encoding, "chi" and the terminator.
  const std::size_t room = 1024 - BuildId3v2Tag(texts).find("COMM") - 10 - 5;
  texts.comment = std::string(room, 'x');
  EXPECT_EQ(BuildId3v2Tag(texts).size(), 1024u);
  // Comment bytes end exactly at byte 1024, leaving no padding at all.
  EXPECT_EQ(BuildId3v2Tag(texts).substr(1019), "xxxxx");
  texts.comment += "y";
  EXPECT_EQ(BuildId3v2Tag(texts).size(), 2048u);
}

// Each case's texts run in field order: title, artist, album, year, track, genre, comment. The
// comment is written but not compared on reading back. The cases cover a surrogate pair outside
// the basic plane, long UTF-16 text and a tag spanning several KiB.
TEST(Mp3InfoWrite, RoundTripsThroughTheReader) {
  test::TempDir dir;
  const std::string audio = test::CbrAudio(30);
  test::WriteFile(dir / "src.mp3", TaggedSong());
  struct Case {
    const char* what;
    SongTexts texts;
  };
  const Case cases[] = {
      {"plain", {"Title", "Artist", "Album", "1999", "4", "Pop", "c"}},
      {"three letters", {"Abc", "", "", "", "", "", ""}},
      {"chinese", {kChinese + " 歌", "歌手", "专辑", "二〇〇一", "1", "流行", "备注"}},
      {"latin-1", {"Caf\xC3\xA9", "Beyonc\xC3\xA9", "\xC3\x85ngstr\xC3\xB6m", "", "", "", ""}},
      {"outside the basic plane", {"\xF0\x9F\x8E\xB5 music", "", "", "", "", "", ""}},
      {"200 bytes", {std::string(200, 'a'), std::string(150, 'b'), "", "", "", "", ""}},
      {"beyond 1014 bytes",
       {std::string(700, 'a'), std::string(400, 'b'), std::string(300, 'c'), "", "", "",
        std::string(2000, 'd')}},
      {"long chinese",
       {[] {
          std::string s;
          for (int i = 0; i < 400; ++i)
            s += kChinese;
          return s;
        }(),
        "", "", "", "", "", ""}},
  };
  for (const Case& c : cases) {
    TMp3Info info(dir / "src.mp3");
    ASSERT_TRUE(info.ReadInfo());
    // texts() gives writable access, so assigning it replaces what ReadInfo loaded before the size
    // is computed.
    info.texts() = c.texts;
    info.ComputeNewSize();
    info.WriteTo(dir / "out.mp3");
    const std::string out = test::ReadFile(dir / "out.mp3");
    EXPECT_EQ(static_cast<std::int64_t>(out.size()), info.new_size()) << c.what;
    // The tag is always whole KiB, and the 20 frames plus the block stay unchanged. So the size
    // modulo 1024 is always 8468 % 1024 = 276.
    EXPECT_EQ(out.size() % 1024, (20 * 417 + 128) % 1024) << c.what;

    TMp3Info back(dir / "out.mp3");
    ASSERT_TRUE(back.ReadInfo()) << c.what;
    EXPECT_EQ(back.texts().title, c.texts.title) << c.what;
    EXPECT_EQ(back.texts().artist, c.texts.artist) << c.what;
    EXPECT_EQ(back.texts().album, c.texts.album) << c.what;
    EXPECT_EQ(back.texts().year, c.texts.year) << c.what;
    EXPECT_EQ(back.texts().track, c.texts.track) << c.what;
    EXPECT_EQ(back.texts().genre, c.texts.genre) << c.what;
    // Duration counts from the first frame onward, so a different tag size leaves it unchanged.
    EXPECT_EQ(back.duration_ms(), info.duration_ms()) << c.what;
    // The audio follows the tag directly.
    EXPECT_EQ(back.first_frame_offset(), static_cast<std::int64_t>(out.size() - 20u * 417 - 128))
        << c.what;
  }
}

// With no source tag, the track is empty. It is still written as a TRCK frame of size 1, which a
// direct TID3v2 read returns as "".
TEST(Mp3InfoWrite, EmptyTrackWhenTheSourceHadNoTag) {
  test::TempDir dir;
  test::WriteFile(dir / "bare.mp3", test::CbrAudio(4));
  TMp3Info info(dir / "bare.mp3");
  ASSERT_TRUE(info.ReadInfo());
  info.ComputeNewSize();
  info.WriteTo(dir / "out.mp3");
  const std::string out = test::ReadFile(dir / "out.mp3");
  EXPECT_NE(out.find(std::string("TRCK\0\0\0\x01\0\0\0", 11)), std::string::npos);
  TID3v2 tag;
  ASSERT_TRUE(tag.Read(dir / "out.mp3"));
  EXPECT_EQ(tag.track(), "");
}

// ReadInfo succeeds on each of these bytes, but sizing and writing throw. The existing target is
// left byte for byte. In the last source, the only frame-like bytes sit inside the 128-byte block,
// which is not audio.
TEST(Mp3InfoWrite, SourceWithoutAudioIsRefused) {
  test::TempDir dir;
  const std::pair<const char*, std::string> sources[] = {
      {"tags alone", test::EmptyId3Tag(500) + test::Id3v1Block()},
      {"zeros", std::string(10000, '\0')},
      {"empty", std::string()},
      {"frame start only inside the block",
       std::string(10, '\0') + test::Id3v1Block("TAG", std::string("\xFF\xFB\x90\0", 4))},
  };
  for (const auto& [what, bytes] : sources) {
    test::WriteFile(dir / "src.mp3", bytes);
    test::WriteFile(dir / "target.mp3", "precious");
    TMp3Info info(dir / "src.mp3");
    ASSERT_TRUE(info.ReadInfo()) << what;
    EXPECT_THROW(info.ComputeNewSize(), TagWriteError) << what;
    EXPECT_THROW(info.WriteTo(dir / "target.mp3"), TagWriteError) << what;
    EXPECT_EQ(test::ReadFile(dir / "target.mp3"), "precious") << what;
  }
}

// The sizes come from the full 50-frame song. Cutting the source to 3000 bytes afterwards makes
// the copy come up short. Apart from the throw, the target must be kept and no temporary file may
// be left, so the folder still holds exactly two entries.
TEST(Mp3InfoWrite, FailureLeavesTheTargetAndNoLeftovers) {
  test::TempDir dir;
  test::WriteFile(dir / "src.mp3", TaggedSong(50));
  test::WriteFile(dir / "target.mp3", "precious");
  TMp3Info info(dir / "src.mp3");
  ASSERT_TRUE(info.ReadInfo());
  info.ComputeNewSize();
  // The source loses its end after the sizes were worked out.
  ASSERT_EQ(::truncate((dir / "src.mp3").c_str(), 3000), 0);
  EXPECT_THROW(info.WriteTo(dir / "target.mp3"), TagWriteError);
  EXPECT_EQ(test::ReadFile(dir / "target.mp3"), "precious");
  std::size_t entries = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    (void)entry;
    ++entries;
  }
  EXPECT_EQ(entries, 2u);

  // A folder that does not exist: nothing can be created.
  EXPECT_THROW(info.WriteTo(dir / "no/such/folder.mp3"), TagWriteError);
}

// Writing through a link that points at the source itself must read the old audio before replacing
// it. The link must stay a link, and the real file must keep mode 0640. The untouched artist shows
// the rest of the tag was carried over.
TEST(Mp3InfoWrite, OverTheSourceItselfAndKeepingPermissionsAndLinks) {
  test::TempDir dir;
  const std::string song = TaggedSong();
  test::WriteFile(dir / "song.mp3", song);
  ASSERT_EQ(::chmod((dir / "song.mp3").c_str(), 0640), 0);
  ASSERT_EQ(::symlink((dir / "song.mp3").c_str(), (dir / "link.mp3").c_str()), 0);
  TMp3Info info(dir / "song.mp3");
  ASSERT_TRUE(info.ReadInfo());
  info.texts().title = "Renamed";
  info.ComputeNewSize();
  info.WriteTo(dir / "link.mp3");
  EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.mp3"));
  struct stat st {};
  ASSERT_EQ(::stat((dir / "song.mp3").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  TMp3Info back(dir / "song.mp3");
  ASSERT_TRUE(back.ReadInfo());
  EXPECT_EQ(back.texts().title, "Renamed");
  EXPECT_EQ(back.texts().artist, kChinese);
}

}  // namespace
}  // namespace miravon
