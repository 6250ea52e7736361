#include "core/sync/sync_runner.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <future>
#include <map>

#include "core/ports/task_runner.h"
#include "core/sync/gated_file_system.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

namespace fs = std::filesystem;

class SyncRunnerTest : public ::testing::Test {
 protected:
  SyncRunnerTest() {
    fs::create_directories(pc);
    fs::create_directories(dev);
  }

  SyncEntry Entry(const std::string& name, bool check = true) {
    SyncEntry e;
    e.id = next_id++;
    e.path = pc + name;
    e.name = name;
    e.lyric_path = LyricPathBeside(e.path);
    e.checked = check;
    return e;
  }

  SyncRunHooks Hooks() {
    SyncRunHooks hooks;
    hooks.status = [this](int id, const std::string& s) { status[id] = s; };
    hooks.file_line = [this](const std::string& text) { lines.push_back(text); };
    hooks.progress = [this](int position, const std::string&) { positions.push_back(position); };
    hooks.store_song = [this](const TSongRecord& song) { stored.push_back(song); };
    hooks.finished = [this](int c, int d) {
      finished = true;
      checked = c;
      done = d;
    };
    return hooks;
  }

  void Run(SyncRunner& runner, const std::vector<SyncEntry>& entries, bool fill = false) {
    runner.Start(entries, dev, fill);
    ASSERT_TRUE(main.RunUntil([&] { return finished; }));
  }

  test::TempDir dir;
  const std::string pc = dir / "pc/";
  const std::string dev = dir / "player/";
  test::ManualMainThread main;
  TaskRunner background;  // the runner's tag reads; outlives every runner made here
  int next_id = 1;
  std::map<int, std::string> status;
  std::vector<std::string> lines;
  std::vector<int> positions;
  std::vector<TSongRecord> stored;
  bool finished = false;
  int checked = -1;
  int done = -1;
};

TEST_F(SyncRunnerTest, CopiesCheckedSongsWithTheirLyrics) {
  test::WriteFile(pc + "a.mp3", std::string(700000, 'a'));
  test::WriteFile(pc + "a.lrc", "[00:01.00]la");
  test::WriteFile(pc + "b.wav", "");  // empty: copied as an empty file
  test::WriteFile(pc + "skip.mp3", "s");
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks());
  const std::vector<SyncEntry> entries = {Entry("a.mp3"), Entry("skip.mp3", false), Entry("b.wav")};
  Run(runner, entries);
  EXPECT_EQ(checked, 2);
  EXPECT_EQ(done, 2);
  EXPECT_EQ(status[1], kSyncDone);
  EXPECT_EQ(status.count(2), 0u);
  EXPECT_EQ(status[3], kSyncDone);
  EXPECT_EQ(test::ReadFile(dev + "a.mp3"), std::string(700000, 'a'));
  EXPECT_EQ(test::ReadFile(dev + "a.lrc"), "[00:01.00]la");
  EXPECT_TRUE(fs::exists(dev + "b.wav"));
  EXPECT_EQ(fs::file_size(dev + "b.wav"), 0u);
  EXPECT_FALSE(fs::exists(dev + "b.lrc"));  // no lyric beside it, none made
  EXPECT_FALSE(fs::exists(dev + "skip.mp3"));
  EXPECT_EQ(positions, (std::vector<int>{50, 100}));
  EXPECT_EQ(lines, (std::vector<std::string>{"正在同步 a.mp3", "正在同步 b.wav"}));
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_FALSE(runner.running());
}

TEST_F(SyncRunnerTest, OverwriteQuestionAnswers) {
  const struct {
    const char* name;
    int answer;
    const char* status;
    const char* song_after;
    const char* lyric_after;
    int done;  // the summary counts what was copied
  } cases[] = {
      {"yes", kAnswerYes, kSyncDone, "new", "new lyric", 1},
      {"no", kAnswerNo, kSyncSkipped, "old", "old lyric", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    finished = false;
    status.clear();
    positions.clear();
    test::WriteFile(pc + "s.mp3", "new");
    test::WriteFile(pc + "s.lrc", "new lyric");
    test::WriteFile(dev + "s.mp3", "old");
    test::WriteFile(dev + "s.lrc", "old lyric");
    test::ScriptedPrompter prompter;
    prompter.QueueAnswer(c.answer);
    SyncRunner runner(main, background, Hooks());
    const SyncEntry e = Entry("s.mp3");
    Run(runner, {e});
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text, "目标文件（s.mp3）已经存在，是否覆盖？");
    EXPECT_EQ(prompter.asked()[0].caption, "确认信息");
    EXPECT_EQ(status[e.id], c.status);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(test::ReadFile(dev + "s.mp3"), c.song_after);
    EXPECT_EQ(test::ReadFile(dev + "s.lrc"), c.lyric_after);
    // Either way the entry is dealt with: the bar is full.
    EXPECT_EQ(positions, std::vector<int>{100});
  }
}

