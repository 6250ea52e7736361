// The editing flow's file handling: the ".bak" copy, the save over the song, and what is left
// behind when a save fails.
#include "core/metadata/tag_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "core/metadata/metadata_error.h"
#include "core/metadata/mp3_fixtures.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::Id3Frame;
using test::Id3Tag;
using test::TextContent;

std::string Song() {
  return Id3Tag(3,
                {Id3Frame(3, "TIT2", TextContent(0, "Old title")),
                 Id3Frame(3, "TPE1", TextContent(0, "Old artist")),
                 Id3Frame(3, "TRCK", TextContent(0, "9")),
                 Id3Frame(3, "TCON", TextContent(0, "(13)"))},
                100) +
         test::CbrAudio(40) + test::Id3v1Block();
}

TEST(TagEdit, ServiceSongsAreNotLocal) {
  EXPECT_FALSE(IsLocalSongPath("http://host/song.mp3"));
  EXPECT_FALSE(IsLocalSongPath("HTTP://host/song.mp3"));
  EXPECT_FALSE(IsLocalSongPath("https://host/song.mp3"));
  EXPECT_TRUE(IsLocalSongPath("/music/http.mp3"));
  EXPECT_TRUE(IsLocalSongPath("/music/a.mp3"));
  EXPECT_THROW(TagEditSession("http://host/song.mp3"), TagWriteError);
}

TEST(TagEdit, OpeningShowsTheTextsAndMakesTheCopy) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  test::WriteFile(song, Song());
  test::WriteFile(song + ".bak", "an earlier copy");
  {
    TagEditSession session(song);
    EXPECT_EQ(test::ReadFile(song + ".bak"), Song());
    const TagEdits shown = session.Shown();
    EXPECT_EQ(shown.title, "Old title");
    EXPECT_EQ(shown.artist, "Old artist");
    EXPECT_EQ(shown.genre, "Pop");
    EXPECT_EQ(shown.comment, "");
    EXPECT_EQ(session.info().file_name(), song + ".bak");
  }
  // Closed without saving: the song is untouched and the copy gone.
  EXPECT_EQ(test::ReadFile(song), Song());
  EXPECT_FALSE(std::filesystem::exists(song + ".bak"));
}

TEST(TagEdit, SaveWritesTheTrimmedTextsOverTheSong) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  test::WriteFile(song, Song());
  {
    TagEditSession session(song);
    TagEdits edits = session.Shown();
    edits.title = "  New title \t";
    edits.album = "\xE4\xB8\x93\xE8\xBE\x91 ";
    edits.comment = " note ";
    session.Save(edits);
    EXPECT_TRUE(std::filesystem::exists(song + ".bak"));  // until the session ends
  }
  EXPECT_FALSE(std::filesystem::exists(song + ".bak"));
  TMp3Info back(song);
  ASSERT_TRUE(back.ReadInfo());
  EXPECT_EQ(back.texts().title, "New title");
  EXPECT_EQ(back.texts().artist, "Old artist");
  EXPECT_EQ(back.texts().album, "\xE4\xB8\x93\xE8\xBE\x91");
  EXPECT_EQ(back.texts().track, "9");
  EXPECT_EQ(back.texts().genre, "Pop");  // (13) is written back as its name
  const std::string out = test::ReadFile(song);
  EXPECT_NE(out.find(std::string("\0chi\0note", 9)), std::string::npos);
  EXPECT_EQ(out.size(), 1024 + 40 * 417 + 128u);
}

TEST(TagEdit, FailedSaveKeepsTheSongAndTheCopy) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  test::WriteFile(song, test::EmptyId3Tag(200));  // tags alone: the save is refused
  {
    TagEditSession session(song);
    TagEdits edits = session.Shown();
    edits.title = "Lost?";
    EXPECT_THROW(session.Save(edits), TagWriteError);
  }
  EXPECT_EQ(test::ReadFile(song), test::EmptyId3Tag(200));
  EXPECT_EQ(test::ReadFile(song + ".bak"), test::EmptyId3Tag(200));
}

TEST(TagEdit, MissingSongCannotBeOpened) {
  test::TempDir dir;
  EXPECT_THROW(TagEditSession(dir / "missing.mp3"), SourceOpenError);
  EXPECT_FALSE(std::filesystem::exists(dir / "missing.mp3.bak"));
}

}  // namespace
}  // namespace miravon
