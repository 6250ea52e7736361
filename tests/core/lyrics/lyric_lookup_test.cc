#include "core/lyrics/lyric_lookup.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/app/app_paths.h"
#include "core/app/files.h"
#include "support/test_support.h"

namespace miravon {
namespace {

class LyricLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir_ / "m");
    std::filesystem::create_directories(dir_ / "LRC");
  }
  std::string Song(const std::string& name) const { return dir_ / ("m/" + name); }
  std::string Lrc() const { return dir_ / "LRC/"; }
  void Touch(const std::string& relative) const { test::WriteFile(dir_ / relative, "[00:01.00]x"); }

  test::TempDir dir_;
};

TEST_F(LyricLookupTest, BesideTheSongFirst) {
  Touch("m/Song.Lrc");
  Touch("LRC/Song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "m/Song.Lrc");
}

TEST_F(LyricLookupTest, ThenTheLyricsFolder) {
  Touch("LRC/Song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "LRC/Song.lrc");
  Touch("LRC/我的歌.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("我的歌.wma"), Lrc()), dir_ / "LRC/我的歌.lrc");
}

TEST_F(LyricLookupTest, NoneGivesEmpty) {
  Touch("m/Other.Lrc");
  Touch("LRC/Other.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), "");
  EXPECT_EQ(FindLocalLyrics("", Lrc()), "");
  // A folder with the lyric's name is not a lyric file.
  std::filesystem::create_directories(dir_ / "m/Song.Lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), "");
}

TEST_F(LyricLookupTest, NamesDifferingOnlyInCaseMatch) {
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
    EXPECT_EQ(FindLocalLyrics(dir / (std::string("m/") + c.song), dir / "LRC/"), dir / c.file)
        << c.song << " / " << c.file;
  }
}

TEST_F(LyricLookupTest, ExactSpellingWinsOverCaseVariants) {
  Touch("m/SONG.LRC");
  Touch("m/Song.Lrc");
  Touch("m/song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "m/Song.Lrc");
  std::filesystem::remove(dir_ / "m/Song.Lrc");
  // Without it, the first variant in byte order, so the choice does not depend on the folder.
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3"), Lrc()), dir_ / "m/SONG.LRC");
}

TEST_F(LyricLookupTest, ExtensionIsTakenFromTheFileName) {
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

TEST_F(LyricLookupTest, LyricFileNames) {
  EXPECT_EQ(LyricFileNameForSong("/m/Song.mp3"), "Song.lrc");
  EXPECT_EQ(LyricFileNameForSong("/m/我的歌.WMA"), "我的歌.lrc");
  EXPECT_EQ(LyricFileNameForSong("/m.d/Song"), "Song.lrc");
  EXPECT_EQ(LyricFileNameForSong("/m/.hidden"), ".hidden.lrc");
  EXPECT_EQ(LyricFileNameForSong("Song.mp3"), "Song.lrc");
}

TEST_F(LyricLookupTest, UsesTheProgramsLyricsFolder) {
  const AppPaths saved = Paths();
  SetAppPaths(AppPaths::ForDataFolder(dir_.path()));
  Touch("LRC/Song.lrc");
  EXPECT_EQ(FindLocalLyrics(Song("Song.mp3")), dir_ / "LRC/Song.lrc");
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