// A copier whose every copy fails (the device went away): the write is refused.
class FailingCopyFileSystem final : public CopyFileSystem {
 public:
  ssize_t CopyRange(int, int, std::size_t) override {
    errno = EIO;
    return -1;
  }
  ssize_t Write(int, const void*, std::size_t) override {
    errno = EIO;
    return -1;
  }
};

TEST_F(SyncRunnerTest, TheSummaryCountsOnlySongsReallyCopied) {
  // Three checked songs already on the device, one new one; "否" to the first question, "是" to
  // the second.
  const struct {
    const char* name;
    bool copier_fails;
    int done;
    const char* overwritten_status;
    const char* new_status;
  } cases[] = {
      {"copier works", false, 2, kSyncDone, kSyncDone},
      {"copier fails", true, 0, kSyncFailed, kSyncFailed},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(dev);
    fs::create_directories(dev);
    finished = false;
    status.clear();
    positions.clear();
    next_id = 1;
    for (const char* name : {"kept.mp3", "over.mp3"}) {
      test::WriteFile(pc + name, "new");
      test::WriteFile(dev + name, "old");
    }
    test::WriteFile(pc + "fresh.mp3", "fresh");
    test::ScriptedPrompter prompter;
    prompter.QueueAnswer(kAnswerNo);
    prompter.QueueAnswer(kAnswerYes);
    FailingCopyFileSystem failing;
    SyncRunner runner(main, background, Hooks(), c.copier_fails ? failing : CopyFileSystem::Real());
    Run(runner, {Entry("kept.mp3"), Entry("over.mp3"), Entry("fresh.mp3")});
    EXPECT_EQ(prompter.asked().size(), 2u);
    EXPECT_EQ(status[1], kSyncSkipped);
    EXPECT_EQ(status[2], c.overwritten_status);
    EXPECT_EQ(status[3], c.new_status);
    EXPECT_EQ(checked, 3);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(runner.done(), c.done);
    EXPECT_EQ(positions, (std::vector<int>{33, 67, 100}));
    EXPECT_EQ(test::ReadFile(dev + "kept.mp3"), "old");
  }
}

TEST_F(SyncRunnerTest, FailuresAreMarkedAndTheSyncGoesOn) {
  test::WriteFile(pc + "ok.mp3", "ok");
  test::WriteFile(pc + "locked.mp3", "x");
  ::chmod((pc + "locked.mp3").c_str(), 0);
  const bool root = ::geteuid() == 0;  // root reads any file
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks());
  SyncEntry web;
  web.id = next_id++;
  web.path = "http://host/song.mp3";
  web.name = "web";
  web.checked = true;
  const std::vector<SyncEntry> entries = {Entry("gone.mp3"), web, Entry("locked.mp3"),
                                          Entry("ok.mp3")};
  Run(runner, entries);
  EXPECT_EQ(status[1], kSyncFailed);
  EXPECT_EQ(status[2], kSyncFailed);
  if (!root) {
    EXPECT_EQ(status[3], kSyncFailed);
  }
  EXPECT_EQ(status[4], kSyncDone);
  EXPECT_EQ(checked, 4);
  EXPECT_EQ(done, root ? 2 : 1);
  EXPECT_EQ(test::ReadFile(dev + "ok.mp3"), "ok");
  // Nothing else appeared in the target folder: no partial or temporary files.
  std::vector<std::string> names;
  for (const auto& f : fs::directory_iterator(dev))
    names.push_back(f.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, root ? std::vector<std::string>({"locked.mp3", "ok.mp3"})
                        : std::vector<std::string>({"ok.mp3"}));
}

