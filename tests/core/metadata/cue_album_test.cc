/*
 * Tests how a song file becomes an album of CUE tracks: a track path is the album file's path, a
 * slash and a two-digit number, and the sheet is found beside the file or inside a FLAC comment.
 * Each track gets its sheet texts and its span in 100 ns units. Wave and FlacWithComments build
 * small files in memory, and each test writes them into its own TempDir. Further tests cover
 * expanding a list of paths into tracks, reading a sheet file directly, whether a track path
 * exists, and the record and lyric a track is listed with.
 */
#include "core/metadata/cue_album.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "core/library/playlist_rules.h"
#include "core/metadata/cue_track_path.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::TempDir;
using test::WriteFile;

// Little-endian in the given number of bytes, e.g. Le(44100, 4) is 44 AC 00 00.
std::string Le(std::uint32_t value, int bytes) {
  std::string out;
  for (int i = 0; i < bytes; ++i)
    out += static_cast<char>((value >> (8 * i)) & 0xFF);
  return out;
}

// A silent 16-bit mono WAV file of the given length.
std::string Wave(int rate, int milliseconds) {
  // Two data bytes per sample: 8000 Hz for 3000 ms gives 48000.
  const std::uint32_t data = static_cast<std::uint32_t>(rate) * milliseconds / 1000 * 2;
  // A 44-byte header: RIFF size 36 plus data, a 16-byte PCM fmt chunk (format 1, one channel, the
  // rate, rate*2 bytes per second, block align 2, 16 bits), then a data chunk of zeros.
  return "RIFF" + Le(36 + data, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(1, 2) + Le(rate, 4) +
         Le(rate * 2, 4) + Le(2, 2) + Le(16, 2) + "data" + Le(data, 4) + std::string(data, '\0');
}

// A FLAC file's metadata (STREAMINFO, then a VORBIS_COMMENT with the given fields) and no audio.
std::string FlacWithComments(const std::vector<std::string>& fields) {
  // STREAMINFO is 34 bytes; 0x0A, 0xC4 and the high nibble of 0x42 make 0x0AC44, which is 44100,
  // and the total sample count stays zero.
  std::string streaminfo(34, '\0');
  streaminfo[10] = '\x0A';  // 44100 Hz: 20 bits from byte 10
  streaminfo[11] = '\xC4';
  streaminfo[12] = '\x42';
  streaminfo[13] = '\xF0';  // 1 channel, 16 bits
  // The comment block holds vendor length 4 and "test", the field count, then each field with its
  // length in front, all little-endian.
  std::string comment = Le(4, 4) + "test" + Le(static_cast<std::uint32_t>(fields.size()), 4);
  for (const std::string& field : fields)
    comment += Le(static_cast<std::uint32_t>(field.size()), 4) + field;
  // A block header: type in the low 7 bits, bit 7 for the last block, then the size as a 24-bit
  // big-endian number.
  const auto header = [](int type, bool last, std::size_t size) {
    std::string h(4, '\0');
    h[0] = static_cast<char>(type | (last ? 0x80 : 0));
    h[1] = static_cast<char>((size >> 16) & 0xFF);
    h[2] = static_cast<char>((size >> 8) & 0xFF);
    h[3] = static_cast<char>(size & 0xFF);
    return h;
  };
  // Only STREAMINFO and the comment block, the comment last; no audio frames follow.
  return "fLaC" + header(0, false, streaminfo.size()) + streaminfo +
         header(4, true, comment.size()) + comment;
}

// Track 2 has both INDEX 00 and INDEX 01, track 3 has no TITLE, and only track 2 names its own
// performer.
const char kSheet[] =
    "PERFORMER \"王菲\"\n"
    "TITLE \"唱游\"\n"
    "FILE \"album.flac\" WAVE\n"  // written for another copy of the album
    "  TRACK 01 AUDIO\n"
    "    TITLE \"差不多先生\"\n"
    "    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n"
    "    TITLE \"newborn\"\n"
    "    PERFORMER \"窦唯\"\n"
    "    INDEX 00 00:01:00\n"
    "    INDEX 01 00:01:01\n"
    "  TRACK 03 AUDIO\n"
    "    INDEX 01 00:02:00\n";

// A track path is a song file's path, a slash and exactly two digits from 01 to 99; the extension
// matches in any case, and an address never qualifies.
TEST(CueTrackPathTest, SplitsOnlyTrackNamesUnderSongFiles) {
  struct Case {
    const char* path;
    const char* file;  // nullptr: not a track path
    int number;
  };
  const Case cases[] = {
      {"/m/album.ape/03", "/m/album.ape", 3},
      {"/m/专辑.FLAC/12", "/m/专辑.FLAC", 12},
      {"/m/a.wav/99", "/m/a.wav", 99},
      {"album.wv/01", "album.wv", 1},
      {"/m/album.ape/00", nullptr, 0},  // there is no track 0
      {"/m/album.ape/3", nullptr, 0},   // always two digits
      {"/m/album.ape/003", nullptr, 0},
      {"/m/album.ape/0x", nullptr, 0},
      {"/m/folder/03", nullptr, 0},  // the parent names no song file
      {"/m/notes.txt/03", nullptr, 0},
      {"/m/album.ape", nullptr, 0},
      {"/03", nullptr, 0},
      {"http://host/a.mp3/01", nullptr, 0},  // an address is never a track
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::optional<CueTrackRef> ref = SplitCueTrackPath(c.path);
    if (c.file == nullptr) {
      EXPECT_FALSE(ref.has_value());
      continue;
    }
    ASSERT_TRUE(ref.has_value());
    EXPECT_EQ(ref->file, c.file);
    EXPECT_EQ(ref->number, c.number);
    // Every path that splits must be rebuilt unchanged, so splitting and making undo each other on
    // valid paths.
    EXPECT_EQ(MakeCueTrackPath(ref->file, ref->number), c.path);
  }
}

TEST(CueTrackPathTest, MakesNoPathForNumbersOutsideTheSheetRange) {
  EXPECT_EQ(MakeCueTrackPath("/m/a.flac", 7), "/m/a.flac/07");
  // Numbers outside 1 to 99 and an empty file give an empty path.
  EXPECT_EQ(MakeCueTrackPath("/m/a.flac", 0), "");
  EXPECT_EQ(MakeCueTrackPath("/m/a.flac", 100), "");
  EXPECT_EQ(MakeCueTrackPath("", 1), "");
}

class CueAlbumTest : public ::testing::Test {
 protected:
  TempDir dir_;
};

TEST_F(CueAlbumTest, ListsTheTracksOfAFileWithItsSheetBeside) {
  WriteFile(dir_ / "album.wav", Wave(8000, 3000));
  WriteFile(dir_ / "album.cue", kSheet);
  CueError error;
  const std::optional<CueAlbum> album = ReadCueAlbum(dir_ / "album.wav", &error);
  ASSERT_TRUE(album.has_value()) << error.message;
  EXPECT_EQ(album->sheet_path, dir_ / "album.cue");
  ASSERT_EQ(album->tracks.size(), 3u);
  const CueAlbumTrack& two = album->tracks[1];
  EXPECT_EQ(two.path, dir_ / "album.wav/02");
  EXPECT_EQ(two.file, dir_ / "album.wav");
  EXPECT_EQ(two.title, "newborn");
  EXPECT_EQ(two.performer, "窦唯");
  EXPECT_EQ(two.album, "唱游");
  // 00:01:01 is frame 76: 1.0133... s, rounded up to the next 100 ns.
  EXPECT_EQ(two.start_units, 10'133'334);
  // Track 2 stops where track 3's INDEX 01 starts, 00:02:00 or 20,000,000 units, so its length is
  // 2000 - 1013 = 987 ms; its INDEX 00 at 00:01:00 is not its start.
  EXPECT_EQ(two.stop_units, 20'000'000);
  EXPECT_EQ(two.length_ms, 2000 - 1013);
  // The last track runs to the end of the file, whose length the WAV header gives.
  EXPECT_EQ(album->tracks[2].stop_units, -1);
  // 3000 ms of file minus track 3's start at 2 s leaves 1000 ms.
  EXPECT_EQ(album->tracks[2].length_ms, 1000);
  // Track 1 has no PERFORMER of its own, so it takes the sheet-wide one.
  EXPECT_EQ(album->tracks[0].performer, "王菲");
}

TEST_F(CueAlbumTest, FindsTheSheetOfAMultiFileAlbumByTheNameItGives) {
  WriteFile(dir_ / "a.wav", Wave(8000, 2000));
  WriteFile(dir_ / "b.wav", Wave(8000, 2000));
  // The sheet's name matches neither file; each file finds it through its FILE line, and B.WAV
  // matches b.wav despite the case.
  WriteFile(dir_ / "disc.cue",
            "TITLE \"Two\"\nFILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
            " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n"
            "FILE \"B.WAV\" WAVE\n TRACK 03 AUDIO\n  INDEX 01 00:00:00\n");
  const std::optional<CueAlbum> b = ReadCueAlbum(dir_ / "b.wav");
  ASSERT_TRUE(b.has_value());
  ASSERT_EQ(b->tracks.size(), 1u);
  // Track 3 keeps its sheet number even as b.wav's only track, and runs the whole 2000 ms file.
  EXPECT_EQ(b->tracks[0].path, dir_ / "b.wav/03");
  EXPECT_EQ(b->tracks[0].length_ms, 2000);
  const std::optional<CueAlbum> a = ReadCueAlbum(dir_ / "a.wav");
  ASSERT_TRUE(a.has_value());
  ASSERT_EQ(a->tracks.size(), 2u);
  // a.wav's first track ends at track 2's start, 00:01:00, which is 10,000,000 units.
  EXPECT_EQ(a->tracks[0].stop_units, 10'000'000);
}

TEST_F(CueAlbumTest, ReadsASheetEmbeddedInAFlacTag) {
  WriteFile(dir_ / "album.flac",
            FlacWithComments({"TITLE=whole", std::string("CUESHEET=") + kSheet}));
  const std::optional<CueAlbum> album = ReadCueAlbum(dir_ / "album.flac");
  ASSERT_TRUE(album.has_value());
  // An embedded sheet has no file of its own, so sheet_path stays empty while the tracks are named
  // under the FLAC path.
  EXPECT_TRUE(album->sheet_path.empty());
  ASSERT_EQ(album->tracks.size(), 3u);
  EXPECT_EQ(album->tracks[0].path, dir_ / "album.flac/01");
  EXPECT_EQ(album->tracks[0].title, "差不多先生");
}

TEST_F(CueAlbumTest, ABrokenSheetLeavesTheFileOneSongAndSaysWhy) {
  WriteFile(dir_ / "album.wav", Wave(8000, 1000));
  // INDEX 1:2 is not in mm:ss:ff form, so the sheet is rejected and the error names it, while
  // ExpandCueAlbums keeps album.wav as one song beside plain.wav.
  WriteFile(dir_ / "album.cue", "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 1:2\n");
  WriteFile(dir_ / "plain.wav", Wave(8000, 1000));
  CueError error;
  EXPECT_FALSE(ReadCueAlbum(dir_ / "album.wav", &error).has_value());
  EXPECT_NE(error.message.find("album.cue"), std::string::npos) << error.message;
  EXPECT_EQ(ExpandCueAlbums({dir_ / "album.wav", dir_ / "plain.wav"}),
            (std::vector<std::string>{dir_ / "album.wav", dir_ / "plain.wav"}));
}

TEST_F(CueAlbumTest, ExpandsAlbumFilesIntoTheirTracksOnce) {
  WriteFile(dir_ / "album.wav", Wave(8000, 3000));
  WriteFile(dir_ / "album.cue", kSheet);
  WriteFile(dir_ / "single.wav", Wave(8000, 1000));
  // album.wav expands in place to its three tracks, the later explicit album.wav/02 is not
  // repeated, and gone.wav stays though no file is there.
  const std::vector<std::string> expanded = ExpandCueAlbums(
      {dir_ / "album.wav", dir_ / "single.wav", dir_ / "album.wav/02", dir_ / "gone.wav"});
  EXPECT_EQ(expanded, (std::vector<std::string>{dir_ / "album.wav/01", dir_ / "album.wav/02",
                                                dir_ / "album.wav/03", dir_ / "single.wav",
                                                dir_ / "gone.wav"}));
}

// A sheet file given itself brings the tracks of the files it names, found from its folder; a
// sheet that is broken or whose files are missing brings nothing and says why.
TEST_F(CueAlbumTest, ASheetFileBringsTheTracksOfTheFilesItNames) {
  WriteFile(dir_ / "album.wav", Wave(8000, 3000));  // the sheet names album.flac
  WriteFile(dir_ / "album.cue", kSheet);
  WriteFile(dir_ / "a.wav", Wave(8000, 2000));
  WriteFile(dir_ / "b.wav", Wave(8000, 2000));
  // The second FILE gives a backslash folder and upper case, yet the expected track is b.wav/03 in
  // the sheet's own folder.
  const std::string two_files =
      "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
      " TRACK 02 AUDIO\n  INDEX 01 00:01:00\nFILE \"sub\\B.WAV\" WAVE\n TRACK 03 AUDIO\n"
      "  INDEX 01 00:00:00\n";
  WriteFile(dir_ / "disc.cue", two_files);
  WriteFile(dir_ / "c.wav", Wave(8000, 2000));
  // half.cue names one present and one missing file: the present file's track comes through and
  // the error names the missing one.
  WriteFile(dir_ / "half.cue",
            "FILE \"c.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
            "FILE \"lost.wav\" WAVE\n TRACK 02 AUDIO\n  INDEX 01 00:00:00\n");
  WriteFile(dir_ / "broken.cue", "FILE \"a.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 1:2\n");
  WriteFile(dir_ / "nothing.cue",
            "FILE \"gone.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
  // Twelve bytes that are not text, under an upper-case extension, are still taken as a sheet to
  // read and are reported by name.
  WriteFile(dir_ / "binary.CUE", std::string("\x00\x01\xff\xfe garbage", 12));
  const struct {
    const char* sheet;
    std::vector<std::string> tracks;
    const char* told;  // a part of the error; nullptr for none
  } cases[] = {
      {"album.cue", {dir_ / "album.wav/01", dir_ / "album.wav/02", dir_ / "album.wav/03"}, nullptr},
      {"disc.cue", {dir_ / "a.wav/01", dir_ / "a.wav/02", dir_ / "b.wav/03"}, nullptr},
      {"half.cue", {dir_ / "c.wav/01"}, "lost.wav"},
      {"broken.cue", {}, "broken.cue"},
      {"nothing.cue", {}, "gone.flac"},
      {"binary.CUE", {}, "binary.CUE"},
      {"absent.cue", {}, "absent.cue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    CueError error;
    EXPECT_EQ(CueSheetTrackPaths(dir_ / c.sheet, &error), c.tracks);
    if (c.told == nullptr)
      EXPECT_EQ(error.message, "");
    else
      EXPECT_NE(error.message.find(c.told), std::string::npos) << error.message;
  }
  // The extension test ignores case, and a bare .cue with nothing before it is not a sheet.
  EXPECT_TRUE(IsCueSheetFile("/m/Album.CUE"));
  EXPECT_FALSE(IsCueSheetFile("/m/album.cue.txt"));
  EXPECT_FALSE(IsCueSheetFile(".cue"));

  // Among other paths: the sheet's tracks in its place, once, and a broken sheet drops out.
  EXPECT_EQ(ExpandCueAlbums(
                {dir_ / "broken.cue", dir_ / "album.cue", dir_ / "album.wav", dir_ / "b.wav"}),
            (std::vector<std::string>{dir_ / "album.wav/01", dir_ / "album.wav/02",
                                      dir_ / "album.wav/03", dir_ / "b.wav/03"}));
}

// A track path exists only while its album file does and its number is in the sheet; a directory
// named folder.wav gives no track.
TEST_F(CueAlbumTest, ATrackIsThereWhileItsAlbumFileIs) {
  WriteFile(dir_ / "album.wav", Wave(8000, 3000));
  WriteFile(dir_ / "album.cue", kSheet);
  std::filesystem::create_directory(dir_ / "folder.wav");
  EXPECT_TRUE(SongPathExists(dir_ / "album.wav/02"));
  EXPECT_TRUE(SongPathExists(dir_ / "album.wav"));
  EXPECT_FALSE(SongPathExists(dir_ / "folder.wav/01"));
  EXPECT_FALSE(SongPathExists(dir_ / "other.wav/01"));
  ASSERT_TRUE(ResolveCueTrack(dir_ / "album.wav/03").has_value());
  EXPECT_FALSE(ResolveCueTrack(dir_ / "album.wav/04").has_value());  // not in the sheet
  // Removing the album file makes its tracks vanish too, both as paths and as resolved tracks.
  std::filesystem::remove(dir_ / "album.wav");
  EXPECT_FALSE(SongPathExists(dir_ / "album.wav/02"));
  EXPECT_FALSE(ResolveCueTrack(dir_ / "album.wav/02").has_value());
}

TEST_F(CueAlbumTest, ATrackIsListedWithTheSheetsTexts) {
  WriteFile(dir_ / "album.wav", Wave(8000, 3000));
  WriteFile(dir_ / "album.cue", kSheet);
  // The record takes its title, performer and album from the sheet, since the WAV carries no tags.
  const TSongRecord two = AddedFileRecord(dir_ / "album.wav/02", 4, nullptr);
  EXPECT_EQ(two.FilePath.str(), dir_ / "album.wav/02");
  EXPECT_EQ(two.MusicName.str(), "newborn");
  EXPECT_EQ(two.Singers.str(), "窦唯");
  EXPECT_EQ(two.Disc.str(), "唱游");
  EXPECT_EQ(two.MusicLength, 0);  // 0.987 s
  // MusicLength is in whole seconds, cut down: 987 ms gives 0 and track 1's 1013 ms gives 1.
  EXPECT_EQ(AddedFileRecord(dir_ / "album.wav/01", 0, nullptr).MusicLength, 1);
  // A track without a title is named by its file and number.
  EXPECT_EQ(AddedFileRecord(dir_ / "album.wav/03", 0, nullptr).MusicName.str(), "album 03");
}

// A track's lyric is the one its title names beside the album file; a lyric named by the
// track's number belongs to no track in particular.
TEST_F(CueAlbumTest, ATracksLyricIsFoundByItsTitle) {
  WriteFile(dir_ / "album.wav", Wave(8000, 3000));
  WriteFile(dir_ / "album.cue", kSheet);
  // newborn.lrc matches track 2's title; album.wav.lrc is named after the album file and goes to
  // no track.
  WriteFile(dir_ / "newborn.lrc", "[00:00.00]x\n");
  WriteFile(dir_ / "album.wav.lrc", "[00:00.00]x\n");
  EXPECT_EQ(AddedFileRecord(dir_ / "album.wav/02", 0, nullptr).LrcFile.str(), dir_ / "newborn.lrc");
  // No lyric file beside the album carries track 1's title, so its LrcFile is empty.
  EXPECT_EQ(AddedFileRecord(dir_ / "album.wav/01", 0, nullptr).LrcFile.str(), "");
  EXPECT_EQ(AddedFileRecord(dir_ / "album.wav/03", 0, nullptr).LrcFile.str(), "");  // no title
}

}  // namespace
}  // namespace miravon
