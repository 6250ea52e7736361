// The editing flow's file handling: the save over the song, the frames it keeps, the checks
// before it writes, and what is left beside the song.
#include "core/metadata/tag_edit.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/metadata/metadata_error.h"
#include "core/metadata/mp3_fixtures.h"
#include "core/metadata/replacement_file.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::Id3Frame;
using test::Id3Tag;
using test::TextContent;

// Builds a version 2.3 tag with four texts and 100 bytes of padding, then 40 frames and an ID3v1
// block. The genre "(13)" is shown as "Pop".
std::string Song() {
  return Id3Tag(3,
                {Id3Frame(3, "TIT2", TextContent(0, "Old title")),
                 Id3Frame(3, "TPE1", TextContent(0, "Old artist")),
                 Id3Frame(3, "TRCK", TextContent(0, "9")),
                 Id3Frame(3, "TCON", TextContent(0, "(13)"))},
                100) +
         test::CbrAudio(40) + test::Id3v1Block();
}

// The scheme check ignores letter case and looks only at the start of the path, so a local file
// named http.mp3 still counts as local.
TEST(TagEdit, ServiceSongsAreNotLocal) {
  EXPECT_FALSE(IsLocalSongPath("http://host/song.mp3"));
  EXPECT_FALSE(IsLocalSongPath("HTTP://host/song.mp3"));
  EXPECT_FALSE(IsLocalSongPath("https://host/song.mp3"));
  EXPECT_TRUE(IsLocalSongPath("/music/http.mp3"));
  EXPECT_TRUE(IsLocalSongPath("/music/a.mp3"));
  EXPECT_THROW(TagEditSession("http://host/song.mp3"), TagWriteError);
}

// A track of a CUE sheet has no tag of its own: its album file's tag is never shown or written
// as the track's.
TEST(TagEdit, ATrackOfACueSheetIsNotEditedThroughItsAlbumFile) {
  test::TempDir dir;
  test::WriteFile(dir / "album.mp3", Song());
  try {
    // A path continuing past the album file names a track of a CUE sheet. Opening a session on it
    // must throw with "CUE" in the message, while the album file itself opens.
    TagEditSession session(dir / "album.mp3/02");
    ADD_FAILURE() << "a session was opened on a track";
  } catch (const TagWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("CUE"), std::string::npos) << e.what();
  }
  EXPECT_NO_THROW(TagEditSession(dir / "album.mp3"));
}

// The names in the song's folder other than the song itself.
std::vector<std::string> Beside(const test::TempDir& dir, const std::string& song_name) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    if (entry.path().filename() != song_name)
      names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Opening only reads. During the save, at the "written" step, exactly two hidden temporaries exist
// beside the song, and both are gone afterwards. Names beginning with "." and lacking ".mp3" keep
// them out of view and out of audio scans.
TEST(TagEdit, OpeningWritesNothingAndSaveLeavesNothingBeside) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  test::WriteFile(song, Song());
  TagEditSession session(song);
  const TagEdits shown = session.Shown();
  EXPECT_EQ(shown.title, "Old title");
  EXPECT_EQ(shown.genre, "Pop");
  EXPECT_TRUE(Beside(dir, "song.mp3").empty());  // no copy when the dialog opens
  // Any name written beside the song is hidden and free of audio extensions.
  EXPECT_EQ(session.backup_path().find(".mp3"), std::string::npos);
  // rfind(".", 0) == 0 tests that the name starts with a dot.
  EXPECT_EQ(std::filesystem::path(session.backup_path()).filename().string().rfind(".", 0), 0u);

  std::vector<std::string> seen_during_save;
  session.set_step_hook([&](std::string_view step) {
    if (step == "written") {
      for (const std::string& name : Beside(dir, "song.mp3"))
        seen_during_save.push_back(name);
    }
  });
  session.Save(shown);
  ASSERT_EQ(seen_during_save.size(), 2u);  // the copy and the new version
  for (const std::string& name : seen_during_save) {
    EXPECT_EQ(name.rfind(".miravon-tmp-", 0), 0u) << name;
    EXPECT_EQ(name.find(".mp3"), std::string::npos) << name;
  }
  EXPECT_TRUE(Beside(dir, "song.mp3").empty());
}