// A device mounted read-only: no file can be made on it (as root too).
class ReadOnlyFileSystem final : public CopyFileSystem {
 public:
  int CreateTemporary(const std::string&, std::string&) override {
    errno = EROFS;
    return -1;
  }
};

TEST_F(SyncRunnerTest, ReadOnlyTargetFailsEveryEntryAndWritesNothing) {
  test::WriteFile(pc + "a.mp3", "a");
  test::WriteFile(pc + "b.mp3", "b");
  ReadOnlyFileSystem read_only;
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks(), read_only);
  Run(runner, {Entry("a.mp3"), Entry("b.mp3")});
  EXPECT_EQ(status[1], kSyncFailed);
  EXPECT_EQ(status[2], kSyncFailed);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(fs::is_empty(dev));
}

// A source that fails to read (a bad sector, a player pulled out) or a device that fills up.
class BrokenFileSystem final : public CopyFileSystem {
 public:
  BrokenFileSystem(int read_error, int write_error)
      : read_error_(read_error), write_error_(write_error) {}
  ssize_t CopyRange(int, int, std::size_t) override {
    errno = EXDEV;  // through the buffer, where the failures are
    return -1;
  }
  ssize_t Read(int fd, void* data, std::size_t size) override {
    if (read_error_ != 0) {
      errno = read_error_;
      return -1;
    }
    return CopyFileSystem::Read(fd, data, size);
  }
  ssize_t Write(int fd, const void* data, std::size_t size) override {
    if (write_error_ != 0) {
      errno = write_error_;
      return -1;
    }
    return CopyFileSystem::Write(fd, data, size);
  }

 private:
  int read_error_;
  int write_error_;
};

TEST_F(SyncRunnerTest, UnreadableSourcesAndAFullDeviceFailWithoutLeftovers) {
  const struct {
    const char* name;
    int read_error;
    int write_error;
  } cases[] = {{"unreadable source", EIO, 0}, {"full device", 0, ENOSPC}};
  test::WriteFile(pc + "a.mp3", std::string(1000, 'a'));
  test::WriteFile(pc + "b.mp3", std::string(1000, 'b'));
  test::WriteFile(dev + "b.mp3", "old");  // agreed to be replaced, and kept when that fails
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    finished = false;
    status.clear();
    BrokenFileSystem broken(c.read_error, c.write_error);
    test::ScriptedPrompter prompter(kAnswerYes);
    SyncRunner runner(main, background, Hooks(), broken);
    const SyncEntry a = Entry("a.mp3");
    const SyncEntry b = Entry("b.mp3");
    Run(runner, {a, b});
    EXPECT_EQ(status[a.id], kSyncFailed);
    EXPECT_EQ(status[b.id], kSyncFailed);
    EXPECT_EQ(done, 0);
    EXPECT_FALSE(fs::exists(dev + "a.mp3"));
    EXPECT_EQ(test::ReadFile(dev + "b.mp3"), "old");
    EXPECT_EQ(std::distance(fs::directory_iterator(dev), fs::directory_iterator()), 1);
  }
}

TEST_F(SyncRunnerTest, SyncingAFolderOntoItselfAsksNothingAndTouchesNothing) {
  test::WriteFile(pc + "a.mp3", "a");
  test::WriteFile(pc + "a.lrc", "l");
  test::ScriptedPrompter prompter(kAnswerYes);
  SyncRunner runner(main, background, Hooks());
  const SyncEntry e = Entry("a.mp3");
  runner.Start({e}, pc, false);
  ASSERT_TRUE(main.RunUntil([&] { return finished; }));
  EXPECT_EQ(status[e.id], kSyncSameFile);
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(done, 0);
  EXPECT_EQ(test::ReadFile(pc + "a.mp3"), "a");
}

