/*
 * Checks the pure rules of syncing without running a copy: the size, selection, free-space,
 * progress and question texts; the lyric paths beside a song and on the target; the status and
 * size shown for a listed row; the files a row brings along; the folder scan; sorting; and the
 * song record made after a copy. Most tests build entries or files in a TempDir and compare whole
 * results, so each expectation pins both a value and its format.
 */
#include "core/sync/sync_rules.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "core/metadata/mp3_fixtures.h"
#include "core/text/encoding.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Kilobytes are shown until the whole count passes 1000: 1025024 / 1024 = 1001 switches to Mb,
// while 1025023 is 1000 whole kilobytes and still shows 1001.0Kb after rounding.
TEST(SyncTexts, SizeTextSwitchesToMegabytesAbove1000Kilobytes) {
  const struct {
    std::int64_t bytes;
    const char* text;
  } cases[] = {
      {0, "0.0Kb"},
      {1536, "1.5Kb"},
      {1024000, "1000.0Kb"},                   // 1000 whole kilobytes
      {1025023, "1001.0Kb"},                   // still below 1001 whole kilobytes
      {1025024, "1.0Mb"},                      // 1001 whole kilobytes
      {5LL * 1024 * 1024 * 1024, "5120.0Mb"},  // beyond 32 bits
  };
  for (const auto& c : cases)
    EXPECT_EQ(SyncSizeText(c.bytes), c.text) << c.bytes;
}

TEST(SyncTexts, SelectionSummaryCountsCheckedEntriesOnly) {
  // The aggregate fields run id, path, name, an unnamed text, size, checked and status.
  std::vector<SyncEntry> entries(3);
  entries[0] = {1, "/a.mp3", "a", "", 2048, true, ""};
  entries[1] = {2, "/b.mp3", "b", "", 4096, false, ""};
  entries[2] = {3, "/c.mp3", "c", "", 3LL * 1024 * 1024, true, ""};
  // Only entries 0 and 2 are checked: 2048 + 3145728 = 3147776 bytes, shown as 3.00 Mb.
  const SelectionSummary summary = Summarize(entries);
  EXPECT_EQ(summary.count, 2);
  EXPECT_EQ(summary.total, 2048 + 3LL * 1024 * 1024);
  EXPECT_EQ(SelectionSummaryText(summary), "2 个项目，共计 3.00 Mb");
  // 1000 KB stays in Kb, as in SyncSizeText.
  EXPECT_EQ(SelectionSummaryText({1, 1000 * 1024}), "1 个项目，共计 1000.00 Kb");
  EXPECT_EQ(SelectionSummaryText({0, 0}), "0 个项目，共计 0.00 Kb");
}

TEST(SyncTexts, FreeSpaceProgressAndQuestions) {
  EXPECT_EQ(FreeSpaceText(3 * 1048576 + 524288), "可用空间：3.50 Mb");
  // A zero or negative size means the free space could not be read.
  EXPECT_EQ(FreeSpaceText(0), "可用空间：取空间大小失败！");
  EXPECT_EQ(FreeSpaceText(-1), "可用空间：取空间大小失败！");
  test::TempDir dir;
  EXPECT_GT(FreeSpaceOf(dir.path()), 0);
  // A folder that does not exist gives -1, which FreeSpaceText shows as the failure text.
  EXPECT_EQ(FreeSpaceOf(dir / "missing/"), -1);

  // Positions round to the nearest percent, 66.7 to 67, and zero of zero gives 0 with no division.
  EXPECT_EQ(ProgressPosition(1, 3), 33);
  EXPECT_EQ(ProgressPosition(2, 3), 67);
  EXPECT_EQ(ProgressPosition(0, 0), 0);
  EXPECT_EQ(ProgressText(1, 3), "已完成33.3％");
  EXPECT_EQ(EndOfSyncText(3, 2), "选中 3 个项目，同步了 2 个项目。");
  EXPECT_EQ(OverwriteQuestion("a.mp3"), "目标文件（a.mp3）已经存在，是否覆盖？");
}