// Leading and trailing spaces and tabs are cut from each text, including the UTF-8 album and the
// comment. Untouched fields keep their old values. The output is a 1024-byte tag, 40 * 417 bytes
// of audio and a 128-byte block, for 17,832 bytes.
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
  }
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

// Every file starting with this song's temporary prefix is removed at its next save, whatever
// follows the prefix. Another song's temporary stays. It sorts before "other.mp3" because '.'
// orders before letters.
TEST(TagEdit, StaleTemporariesOfTheSongAreRemovedAtItsNextEdit) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  const std::string other = dir / "other.mp3";
  test::WriteFile(song, Song());
  test::WriteFile(other, Song());
  const std::string prefix = TemporaryPrefixFor(song);
  test::WriteFile(prefix + "123456", "half a song");
  test::WriteFile(prefix + "bak", Song());
  const std::string others_temp = TemporaryPrefixFor(other) + "654321";
  test::WriteFile(others_temp, "another song's");
  {
    TagEditSession session(song);
    TagEdits edits = session.Shown();
    edits.title = "Again";
    session.Save(edits);
  }
  EXPECT_EQ(Beside(dir, "song.mp3"),
            (std::vector<std::string>{std::filesystem::path(others_temp).filename().string(),
                                      "other.mp3"}));
}

// The tag is rebuilt around the frames the editor does not own. It keeps them in their old order
// and tag version, and replaces only the "chi" comment. A source with no trailing block gets one,
// so the audio ends 128 bytes before the file's end.
TEST(TagEdit, SaveKeepsEveryFrameItDoesNotSet) {
  // A 400 KB cover, a comment in another language, unsynchronised lyrics, a user text, and a
  // link with a description: all kept byte for byte, in order, in version 2.3 and 2.4 tags.
  std::string picture("\0image/jpeg\0\x03\0", 14);
  // 131 is odd, so the pattern runs through all 256 byte values every 256 bytes. A shifted or cut
  // copy of the picture would then not match.
  for (int i = 0; i < 400 * 1024; ++i)
    picture += static_cast<char>((i * 131 + 7) & 0xFF);
  for (const int major : {3, 4}) {
    SCOPED_TRACE(major);
    const std::vector<std::string> kept = {
        Id3Frame(major, "APIC", picture),
        Id3Frame(major, "COMM", std::string("\0eng\0English note", 17)),
        Id3Frame(major, "USLT", std::string("\0eng\0la la la", 13)),
        Id3Frame(major, "TXXX", std::string("\0MOOD\0calm", 10)),
        Id3Frame(major, "WXXX", std::string("\0shop\0http://x", 14)),
    };
    const std::string tag =
        Id3Tag(major,
               {Id3Frame(major, "TIT2", TextContent(0, "Old")), kept[0],
                Id3Frame(major, "TPE1", TextContent(0, "Someone")), kept[1], kept[2],
                Id3Frame(major, "COMM", std::string("\0chi\0old", 8)), kept[3], kept[4]},
               64);
    test::TempDir dir;
    const std::string song = dir / "song.mp3";
    test::WriteFile(song, tag + test::CbrAudio(20));
    {
      TagEditSession session(song);
      TagEdits edits = session.Shown();
      edits.title = "New";
      edits.comment = "mine";
      session.Save(edits);
    }
    const std::string out = test::ReadFile(song);
    EXPECT_EQ(static_cast<int>(out[3]), major);
    // Each search starts where the previous frame ended, so finding all five also proves their
    // order.
    std::size_t at = 0;
    for (const std::string& frame : kept) {
      const std::size_t found = out.find(frame, at);
      ASSERT_NE(found, std::string::npos) << frame.substr(0, 4);
      at = found + frame.size();
    }
    EXPECT_EQ(out.find(std::string("\0chi\0old", 8)), std::string::npos);  // replaced
    EXPECT_NE(out.find(std::string("\0chi\0mine", 9)), std::string::npos);
    EXPECT_EQ(out.substr(out.size() - 20 * 417 - 128, 20 * 417), test::CbrAudio(20));
    TMp3Info back(song);
    ASSERT_TRUE(back.ReadInfo());
    EXPECT_EQ(back.texts().title, "New");
    EXPECT_EQ(back.texts().artist, "Someone");
  }
}