TEST_F(SyncRunnerTest, CancelStopsTheRunningCopyAndTheRest) {
  test::WriteFile(pc + "first.mp3", "1");
  test::WriteFile(pc + "big.mp3", std::string(3 * TVxCopyFile::kChunkSize, 'b'));
  test::WriteFile(pc + "last.mp3", "3");
  test::GatedFileSystem gated;
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks(), gated);
  // The first write (of "first.mp3") is held: cancel once the big one runs instead.
  gated.release.set_value();
  runner.Start({Entry("first.mp3"), Entry("big.mp3"), Entry("last.mp3")}, dev, false);
  ASSERT_TRUE(main.RunUntil([&] { return status[2] == kSyncRunning; }));
  runner.Cancel();
  ASSERT_TRUE(main.RunUntil([&] { return finished; }));
  EXPECT_EQ(status[1], kSyncDone);
  EXPECT_TRUE(status[2] == kSyncFailed || status[2] == kSyncDone) << status[2];
  EXPECT_EQ(status.count(3), 0u);
  EXPECT_FALSE(fs::exists(dev + "last.mp3"));
  // The big file is either whole (it finished before the cancel reached it) or absent.
  if (status[2] == kSyncFailed)
    EXPECT_FALSE(fs::exists(dev + "big.mp3"));
  else
    EXPECT_EQ(fs::file_size(dev + "big.mp3"), 3 * TVxCopyFile::kChunkSize);
  EXPECT_EQ(done, status[2] == kSyncDone ? 2 : 1);
  EXPECT_EQ(std::distance(fs::directory_iterator(dev), fs::directory_iterator()),
            status[2] == kSyncDone ? 2 : 1);
}

TEST_F(SyncRunnerTest, CancelDuringAHeldCopyLeavesNoPartialFile) {
  test::WriteFile(pc + "big.mp3", std::string(3 * TVxCopyFile::kChunkSize, 'b'));
  test::WriteFile(pc + "next.mp3", "n");
  test::GatedFileSystem gated;
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks(), gated);
  runner.Start({Entry("big.mp3"), Entry("next.mp3")}, dev, false);
  gated.started.get_future().wait();  // the first chunk is being written
  runner.Cancel();
  gated.release.set_value();
  ASSERT_TRUE(main.RunUntil([&] { return finished; }));
  EXPECT_EQ(status[1], kSyncFailed);
  EXPECT_EQ(status.count(2), 0u);
  EXPECT_EQ(done, 0);
  EXPECT_TRUE(fs::is_empty(dev));
}

TEST_F(SyncRunnerTest, FillingAListStoresOnlySongsThatArrived) {
  test::WriteFile(pc + "a.mp3", "a");
  test::WriteFile(pc + "a.lrc", "l");
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks());
  Run(runner, {Entry("a.mp3"), Entry("gone.mp3")}, true);
  ASSERT_EQ(stored.size(), 1u);
  EXPECT_EQ(stored[0].FilePath, dev + "a.mp3");
  EXPECT_EQ(stored[0].LrcFile, dev + "a.lrc");
  EXPECT_EQ(stored[0].MusicName, "a.mp3");
  EXPECT_EQ(status[2], kSyncFailed);
}

constexpr char kAlbumSheet[] =
    "PERFORMER \"陈奕迅\"\nTITLE \"黑白灰\"\nFILE \"album.wav\" WAVE\n"
    "  TRACK 01 AUDIO\n    TITLE \"十年\"\n    INDEX 01 00:00:00\n"
    "  TRACK 02 AUDIO\n    TITLE \"明年今日\"\n    INDEX 01 00:02:00\n"
    "  TRACK 03 AUDIO\n    TITLE \"夕阳无限好\"\n    INDEX 01 00:03:00\n";

class SyncAlbumTest : public SyncRunnerTest {
 protected:
  SyncAlbumTest() {
    test::WriteFile(pc + "album.wav", wave);
    test::WriteFile(pc + "album.cue", kAlbumSheet);
    test::WriteFile(pc + "十年.lrc", "[00:00.50]十年之前");
    test::WriteFile(pc + "明年今日.lrc", "[00:00.10]明年今日");
  }

  // A row of a stored list for a track: its title as name, the lyric the list recorded.
  SyncEntry Track(int number, const std::string& title, const std::string& lyric) {
    SyncEntry e = Entry("album.wav/0" + std::to_string(number));
    e.name = title;
    e.lyric_path = lyric;
    return e;
  }

  const std::string wave = test::SilentWave(4000);
};

