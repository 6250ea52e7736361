#include "core/lyrics/lyric_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/base/app_paths.h"
#include "core/base/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Every lookup case runs both ways: one song on its own, and through the folder-listing cache
// an add of many songs uses (a fresh cache per lookup, so files touched between lookups count).
enum class Way { kSingle, kCached };

std::string FindLyrics(Way way, const std::string& song, const std::string& lyrics_folder) {
  if (way == Way::kSingle)
    return FindLocalLyrics(song, lyrics_folder);
  LyricFolderCache cache;
  return FindLocalLyrics(song, lyrics_folder, cache);
}

class LyricLookupTest : public ::testing::TestWithParam<Way> {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "m");
    std::filesystem::create_directories(dir_ / "LRC");
  }
  std::string FindLocalLyrics(const std::string& song, const std::string& lyrics_folder) const {
    return FindLyrics(GetParam(), song, lyrics_folder);
  }
  std::string Song(const std::string& name) const { return dir_ / ("m/" + name); }
  std::string Lrc() const { return dir_ / "LRC/"; }
  void Touch(const std::string& relative) const { test::WriteFile(dir_ / relative, "[00:01.00]x"); }

  test::TempDir dir_;
};

TEST_P(LyricLookupTest, BesideTheSongFirst) {
  Touch("m/Song.Lrc");
  Touch("LRC/Song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "m/Song.Lrc");
}

TEST_P(LyricLookupTest, ThenTheLyricsFolder) {
  Touch("LRC/Song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "LRC/Song.lrc");
  Touch("LRC/我的歌.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("我的歌.wma"), Lrc()), dir_ / "LRC/我的歌.lrc");
}

TEST_P(LyricLookupTest, NoneGivesEmpty) {
  Touch("m/Other.Lrc");
  Touch("LRC/Other.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), "");
  EXPECT_EQ(FindLocalLyrics("", Lrc()), "");
  // A folder with the lyric's name is not a lyric file.
  std::filesystem::create_directories(dir_ / "m/Song.Lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), "");
}

TEST_P(LyricLookupTest, NamesDifferingOnlyInCaseMatch) {
  struct Case {
    const char* song;
    const char* file;
  } cases[] = {
      {"Song.mp3", "m/song.lrc"},   {"Song.mp3", "m/SONG.LRC"},   {"song.MP3", "m/Song.Lrc"},
      {"Song.mp3", "LRC/song.LRC"}, {"SONG.WAV", "LRC/song.lrc"},
  };
  for (const Case& c : cases) {
    test::TempDir dir;
    std::filesystem::create_directories(dir / "m");
    std::filesystem::create_directories(dir / "LRC");
    test::WriteFile(dir / c.file, "x");
    EXPECT_EQ(FindLocalLyrics(dir / (std::string("m/") + c.song), dir / "LRC/"),
              std::string(dir / c.file))
        << c.song << " / " << c.file;
  }
}

TEST_P(LyricLookupTest, ExactSpellingWinsOverCaseVariants) {
  Touch("m/SONG.LRC");
  Touch("m/Song.Lrc");
  Touch("m/song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "m/Song.Lrc");
  std::filesystem::remove(dir_ / "m/Song.Lrc");
  // Without it, the first variant in byte order, so the choice does not depend on the folder.
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "m/SONG.LRC");
}

TEST_P(LyricLookupTest, ExtensionIsTakenFromTheFileName) {
  // A folder whose name holds the extension text, and an extension that is not three letters.
  std::filesystem::create_directories(dir_ / "m/a.mp3 songs");
  Touch("m/a.mp3 songs/Song.Lrc");
  EXPECT_EQ(FindLocalLyrics(dir_ / "m/a.mp3 songs/Song.mp3", Lrc()),
            dir_ / "m/a.mp3 songs/Song.Lrc");
  Touch("LRC/Long.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Long.flac"), Lrc()), dir_ / "LRC/Long.lrc");
  Touch("LRC/Dots.in.name.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Dots.in.name.mp3"), Lrc()), dir_ / "LRC/Dots.in.name.lrc");
  Touch("m/NoExtension.Lrc");
  EXPECT_EQ(FindLocalLyrics(Song("NoExtension"), Lrc()), dir_ / "m/NoExtension.Lrc");
}

TEST_P(LyricLookupTest, NamesThatOnlyLookAlikeDoNotMatch) {
  // Other extensions, longer or shorter names, a lyric for the song's full name, a folder:
  // none is this song's lyric file.
  for (const char* other :
       {"m/Song.txt", "m/Song.lrc.bak", "m/Song.mp3.lrc", "m/Songs.Lrc", "m/Son.Lrc", "m/Song",
        "LRC/Song.mp3.lrc", "LRC/Song .lrc", "LRC/Song.lr"}) {
    Touch(other);
  }
  std::filesystem::create_directories(dir_ / "LRC/Song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), "");
}

TEST_P(LyricLookupTest, AMissingFolderFindsNothing) {
  EXPECT_EQ(FindLocalLyrics(dir_ / "gone/Song.mp3", dir_ / "gone too/"), "");
}

INSTANTIATE_TEST_SUITE_P(Ways, LyricLookupTest, ::testing::Values(Way::kSingle, Way::kCached),
                         [](const ::testing::TestParamInfo<Way>& way) {
                           return way.param == Way::kSingle ? "Single" : "Cached";
                         });

// One cache for a whole folder of songs, as an add of a folder uses it: each song still gets
// its own lyric, with the same rules as a single lookup.
TEST(LyricFolderCacheTest, ManySongsOfOneFolderEachGetTheirOwnLyric) {
  test::TempDir dir;
  std::filesystem::create_directories(dir / "m");
  std::filesystem::create_directories(dir / "LRC");
  const std::string lrc = dir / "LRC/";
  struct Case {
    const char* song;
    const char* lyric;  // relative to dir, or "" for none
  } cases[] = {
      {"a.mp3", "m/a.Lrc"}, {"B.mp3", "m/b.LRC"},    {"c.wma", "LRC/C.lrc"},
      {"d.mp3", ""},        {"e.flac", "LRC/e.lrc"}, {"F.mp3", "m/F.Lrc"},
      {"g.mp3", "m/g.Lrc"}, {"h.mp3", "LRC/H.LRC"},  {"i.x.mp3", "m/I.X.lrc"},
  };
  for (const Case& c : cases) {
    test::WriteFile(dir / (std::string("m/") + c.song), "x");
    if (*c.lyric != '\0')
      test::WriteFile(dir / c.lyric, "x");
  }
  // A case variant and the exact name beside the same song: the exact one wins.
  test::WriteFile(dir / "m/G.LRC", "x");
  // A variant that sorts before the exact name, in the lyrics folder, for a song found beside.
  test::WriteFile(dir / "LRC/A.lrc", "x");
  LyricFolderCache cache;
  for (int pass = 0; pass < 2; ++pass) {  // the second pass is served from the listings
    for (const Case& c : cases) {
      const std::string want = *c.lyric != '\0' ? std::string(dir / c.lyric) : std::string();
      EXPECT_EQ(FindLocalLyrics(dir / (std::string("m/") + c.song), lrc, cache), want)
          << c.song << " pass " << pass;
    }
  }
}

// Only files that are still files when looked up count, even when the listing named them.
TEST(LyricFolderCacheTest, AListedNameThatIsNoLongerAFileIsPassedOver) {
  test::TempDir dir;
  test::WriteFile(dir / "SONG.LRC", "x");
  test::WriteFile(dir / "song.lrc", "x");
  LyricFolderCache cache;
  EXPECT_EQ(cache.Find(dir.path(), "Song.Lrc"), std::string(dir / "SONG.LRC"));
  std::filesystem::remove(dir / "SONG.LRC");
  EXPECT_EQ(cache.Find(dir.path(), "Song.Lrc"), std::string(dir / "song.lrc"));
  EXPECT_EQ(cache.Find(dir.path(), ""), std::nullopt);
}

TEST(LyricLookupNamesTest, LyricFileNames) {
  EXPECT_EQ(LyricFileNameForSong("/m/Song.mp3"), "Song.lrc");
  EXPECT_EQ(LyricFileNameForSong("/m/我的歌.WMA"), "我的歌.lrc");
  EXPECT_EQ(LyricFileNameForSong("/m.d/Song"), "Song.lrc");
  EXPECT_EQ(LyricFileNameForSong("/m/.hidden"), ".hidden.lrc");
  EXPECT_EQ(LyricFileNameForSong("Song.mp3"), "Song.lrc");
}

TEST(LyricLookupNamesTest, UsesTheProgramsLyricsFolder) {
  test::TempDir dir;
  const AppPaths saved = Paths();
  SetAppPaths(AppPaths::ForDataFolder(dir.path()));
  std::filesystem::create_directories(dir / "LRC");
  test::WriteFile(dir / "LRC/Song.lrc", "x");
  EXPECT_EQ(FindLocalLyrics(dir / "m/Song.mp3"), dir / "LRC/Song.lrc");
  LyricFolderCache cache;
  EXPECT_EQ(FindLocalLyrics(dir / "m/Song.mp3", cache), dir / "LRC/Song.lrc");
  SetAppPaths(saved);
}

TEST(FindIgnoringCaseTest, Cases) {
  test::TempDir dir;
  test::WriteFile(dir / "Abc.txt", "x");
  EXPECT_EQ(FindIgnoringCase(dir.path(), "Abc.txt", EntryKind::kFile), dir / "Abc.txt");
  EXPECT_EQ(FindIgnoringCase(dir.path(), "aBC.TXT", EntryKind::kFile), dir / "Abc.txt");
  EXPECT_EQ(FindIgnoringCase(dir.path(), "Abc.tx", EntryKind::kFile), std::nullopt);
  EXPECT_EQ(FindIgnoringCase(dir.path(), "", EntryKind::kFile), std::nullopt);
  EXPECT_EQ(FindIgnoringCase(dir / "missing/", "Abc.txt", EntryKind::kFile), std::nullopt);
  // The folder text without its final "/".
  std::string folder = dir.path();
  folder.pop_back();
  EXPECT_EQ(FindIgnoringCase(folder, "ABC.txt", EntryKind::kFile), dir / "Abc.txt");
}

}  // namespace
}  // namespace miravon