// The song's own extension, of any case, is replaced by .lrc, or .lrc is appended when it has
// none; the target keeps only the file name, joined to the target folder.
TEST(SyncPaths, LyricFileBesideTheSongAndAtTheTarget) {
  const struct {
    const char* song;
    const char* beside;
    const char* target;  // in "/dev/"
  } cases[] = {
      {"/m/a.mp3", "/m/a.lrc", "/dev/a.lrc"},
      {"/m/Song.MP3", "/m/Song.lrc", "/dev/Song.lrc"},
      // The extension text also in a folder's name: only the file's own extension is replaced.
      {"/m/x.mp3/a.mp3", "/m/x.mp3/a.lrc", "/dev/a.lrc"},
      {"/m/a.b.wma", "/m/a.b.lrc", "/dev/a.b.lrc"},
      {"/m.d/noext", "/m.d/noext.lrc", "/dev/noext.lrc"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(LyricPathBeside(c.song), c.beside) << c.song;
    EXPECT_EQ(TargetLyricPath("/dev", c.song), c.target) << c.song;
  }
}

// Only a regular file that exists is ready; an http or https address in any case is a service song
// before any disk check.
TEST(SyncListing, StatusOfSourceRows) {
  test::TempDir dir;
  test::WriteFile(dir / "here.mp3", "x");
  EXPECT_EQ(ListedStatus(dir / "here.mp3"), kSyncReady);
  EXPECT_EQ(ListedStatus(dir / "gone.mp3"), kSyncSourceMissing);
  EXPECT_EQ(ListedStatus(dir.path()), kSyncSourceMissing);  // a folder is no song
  EXPECT_EQ(ListedStatus("http://host/song.mp3"), kSyncServiceSong);
  EXPECT_EQ(ListedStatus("HTTPS://host/song.mp3"), kSyncServiceSong);
}

// Rows of tracks of an album file ("…/album.wav/02") show the album file's size and state, and
// the selection counts the album's size once however many of its tracks are checked.
TEST(SyncListing, TrackRowsStandForTheirAlbumFile) {
  test::TempDir dir;
  test::WriteFile(dir / "album.wav", std::string(5000, 'w'));
  test::WriteFile(dir / "other.wav", std::string(100, 'o'));
  // A path below an existing file is a track, and its source is that file; an address is left
  // whole.
  EXPECT_EQ(SyncSourceFile(dir / "album.wav/02"), dir / "album.wav");
  EXPECT_EQ(SyncSourceFile(dir / "album.wav"), dir / "album.wav");
  EXPECT_EQ(SyncSourceFile("http://host/a.mp3/02"), "http://host/a.mp3/02");
  std::vector<SyncEntry> entries(5);
  entries[0] = {1, dir / "album.wav/01", "一", "", 0, true, ""};
  entries[1] = {2, dir / "album.wav/02", "二", "", 0, true, ""};
  entries[2] = {3, dir / "other.wav/01", "三", "", 0, false, ""};
  entries[3] = {4, dir / "gone.wav/01", "四", "", 0, true, ""};
  entries[4] = {5, dir / "other.wav", "other.wav", "", 0, true, ""};
  SizesAndStatus(entries, true);
  EXPECT_EQ(entries[0].size, 5000);
  EXPECT_EQ(entries[1].size, 5000);
  EXPECT_EQ(entries[0].status, kSyncReady);
  EXPECT_EQ(entries[3].size, 0);
  EXPECT_EQ(entries[3].status, kSyncSourceMissing);
  const SelectionSummary summary = Summarize(entries);
  // Entries 0, 1, 3 and 4 are checked, but the album counts once, the missing file adds 0 and
  // other.wav comes from entry 4, giving 5100.
  EXPECT_EQ(summary.count, 4);
  EXPECT_EQ(summary.total, 5000 + 100);
}

// What a row copies: a song goes with the lyric beside it; a track goes as its album file with
// the sheet beside it and the lyric its list recorded, or else the one found by its title
// beside the album or in the lyrics folder.
TEST(SyncListing, FilesToSyncForSongsAndTracks) {
  test::TempDir dir;
  const std::string lyrics = dir / "lrc/";
  std::filesystem::create_directories(lyrics);
  test::WriteFile(dir / "album.flac", "fLaC");
  // Track 01's title holds a slash, found on disk as an underscore; track 02's lyric is only in
  // the lyrics folder; track 03 has none.
  test::WriteFile(dir / "album.cue",
                  "FILE \"album.flac\" WAVE\n TRACK 01 AUDIO\n  TITLE \"Vol.1 A/B\"\n"
                  "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  TITLE \"两\"\n  INDEX 01 00:01:00\n"
                  " TRACK 03 AUDIO\n  TITLE \"无词\"\n  INDEX 01 00:02:00\n");
  test::WriteFile(dir / "Vol.1 A_B.lrc", "beside");
  test::WriteFile(lyrics + "两.lrc", "in the folder");
  test::WriteFile(dir / "recorded.lrc", "recorded");
  const struct {
    std::string path;
    std::string recorded;
    std::string source, sheet, lyric, lyric_name;
  } cases[] = {
      {dir / "s.mp3", dir / "s.lrc", dir / "s.mp3", "", dir / "s.lrc", "s.lrc"},
      {dir / "album.flac/01", "", dir / "album.flac", dir / "album.cue", dir / "Vol.1 A_B.lrc",
       "Vol.1 A_B.lrc"},
      {dir / "album.flac/02", "", dir / "album.flac", dir / "album.cue", lyrics + "两.lrc",
       "两.lrc"},
      {dir / "album.flac/02", dir / "recorded.lrc", dir / "album.flac", dir / "album.cue",
       dir / "recorded.lrc", "recorded.lrc"},
      // A recorded lyric that is gone: looked up again.
      {dir / "album.flac/02", dir / "gone.lrc", dir / "album.flac", dir / "album.cue",
       lyrics + "两.lrc", "两.lrc"},
      {dir / "album.flac/03", "", dir / "album.flac", dir / "album.cue", "", ""},
      // A track its sheet no longer lists: the album file, its sheet, no lyric.
      {dir / "album.flac/09", "", dir / "album.flac", dir / "album.cue", "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path + " " + c.recorded);
    const SyncFiles files = FilesToSync(c.path, c.recorded, lyrics);
    EXPECT_EQ(files.source, c.source);
    EXPECT_EQ(files.sheet, c.sheet);
    EXPECT_EQ(files.lyric, c.lyric);
    EXPECT_EQ(files.lyric_name, c.lyric_name);
  }
}

TEST(SyncListing, FolderScanTakesAudioNamesWithSizesAndDecodesGb18030) {
  test::TempDir dir;
  const std::string gb_name = Utf8ToGb18030("歌曲") + ".mp3";  // not valid UTF-8 on disk
  test::WriteFile(dir / "b.MP3", std::string(3000, 'b'));
  test::WriteFile(dir / "a.wav", "");
  test::WriteFile(dir / "c.wma.txt", "c");  // the name contains ".WMA"
  test::WriteFile(dir / "notes.txt", "n");
  test::WriteFile(dir / "d.flac", "f");
  test::WriteFile(dir / "d.flac.txt", "not a song");
  test::WriteFile(dir / gb_name, "gb");
  std::filesystem::create_directory(dir / "sub.mp3");  // a folder: listed with size 0
  // The expected order is by name, with the GB18030 name last once decoded to UTF-8.
  std::vector<SyncEntry> entries = ListScannedFiles(ScanSyncFolder(dir.path()));
  SizesAndStatus(entries, true);
  std::vector<std::string> names;
  for (const SyncEntry& e : entries)
    names.push_back(e.name);
  // c.wma.txt is listed while d.flac.txt and notes.txt are not, and the folder sub.mp3 is listed.
  EXPECT_EQ(names, (std::vector<std::string>{"a.wav", "b.MP3", "c.wma.txt", "d.flac", "sub.mp3",
                                             "歌曲.mp3"}));
  EXPECT_EQ(entries[1].size, 3000);
  // The lyric sits beside the song with its extension, MP3, replaced.
  EXPECT_EQ(entries[1].lyric_path, dir / "b.lrc");
  EXPECT_EQ(entries[1].status, kSyncReady);
  EXPECT_EQ(entries[4].size, 0);
  EXPECT_EQ(entries[5].path, dir / gb_name);  // the path keeps the bytes on disk
  EXPECT_EQ(entries[5].status, kSyncReady);
  EXPECT_TRUE(ScanSyncFolder(dir / "missing/").empty());
}

TEST(SyncListing, StoredSongsShowTheirTitleOrFileName) {
  TSongRecord titled;
  titled.FilePath = "/m/a.mp3";
  titled.FileName = "a.mp3";
  titled.MusicName = "  Title  ";
  titled.LrcFile = "/lrc/a.lrc";
  TSongRecord untitled;
  untitled.FilePath = "/m/b.mp3";
  untitled.FileName = "b.mp3";
  untitled.MusicName = "   ";
  // Titles are trimmed, and a title of blanks falls back to the file name; the recorded lyric
  // becomes the lyric path.
  const std::vector<SyncEntry> entries = ListSongs({titled, untitled});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(entries[0].name, "Title");
  EXPECT_EQ(entries[0].lyric_path, "/lrc/a.lrc");
  EXPECT_EQ(entries[1].name, "b.mp3");
}

std::vector<std::string> Names(const std::vector<SyncEntry>& entries) {
  std::vector<std::string> names;
  for (const SyncEntry& e : entries)
    names.push_back(e.name);
  return names;
}

// Column 0 sorts names ignoring case with empty names last both ways, column 2 sorts sizes as
// numbers and column 1 sorts status with the empty one last.
TEST(SyncSorting, TextIgnoresCaseEmptyLastAndSizesAsNumbers) {
  std::vector<SyncEntry> entries(4);
  entries[0] = {1, "", "beta", "", 10 * 1024, false, kSyncReady};
  entries[1] = {2, "", "", "", 9 * 1024, false, kSyncSourceMissing};
  entries[2] = {3, "", "Alpha", "", 100 * 1024, false, ""};
  entries[3] = {4, "", "gamma", "", 0, false, kSyncReady};
  SortEntries(entries, 0, true);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"Alpha", "beta", "gamma", ""}));
  SortEntries(entries, 0, false);
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"gamma", "beta", "Alpha", ""}));
  // "10.0Kb" and "9.0Kb" as text would put 10 before 9.
  SortEntries(entries, 2, true);
  // The empty name, with 9 KB, sits between 0 and 10 KB: empty-last applies only to the sorted
  // column's own text.
  EXPECT_EQ(Names(entries), (std::vector<std::string>{"gamma", "", "beta", "Alpha"}));
  SortEntries(entries, 1, true);
  EXPECT_EQ(entries.back().status, "");
}