// Two tracks of one album file: the file goes once, with its sheet and each track's lyric
// (the one the list recorded, or looked up by the track's title when none was); each track
// counts as a song synced, and a list filled from the copy lists the tracks by their titles.
TEST_F(SyncAlbumTest, TracksCopyTheirAlbumOnceWithTheSheetAndLyrics) {
  test::WriteFile(pc + "c.mp3", "c");
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks());
  Run(runner, {Track(1, "十年", ""), Track(2, "明年今日", pc + "明年今日.lrc"), Entry("c.mp3")},
      true);
  EXPECT_EQ(checked, 3);
  EXPECT_EQ(done, 3);
  EXPECT_EQ(status[1], kSyncDone);
  EXPECT_EQ(status[2], kSyncDone);
  EXPECT_EQ(status[3], kSyncDone);
  EXPECT_EQ(test::ReadFile(dev + "album.wav"), wave);
  EXPECT_EQ(test::ReadFile(dev + "album.cue"), kAlbumSheet);
  EXPECT_EQ(test::ReadFile(dev + "十年.lrc"), "[00:00.50]十年之前");
  EXPECT_EQ(test::ReadFile(dev + "明年今日.lrc"), "[00:00.10]明年今日");
  EXPECT_TRUE(fs::exists(dev + "c.mp3"));
  // Nothing named after the track paths, and the album copied once.
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(dev))
    names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"album.cue", "album.wav", "c.mp3", "十年.lrc",
                                             "明年今日.lrc"}));
  EXPECT_EQ(lines, (std::vector<std::string>{"正在同步 十年", "正在同步 c.mp3"}));
  EXPECT_TRUE(prompter.asked().empty());
  EXPECT_EQ(positions, (std::vector<int>{33, 67, 100}));

  ASSERT_EQ(stored.size(), 3u);
  EXPECT_EQ(stored[0].FilePath, dev + "album.wav/01");
  EXPECT_EQ(stored[0].MusicName, "十年");
  EXPECT_EQ(stored[0].Singers, "陈奕迅");
  EXPECT_EQ(stored[0].Disc, "黑白灰");
  EXPECT_EQ(stored[0].MusicLength, 2);
  EXPECT_EQ(stored[0].LrcFile, dev + "十年.lrc");
  EXPECT_EQ(stored[1].FilePath, dev + "album.wav/02");
  EXPECT_EQ(stored[1].MusicName, "明年今日");
  EXPECT_EQ(stored[1].LrcFile, dev + "明年今日.lrc");
}

// An album already on the device is asked about once for all its tracks; the answer holds for
// each of them, and for the sheet and lyrics that come with it.
TEST_F(SyncAlbumTest, OneOverwriteQuestionPerAlbum) {
  const struct {
    const char* name;
    int answer;
    const char* status;
    bool replaced;
    int done;
  } cases[] = {
      {"yes", kAnswerYes, kSyncDone, true, 2},
      {"no", kAnswerNo, kSyncSkipped, false, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    finished = false;
    status.clear();
    test::WriteFile(dev + "album.wav", "old album");
    test::WriteFile(dev + "album.cue", "old sheet");
    test::WriteFile(dev + "十年.lrc", "old lyric");
    test::ScriptedPrompter prompter;
    prompter.QueueAnswer(c.answer);
    SyncRunner runner(main, background, Hooks());
    const SyncEntry one = Track(1, "十年", pc + "十年.lrc"), three = Track(3, "夕阳无限好", "");
    Run(runner, {one, three});
    ASSERT_EQ(prompter.asked().size(), 1u);
    EXPECT_EQ(prompter.asked()[0].text, OverwriteQuestion("album.wav"));
    EXPECT_EQ(status[one.id], c.status);
    EXPECT_EQ(status[three.id], c.status);
    EXPECT_EQ(done, c.done);
    EXPECT_EQ(test::ReadFile(dev + "album.wav"), c.replaced ? wave : "old album");
    EXPECT_EQ(test::ReadFile(dev + "album.cue"), c.replaced ? kAlbumSheet : "old sheet");
    EXPECT_EQ(test::ReadFile(dev + "十年.lrc"), c.replaced ? "[00:00.50]十年之前" : "old lyric");
  }
}

// An album file that is gone fails every one of its tracks, and the rest goes on; an album
// whose sheet is kept in its tag (or nowhere) goes alone.
TEST_F(SyncAlbumTest, AMissingAlbumFailsItsTracksAndAnAlbumWithoutASheetGoesAlone) {
  test::WriteFile(pc + "solo.wav", wave);
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks());
  SyncEntry gone1 = Entry("gone.wav/01"), gone2 = Entry("gone.wav/02");
  Run(runner, {gone1, gone2, Entry("solo.wav/01")});
  EXPECT_EQ(status[gone1.id], kSyncFailed);
  EXPECT_EQ(status[gone2.id], kSyncFailed);
  EXPECT_EQ(done, 1);
  EXPECT_FALSE(fs::exists(dev + "gone.wav"));
  EXPECT_EQ(test::ReadFile(dev + "solo.wav"), wave);
  EXPECT_FALSE(fs::exists(dev + "solo.cue"));
}

