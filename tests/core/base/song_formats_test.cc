/*
 * Tests the table of song formats. SongFormatOf finds the entry for a path's last extension
 * without regard to case and returns a pointer into the table, or null. The added-extension and
 * container-tag checks are tested to agree for every path. The file-dialog pattern string is built
 * from the same table.
 */
#include "core/base/song_formats.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace miravon {
namespace {

TEST(SongFormats, FormatOfAPathIsItsLastExtensionInAnyCase) {
  struct Case {
    const char* path;
    const char* name;  // null: no format
    bool added;
  };
  // The third column marks formats beyond MP3, WMA and WAV. Those are the ones that count as added
  // and as using container tags.
  const Case cases[] = {
      {"/m/a.mp3", "MP3", false},       {"/m/a.WMA", "WMA", false},
      {"/m/a.wav", "WAV", false},       {"/m/a.FLAC", "FLAC", true},
      {"/m/a.ape", "APE", true},        {"/m/a.Wv", "WavPack", true},
      {"/m/a.ogg", "Ogg Vorbis", true}, {"/m/a.oga", "Ogg", true},
      {"/m/a.opus", "Opus", true},      {"/m/a.m4a", "M4A", true},
      {"/m/专辑.flac", "FLAC", true},   {"/m/a.flac.txt", nullptr, false},
      {"/m/a.m4v", nullptr, false},     {"/m/a.cue", nullptr, false},
      {"/m.flac/a", nullptr, false},  // a folder's extension is not the file's
      {"/m/.flac", nullptr, false},   // a hidden file named after a format
      {"flac", nullptr, false},         {"", nullptr, false},
      {"/m/a.", nullptr, false},
  };
  for (const Case& c : cases) {
    const SongFormat* format = SongFormatOf(c.path);
    if (c.name == nullptr) {
      EXPECT_EQ(format, nullptr) << c.path;
    } else {
      ASSERT_NE(format, nullptr) << c.path;
      EXPECT_EQ(format->name, c.name) << c.path;
    }
    // The two checks are expected to agree for every case, so a format that is added must also use
    // container tags.
    EXPECT_EQ(HasAddedSongExtension(c.path), c.added) << c.path;
    EXPECT_EQ(UsesContainerTags(c.path), c.added) << c.path;
  }
}

TEST(SongFormats, EveryFormatHasADistinctExtensionAndAMimeType) {
  std::set<std::string_view> extensions;
  // Each table entry must have a unique extension beginning with "." and at least one MIME type.
  for (const SongFormat& format : SongFormats()) {
    EXPECT_TRUE(extensions.insert(format.extension).second) << format.extension;
    EXPECT_EQ(format.extension.front(), '.');
    EXPECT_FALSE(format.mime_types.empty()) << format.extension;
    // The lookup returns the address of the table entry itself, so pointers can be compared to
    // identify a format.
    EXPECT_EQ(SongFormatOf(std::string("x") + std::string(format.extension)), &format);
  }
  for (const char* lossless : {"a.flac", "a.ape", "a.wv", "a.wav"}) {
    ASSERT_NE(SongFormatOf(lossless), nullptr) << lossless;
    EXPECT_TRUE(SongFormatOf(lossless)->lossless) << lossless;
  }
  for (const char* lossy : {"a.mp3", "a.ogg", "a.opus"}) {
    ASSERT_NE(SongFormatOf(lossy), nullptr) << lossy;
    EXPECT_FALSE(SongFormatOf(lossy)->lossless) << lossy;
  }
}

TEST(SongFormats, DialogPatternsNameEachFormatInBothCases) {
  const std::string patterns = SongFilePatterns();
  // Each extension appears in both lower and upper case, since patterns may be matched with case.
  for (const char* pattern : {"*.mp3 *.MP3", "*.flac *.FLAC", "*.opus *.OPUS", "*.m4a *.M4A",
                              "*.wv *.WV", "*.ape *.APE"}) {
    EXPECT_NE(patterns.find(pattern), std::string::npos) << pattern << " in " << patterns;
  }
}

}  // namespace
}  // namespace miravon