// Click reports whether the column now ascends; a second click on it descends and clears the
// column to -1.
TEST(SyncSorting, SecondClickDescendsAndForgetsTheColumn) {
  SortState sort;
  EXPECT_TRUE(sort.Click(0));
  EXPECT_FALSE(sort.Click(0));
  EXPECT_EQ(sort.column(), -1);
  EXPECT_TRUE(sort.Click(0));  // a third click ascends again
  EXPECT_TRUE(sort.Click(2));  // another column ascends
  EXPECT_EQ(sort.column(), 2);
}

TEST(SyncRecord, Mp3TagsOrTheFileName) {
  test::TempDir dir;
  test::WriteFile(dir / "t.mp3",
                  test::Id3Tag(3, {test::Id3Frame(3, "TIT2", test::TextContent(0, "Song")),
                                   test::Id3Frame(3, "TPE1", test::TextContent(0, "Singer")),
                                   test::Id3Frame(3, "TALB", test::TextContent(0, "Disc"))}) +
                      test::CbrAudio(4));
  test::WriteFile(dir / "plain.mp3", test::CbrAudio(4));
  test::WriteFile(dir / "w.wav", "RIFF");
  // The record takes its path from the second argument, not the device path, and its title, singer
  // and disc from the ID3 frames.
  const TSongRecord tagged = SyncedSongRecord("/dev/t.mp3", dir / "t.mp3", dir / "t.lrc");
  EXPECT_EQ(tagged.Id, 0);
  EXPECT_EQ(tagged.MusicName, "Song");
  EXPECT_EQ(tagged.Singers, "Singer");
  EXPECT_EQ(tagged.Disc, "Disc");
  EXPECT_EQ(tagged.MusicType, "MP3");
  EXPECT_EQ(tagged.FilePath, dir / "t.mp3");
  EXPECT_EQ(tagged.FileName, "t.mp3");
  EXPECT_EQ(tagged.LrcFile, dir / "t.lrc");
  EXPECT_EQ(tagged.MusicLength, 0);
  // Without a tag the file name is the title.
  EXPECT_EQ(SyncedSongRecord("/dev/plain.mp3", dir / "plain.mp3", "").MusicName, "plain.mp3");
  const TSongRecord wav = SyncedSongRecord("/dev/w.wav", dir / "w.wav", "");
  // A wav has no tags read: file name as title, no type.
  EXPECT_EQ(wav.MusicName, "w.wav");
  EXPECT_TRUE(wav.MusicType.empty());
}

}  // namespace
}  // namespace miravon