// From the player back to the computer: the player's side lists an album file itself, not its
// tracks. It is copied with its sheet (else the copy would be one long song), and a list filled
// from the copy lists its tracks; a file without a sheet goes alone, as one song.
TEST_F(SyncAlbumTest, AnAlbumFileListedWholeTakesItsSheetAlong) {
  const std::string player = dir / "device/", computer = dir / "music/";
  fs::create_directories(player);
  fs::create_directories(computer);
  test::WriteFile(player + "album.wav", wave);
  test::WriteFile(player + "album.cue", kAlbumSheet);
  test::WriteFile(player + "album.lrc", "[00:00.00]整张");
  test::WriteFile(player + "solo.wav", wave);
  std::vector<SyncEntry> entries = ListScannedFiles(ScanSyncFolder(player));
  ASSERT_EQ(entries.size(), 2u);  // the sheet and the lyric are no rows
  for (SyncEntry& e : entries) {
    e.id = next_id++;
    e.checked = true;
  }
  test::ScriptedPrompter prompter(kAnswerNo);
  SyncRunner runner(main, background, Hooks());
  runner.Start(entries, computer, true);
  ASSERT_TRUE(main.RunUntil([&] { return finished; }));
  EXPECT_EQ(done, 2);
  EXPECT_EQ(status[entries[0].id], kSyncDone);
  EXPECT_EQ(test::ReadFile(computer + "album.wav"), wave);
  EXPECT_EQ(test::ReadFile(computer + "album.cue"), kAlbumSheet);
  EXPECT_EQ(test::ReadFile(computer + "album.lrc"), "[00:00.00]整张");
  EXPECT_EQ(test::ReadFile(computer + "solo.wav"), wave);
  EXPECT_FALSE(fs::exists(computer + "solo.cue"));
  EXPECT_TRUE(prompter.asked().empty());

  ASSERT_EQ(stored.size(), 4u);
  const char* const titles[] = {"十年", "明年今日", "夕阳无限好"};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(stored[i].FilePath, computer + "album.wav/0" + std::to_string(i + 1));
    EXPECT_EQ(stored[i].MusicName, titles[i]);
    EXPECT_EQ(stored[i].Disc, "黑白灰");
  }
  EXPECT_EQ(stored[3].FilePath, computer + "solo.wav");

  // The sheet already there beside an album of that name describes the file copied over it:
  // once the file is replaced, so is its sheet.
  finished = false;
  stored.clear();
  test::WriteFile(computer + "album.cue", "old sheet");
  test::ScriptedPrompter yes(kAnswerYes);
  SyncRunner again(main, background, Hooks());
  again.Start({entries[0]}, computer, false);
  ASSERT_TRUE(main.RunUntil([&] { return finished; }));
  EXPECT_EQ(test::ReadFile(computer + "album.cue"), kAlbumSheet);
}

TEST_F(SyncRunnerTest, DestroyedWhileCopyingRunsNoCallback) {
  test::WriteFile(pc + "big.mp3", std::string(2 * TVxCopyFile::kChunkSize, 'b'));
  test::GatedFileSystem gated;
  test::ScriptedPrompter prompter(kAnswerNo);
  {
    SyncRunner runner(main, background, Hooks(), gated);
    runner.Start({Entry("big.mp3")}, dev, false);
    gated.started.get_future().wait();
    gated.release.set_value();
  }
  main.RunPending();
  EXPECT_FALSE(finished);
  EXPECT_TRUE(status.count(1) == 1 && status[1] == kSyncRunning);
  // Whatever the worker managed before it stopped: no partial file.
  if (fs::exists(dev + "big.mp3"))
    EXPECT_EQ(fs::file_size(dev + "big.mp3"), 2 * TVxCopyFile::kChunkSize);
  else
    EXPECT_TRUE(fs::is_empty(dev));
}

}  // namespace
}  // namespace miravon