// The dialog shows an empty comment, and saving it unchanged must keep the old comment frame
// rather than write an empty one.
TEST(TagEdit, AnEmptyCommentLeavesTheOldOneInPlace) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  const std::string old_comment = Id3Frame(3, "COMM", std::string("\0chi\0keep me", 12));
  test::WriteFile(song, Id3Tag(3, {Id3Frame(3, "TIT2", TextContent(0, "T")), old_comment}) +
                            test::CbrAudio(10));
  {
    TagEditSession session(song);
    session.Save(session.Shown());  // the dialog shows an empty comment
  }
  const std::string out = test::ReadFile(song);
  EXPECT_NE(out.find(old_comment), std::string::npos);
  // find equal to rfind means "COMM" occurs exactly once.
  EXPECT_EQ(out.find("COMM"), out.rfind("COMM"));  // once
}

// The session notes the song when it opens. Whether the file is swapped, grown or removed
// afterwards, Save must throw naming the song, leave its bytes as they were and leave no temporary
// behind.
TEST(TagEdit, ASongChangedOnDiskMeanwhileIsNotOverwritten) {
  struct Case {
    const char* name;
    void (*change)(const std::string& song);
  };
  const Case cases[] = {
      {"replaced by a new file",
       [](const std::string& song) {
         test::WriteFile(song + ".new", Song());
         std::filesystem::rename(song + ".new", song);
       }},
      {"rewritten in place",
       [](const std::string& song) {
         std::string bytes = test::ReadFile(song);
         bytes += "more";
         test::WriteFile(song, bytes);
       }},
      {"removed", [](const std::string& song) { std::filesystem::remove(song); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    test::TempDir dir;
    const std::string song = dir / "song.mp3";
    test::WriteFile(song, Song());
    TagEditSession session(song);
    c.change(song);
    // "(none)" stands for a missing file, so the removed case compares equal before and after.
    const std::string before =
        std::filesystem::exists(song) ? test::ReadFile(song) : std::string("(none)");
    TagEdits edits = session.Shown();
    edits.title = "Stale";
    try {
      session.Save(edits);
      ADD_FAILURE() << "saved over a changed song";
    } catch (const TagWriteError& e) {
      EXPECT_NE(std::string(e.what()).find(song), std::string::npos);
    }
    EXPECT_EQ(std::filesystem::exists(song) ? test::ReadFile(song) : std::string("(none)"), before);
    EXPECT_TRUE(Beside(dir, "song.mp3").empty());
  }
}

// Even though the folder is writable, a song without write permission must be refused with
// "read-only" in the message and keep its bytes.
TEST(TagEdit, AReadOnlySongIsNotRewritten) {
  test::TempDir dir;
  const std::string song = dir / "song.mp3";
  test::WriteFile(song, Song());
  ASSERT_EQ(::chmod(song.c_str(), 0444), 0);
  TagEditSession session(song);
  TagEdits edits = session.Shown();
  edits.title = "Forced";
  try {
    session.Save(edits);
    ADD_FAILURE() << "a read-only song was rewritten";
  } catch (const TagWriteError& e) {
    EXPECT_NE(std::string(e.what()).find("read-only"), std::string::npos);
  }
  EXPECT_EQ(test::ReadFile(song), Song());
  EXPECT_TRUE(Beside(dir, "song.mp3").empty());
}

// A file of tags alone has no audio, so Save throws. The song must then still hold its original
// bytes, with nothing beside it.
TEST(TagEdit, FailedSaveKeepsTheSong) {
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
  EXPECT_TRUE(Beside(dir, "song.mp3").empty());
}

// A missing song throws SourceOpenError at opening and leaves the folder empty.
TEST(TagEdit, MissingSongCannotBeOpened) {
  test::TempDir dir;
  EXPECT_THROW(TagEditSession(dir / "missing.mp3"), SourceOpenError);
  EXPECT_TRUE(Beside(dir, "").empty());
}

}  // namespace
}  // namespace miravon
