#include "core/library/playlist_controller.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "core/base/app_paths.h"
#include "core/base/command_line.h"
#include "core/base/files.h"
#include "core/base/utilities.h"
#include "core/library/database.h"
#include "core/text/encoding.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"
#include "ui/playlist/song_files.h"

namespace miravon {
namespace {

struct FakePlayback final : PlaylistPlayback {
  std::vector<std::string> played;  // entries and paths, in order
  int stops = 0;
  std::string current;
  std::string title;
  bool playing = false;
  std::vector<std::string> lyrics;
  void PlayEntry(TSongRecord* entry) override {
    current = entry->FilePath.str();
    played.push_back(current);
    playing = true;
  }
  void PlayPath(const std::string& path) override {
    current = path;
    played.push_back("path:" + path);
    playing = true;
  }
  void Stop() override {
    ++stops;
    playing = false;
  }
  void PlayPause() override { playing = !playing; }
  std::string CurrentPath() const override { return current; }
  void SetTitle(const std::string& t) override { title = t; }
  bool IsPlaying() const override { return playing; }
  void LyricAttached(const std::string& lrc) override { lyrics.push_back(lrc); }
  std::vector<std::pair<std::string, std::string>> tags_edited;  // path, new title
  void TagsEdited(const std::string& path, const TSongTags& tags) override {
    tags_edited.emplace_back(path, tags.MusicName);
  }
};

struct RecordingObserver final : PlaylistObserver {
  std::vector<const TSongRecord*> going;  // nullptr for "every record"
  int songs_added = 0;
  int now_playing_changed = 0;
  std::vector<bool> busy_changes;
  std::function<void()> on_songs_added;
  void RecordsGoing(const TMusicFileList&, const TSongRecord* record) override {
    going.push_back(record);
  }
  void SongsAdded(TMusicFileList&) override {
    ++songs_added;
    if (on_songs_added)
      on_songs_added();
  }
  void NowPlayingChanged() override { ++now_playing_changed; }
  void BusyChanged(bool busy) override { busy_changes.push_back(busy); }
};

// Answers every box and remembers on which thread it was asked; a box may run the loop, as a
// real modal box does.
class ThreadCheckingPrompter final : public Prompter {
 public:
  ThreadCheckingPrompter() : previous_(InstallPrompter(this)) {}
  ~ThreadCheckingPrompter() override { InstallPrompter(previous_); }
  int Ask(const PromptRequest& request) override {
    texts.push_back(request.text);
    threads.push_back(std::this_thread::get_id());
    if (during_box)
      during_box();
    return kAnswerOk;
  }
  std::vector<std::string> texts;
  std::vector<std::thread::id> threads;
  std::function<void()> during_box;

 private:
  Prompter* previous_;
};

std::vector<std::string> Paths(const TMusicFileList& queue) {
  std::vector<std::string> paths;
  for (std::size_t i = 0; i < queue.Count(); ++i)
    paths.push_back(queue.At(i)->FilePath.str());
  return paths;
}

class PlaylistControllerTest : public ::testing::Test {
 protected:
  PlaylistControllerTest() {
    SetAppPaths(AppPaths::ForDataFolder(home.path()));
    CreateFolderPath(music);
    dm = std::make_unique<TDm>(home.path());
    controller = std::make_unique<PlaylistController>(*dm, now_playing, observer, loop);
    controller->SetPlayback(&playback);
  }
  ~PlaylistControllerTest() override {
    controller.reset();
    while (loop.RunOne()) {
    }
  }

  std::string Song(const std::string& name, const std::string& title = "", int frames = 8) {
    const std::string path = music + name;
    test::WriteFile(path, title.empty() ? test::AudioFrames(frames)
                                        : test::TaggedMp3(title, "歌手", "专辑", frames));
    return path;
  }
  std::vector<std::string> Songs(int count, const std::string& prefix = "s") {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i)
      paths.push_back(Song(prefix + std::to_string(i) + ".mp3"));
    return paths;
  }
  bool Idle() {
    return loop.RunUntil([&] { return !controller->busy(); });
  }

  test::TempDir home;
  std::string music = home / "music/";
  ThreadCheckingPrompter prompter;
  std::unique_ptr<TDm> dm;
  TMusicFileList now_playing;
  RecordingObserver observer;
  test::ManualMainThread loop;
  FakePlayback playback;
  std::unique_ptr<PlaylistController> controller;
};

// --- Adding off the main thread ---

TEST_F(PlaylistControllerTest, AddedFilesArriveInBatchesInTheChosenOrderAndAreStored) {
  const std::int32_t list = dm->CreateList("旅行");
  // More than one batch; chosen in an order that is not the names' order.
  std::vector<std::string> paths = Songs(2 * PlaylistController::kBatchSongs + 7);
  std::swap(paths[0], paths[200]);
  paths.push_back(music + "z.wma");
  test::WriteFile(paths.back(), "not audio");
  paths.push_back(paths[3]);  // twice: added once

  TMusicFileList& shown = controller->ShownList();
  shown.Add(MakeSongRecord(0, "old", "旧", "/old.mp3", "", "", "", "", "", 0, 0));
  int done = 0;
  ASSERT_TRUE(controller->AddFiles(paths, shown, list, [&] { ++done; }));
  // The queue's old songs went at once, their rows first; the rest comes from the loop.
  EXPECT_EQ(shown.Count(), 0u);
  EXPECT_EQ(observer.going, (std::vector<const TSongRecord*>{nullptr}));
  EXPECT_TRUE(controller->busy());
  ASSERT_TRUE(Idle());

  EXPECT_EQ(done, 1);
  std::vector<std::string> expected(paths.begin(), paths.end() - 1);
  EXPECT_EQ(Paths(shown), expected);
  EXPECT_GE(observer.songs_added, 3);
  EXPECT_EQ(observer.busy_changes, (std::vector<bool>{true, false}));
  EXPECT_EQ(shown.At(paths.size() - 2)->MusicName.str(), "z");
  // Stored in the list, in order, and the records carry their rows' ids.
  const auto rows = dm->LoadListSongs(list).rows;
  ASSERT_EQ(rows.size(), expected.size());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i].FilePath.str(), expected[i]);
    EXPECT_EQ(shown.At(i)->Id, rows[i].Id);
  }
}

// An album kept as one file with its sheet (in GBK, as Chinese rips often are) comes as its
// tracks, named and timed by the sheet; a file whose sheet is broken comes as one song.
TEST_F(PlaylistControllerTest, AnAlbumFileWithItsSheetComesAsItsTracks) {
  CreateFolderPath(music);
  test::WriteFile(music + "album.wav", test::SilentWave(4000));
  test::WriteFile(music + "album.cue",
                  Utf8ToGb18030("PERFORMER \"陈奕迅\"\nTITLE \"黑白灰\"\n"
                                "FILE \"album.ape\" WAVE\n"
                                "  TRACK 01 AUDIO\n    TITLE \"十年\"\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    TITLE \"明年今日\"\n"
                                "    INDEX 00 00:02:00\n    INDEX 01 00:02:30\n"));
  test::WriteFile(music + "broken.wav", test::SilentWave(1000));
  test::WriteFile(music + "broken.cue", "TRACK 01 AUDIO\n");
  const std::string single = Song("single.mp3");

  ASSERT_TRUE(controller->ShowFolder(home / "music", {}));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Paths(controller->ShownList()),
            (std::vector<std::string>{music + "album.wav/01", music + "album.wav/02",
                                      music + "broken.wav", single}));
  const TSongRecord* two = controller->ShownList().At(1);
  EXPECT_EQ(two->MusicName.str(), "明年今日");
  EXPECT_EQ(two->Singers.str(), "陈奕迅");
  EXPECT_EQ(two->Disc.str(), "黑白灰");
  EXPECT_EQ(two->MusicLength, 1);                            // 2.4 s to 4 s
  EXPECT_EQ(controller->ShownList().At(0)->MusicLength, 2);  // its pregap plays as its end

  // Dropped, the album file brings its tracks too, once.
  controller->AddDroppedFiles({music + "album.wav", music + "album.wav/02"}, -1, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Paths(now_playing),
            (std::vector<std::string>{music + "album.wav/01", music + "album.wav/02"}));

  // Given on the command line, it queues its tracks and the first plays.
  test::WriteFile(music + "live.flac", "fLaC");
  test::WriteFile(music + "live.cue",
                  "FILE \"live.flac\" WAVE\n TRACK 01 AUDIO\n"
                  "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 01:00:00\n");
  TMusicFileList other;
  PlaylistController second(*dm, other, observer, loop);
  EXPECT_EQ(second.LoadNowPlaying(music + "live.flac"), music + "live.flac/01");
  EXPECT_EQ(second.PlayingRecord(), other.Find(music + "live.flac/01"));
  EXPECT_NE(other.Find(music + "live.flac/02"), nullptr);
}

// A sheet file itself, added, dropped or given on the command line, brings its album's tracks
// (its FILE found from the sheet's folder); a broken sheet or one whose album file is missing
// brings nothing and leaves a log line.
TEST_F(PlaylistControllerTest, ASheetFileAddedDroppedOrGivenBringsItsAlbumsTracks) {
  test::WriteFile(music + "album.wav", test::SilentWave(4000));
  // A sheet of another name, in GBK, naming the file with a Windows path.
  test::WriteFile(music + "黑白灰.cue",
                  Utf8ToGb18030("TITLE \"黑白灰\"\nFILE \"D:\\rip\\ALBUM.WAV\" WAVE\n"
                                "  TRACK 01 AUDIO\n    TITLE \"十年\"\n    INDEX 01 00:00:00\n"
                                "  TRACK 02 AUDIO\n    TITLE \"明年今日\"\n"
                                "    INDEX 01 00:02:00\n"));
  test::WriteFile(music + "broken.cue", "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 9\n");
  test::WriteFile(music + "lost.cue",
                  "FILE \"lost.flac\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n");
  const std::vector<std::string> tracks = {music + "album.wav/01", music + "album.wav/02"};

  // Added through the add-files dialog.
  TMusicFileList added;
  ASSERT_TRUE(controller->AddFiles({music + "broken.cue", music + "黑白灰.cue", music + "lost.cue"},
                                   added, -1, {}));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Paths(added), tracks);
  EXPECT_EQ(added.At(1)->MusicName.str(), "明年今日");
  EXPECT_EQ(added.At(1)->Disc.str(), "黑白灰");
  const std::string log = test::TodaysLogText(home.path());
  EXPECT_NE(log.find("broken.cue"), std::string::npos) << log;
  EXPECT_NE(log.find("lost.flac"), std::string::npos) << log;

  // Dropped, with its album file beside it: the tracks once.
  controller->AddDroppedFiles({music + "黑白灰.cue", music + "album.wav"}, -1, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(Paths(now_playing), tracks);

  // Given on the command line: its tracks are queued and the first plays; a sheet that brings
  // nothing queues nothing.
  const struct {
    const char* sheet;
    std::string plays;
    std::vector<std::string> queued;
  } cases[] = {
      {"黑白灰.cue", music + "album.wav/01", tracks},
      {"broken.cue", "", {}},
      {"lost.cue", "", {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.sheet);
    TMusicFileList other;
    PlaylistController second(*dm, other, observer, loop);
    EXPECT_EQ(second.LoadNowPlaying(music + c.sheet), c.plays);
    for (const std::string& track : tracks)
      EXPECT_EQ(other.Find(track) != nullptr, !c.queued.empty()) << track;
    EXPECT_EQ(other.Find(music + c.sheet), nullptr);
  }
  EXPECT_EQ(CommandLineFileProblem(music + "黑白灰.cue"), "");
}

TEST_F(PlaylistControllerTest, AFolderShowsItsAudioFilesInNaturalOrder) {
  Songs(40);
  test::WriteFile(music + "b.WAV", "RIFF");
  test::WriteFile(music + "c.Wma", "x");
  test::WriteFile(music + "notes.txt", "x");
  test::WriteFile(music + "d.flac", "fLaC");
  test::WriteFile(music + "e.Opus", "OggS");
  test::WriteFile(music + "e.opus.part", "OggS");  // a download in progress: not a song
  CreateFolderPath(music + "sub.mp3.d/");
  Song("sub.mp3.d/deep.mp3");

  ASSERT_TRUE(controller->ShowFolder(home / "music", {}));
  EXPECT_EQ(controller->view_kind(), ViewKind::kFolder);
  ASSERT_TRUE(Idle());
  std::vector<std::string> shown = Paths(controller->ShownList());
  shown.erase(std::remove(shown.begin(), shown.end(), music + "sub.mp3.d"), shown.end());
  // By name as people read it: s2 before s10, whatever order the folder lists them in.
  std::vector<std::string> expected = {music + "b.WAV", music + "c.Wma", music + "d.flac",
                                       music + "e.Opus"};
  for (int i = 0; i < 40; ++i)
    expected.push_back(music + "s" + std::to_string(i) + ".mp3");
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(shown.size(), 44u);
  EXPECT_TRUE(dm->LoadListSongs(kFavouritesListId).rows.empty());

  // A folder that is not there: an empty list.
  ASSERT_TRUE(controller->ShowFolder(home / "none", {}));
  ASSERT_TRUE(Idle());
  EXPECT_EQ(controller->ShownList().Count(), 0u);
}

// --- The busy guard ---

TEST_F(PlaylistControllerTest, WhileFilesAreAddedListChangesAreRefusedAndDropsWaitTheirTurn) {
  const std::vector<std::string> first = Songs(300, "a");
  const std::string d1 = Song("d1.mp3", "放下一"), d2 = Song("d2.mp3", "放下二");
  const std::string p1 = Song("p1.mp3", "播放一");
  std::vector<std::string> order;
  ASSERT_TRUE(controller->AddFiles(first, now_playing, -1, [&] { order.push_back("add"); }));

  // Refused: nothing changes.
  EXPECT_FALSE(controller->AddFiles({d1}, controller->ShownList(), -1, {}));
  EXPECT_FALSE(controller->ShowFolder(music, {}));
  EXPECT_NE(controller->view_kind(), ViewKind::kFolder);
  // Queued.
  controller->AddDroppedFiles({d1, d2}, -1, [&] { order.push_back("drop"); });
  controller->AddAndPlay({p1}, -1, [&] { order.push_back("play"); });
  controller->AddAndPlay({}, -1, [&] { order.push_back("nothing"); });
  EXPECT_TRUE(playback.played.empty());

  ASSERT_TRUE(Idle());
  EXPECT_EQ(order, (std::vector<std::string>{"add", "drop", "play"}));
  std::vector<std::string> expected = first;
  expected.insert(expected.end(), {d1, d2, p1});
  EXPECT_EQ(Paths(now_playing), expected);
  EXPECT_EQ(playback.played, (std::vector<std::string>{p1}));
  EXPECT_EQ(controller->PlayingRecord(), now_playing.Find(p1));
  EXPECT_EQ(now_playing.Current(), now_playing.Find(p1));
  // Busy from the first job to the last, once.
  EXPECT_EQ(observer.busy_changes, (std::vector<bool>{true, false}));
}

// --- Drops ---

TEST_F(PlaylistControllerTest, DroppedFilesAreReadOffTheMainThreadAndReportedOnIt) {
  const std::int32_t list = dm->CreateList("旅行");
  const std::string tagged = Song("t.mp3", "有标签");
  const std::string plain = Song("u.mp3");
  const std::string missing = music + "gone.mp3";
  // The song being played is dropped again: it stops first, and its queued entry becomes the
  // playing record, with its own title.
  TSongRecord* old =
      now_playing.Add(MakeSongRecord(55, "t.mp3", "旧", tagged, "", "", "", "", "", 0, 0));
  controller->SetPlayingRecord(old);
  playback.playing = true;

  controller->AddAndPlay({tagged, missing, plain}, list, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(playback.stops, 1);
  ASSERT_EQ(prompter.texts,
            (std::vector<std::string>{"当前Mp3文件：" + missing + " 已经不存在！"}));
  EXPECT_EQ(prompter.threads[0], std::this_thread::get_id());
  EXPECT_EQ(Paths(now_playing), (std::vector<std::string>{tagged, missing, plain}));
  EXPECT_EQ(now_playing.Find(tagged)->Id, 55);
  EXPECT_EQ(now_playing.Find(missing)->Id, -1);  // untagged: -index
  EXPECT_EQ(now_playing.Find(plain)->Id, -2);
  EXPECT_EQ(now_playing.Find(plain)->MusicName.str(), "u");
  EXPECT_EQ(controller->PlayingRecord(), old);
  EXPECT_EQ(playback.title, "旧");
  EXPECT_EQ(playback.played, (std::vector<std::string>{tagged}));
  // The stored list got the songs new to the queue; the queue's records keep their own ids.
  const auto rows = dm->LoadListSongs(list).rows;
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].FilePath.str(), missing);
  EXPECT_EQ(rows[1].FilePath.str(), plain);

  // A tagged first file new to the queue gives its own tags.
  const std::string fresh = Song("f.mp3", "新歌");
  controller->AddDroppedFiles({fresh}, -1, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(now_playing.Find(fresh)->Id, -1);
  EXPECT_EQ(controller->PlayingRecord(), now_playing.Find(fresh));
  EXPECT_EQ(playback.title, "新歌");
  EXPECT_EQ(playback.played.size(), 1u);  // a drop alone plays nothing
}

TEST_F(PlaylistControllerTest, ADroppedListFileBringsItsSongsAndTheFirstOfThemPlays) {
  const std::string a = Song("a.mp3");
  const std::string b = Song("b.mp3");
  const std::string c = Song("c.mp3");
  CreateFolderPath(music + "lists/");
  test::WriteFile(music + "lists/mix.m3u8",
                  "#EXTM3U\n#EXTINF:3,B\n../b.mp3\nhttp://host/stream.mp3\n" + a + "\n");
  test::WriteFile(music + "lists/radio.pls", "[playlist]\nFile1=" + c + "\n");
  controller->AddAndPlay({music + "lists/mix.m3u8", music + "lists/radio.pls"}, -1, {});
  ASSERT_TRUE(Idle());
  // Streams named by a list are left out; the list files themselves are no songs.
  EXPECT_EQ(Paths(now_playing), (std::vector<std::string>{b, a, c}));
  EXPECT_EQ(playback.played, (std::vector<std::string>{b}));

  // A list that names nothing plays nothing.
  test::WriteFile(music + "lists/empty.m3u", "# nothing\n");
  controller->AddAndPlay({music + "lists/empty.m3u"}, -1, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(now_playing.Count(), 3u);
  EXPECT_EQ(playback.played.size(), 1u);
}

// A song list given on the command line (the desktop opens one with the player) queues the
// local songs it names, an album among them as its tracks, and the first of them plays; a list
// that names no song queues nothing.
TEST_F(PlaylistControllerTest, AListFileOnTheCommandLineQueuesItsSongs) {
  const std::string a = Song("a.mp3");
  test::WriteFile(music + "album.wav", test::SilentWave(4000));
  test::WriteFile(music + "album.cue",
                  "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n"
                  "  INDEX 01 00:00:00\n TRACK 02 AUDIO\n  INDEX 01 00:02:00\n");
  test::WriteFile(music + "notes.txt", "x");
  test::WriteFile(music + "mix.m3u",
                  "#EXTM3U\nalbum.wav\nnotes.txt\nhttp://host/s.mp3\n" + a + "\n");
  EXPECT_EQ(controller->LoadNowPlaying(music + "mix.m3u"), music + "album.wav/01");
  EXPECT_EQ(Paths(now_playing),
            (std::vector<std::string>{music + "album.wav/01", music + "album.wav/02", a}));
  EXPECT_EQ(controller->PlayingRecord(), now_playing.Find(music + "album.wav/01"));

  test::WriteFile(music + "empty.pls", "[playlist]\nFile1=notes.txt\n");
  TMusicFileList other;
  PlaylistController second(*dm, other, observer, loop);
  EXPECT_EQ(second.LoadNowPlaying(music + "empty.pls"), "");
  EXPECT_EQ(other.Count(), 0u);
  EXPECT_EQ(second.PlayingRecord(), nullptr);
}

TEST_F(PlaylistControllerTest, APathWithBlanksPlaysItsQueuedSong) {
  // A path that differs only by blanks from a queued one is not queued again; trimmed, it is
  // found.
  const std::string a = Song("a.mp3");
  now_playing.Add(MakeSongRecord(1, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  controller->AddAndPlay({" " + a + " "}, -1, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(now_playing.Count(), 1u);
  EXPECT_EQ(playback.played, (std::vector<std::string>{a}));
}

TEST_F(PlaylistControllerTest, AMessageBoxDuringABatchKeepsTheOrderAndDoesNotReenter) {
  std::vector<std::string> paths = Songs(3 * PlaylistController::kBatchSongs);
  paths.insert(paths.begin() + 1, music + "missing.mp3");
  // The box runs the loop, as a modal box does: later batches must wait behind this one.
  int nested_runs = 0;
  prompter.during_box = [&] {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline && nested_runs < 3) {
      if (loop.RunOne())
        ++nested_runs;
    }
  };
  controller->AddDroppedFiles(paths, -1, {});
  ASSERT_TRUE(Idle());
  EXPECT_EQ(prompter.texts.size(), 1u);
  EXPECT_EQ(Paths(now_playing), paths);
}

TEST_F(PlaylistControllerTest, BatchesForAControllerThatWentAreDropped) {
  const std::vector<std::string> paths = Songs(3 * PlaylistController::kBatchSongs);
  bool done = false;
  controller->AddDroppedFiles(paths, -1, [&] { done = true; });
  // One batch at a time, so the controller goes before its last batch has been taken.
  while (observer.songs_added == 0)
    ASSERT_TRUE(loop.RunNext());
  const int added = observer.songs_added;
  controller.reset();  // waits for the worker
  while (loop.RunOne()) {
  }
  EXPECT_EQ(observer.songs_added, added);
  EXPECT_FALSE(done);
}

TEST_F(PlaylistControllerTest, AControllerGoingFromItsOwnObserverStopsTakingBatches) {
  const std::vector<std::string> paths = Songs(3 * PlaylistController::kBatchSongs);
  observer.on_songs_added = [&] { controller.reset(); };
  controller->AddDroppedFiles(paths, -1, {});
  ASSERT_TRUE(loop.RunUntil([&] { return controller == nullptr; }));
  while (loop.RunOne()) {
  }
  EXPECT_EQ(observer.songs_added, 1);
}

// --- Queue and list operations ---

TEST_F(PlaylistControllerTest, StartLoadsHistoryAndTheArgument) {
  const std::string a = Song("a.mp3"), arg = Song("arg.mp3", "参数");
  dm->AddHistoryEntry(MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  EXPECT_EQ(controller->LoadNowPlaying("  " + arg + " "), arg);
  EXPECT_EQ(Paths(now_playing), (std::vector<std::string>{a, arg}));
  EXPECT_EQ(controller->PlayingRecord(), now_playing.Find(arg));
  EXPECT_EQ(controller->SelectPlayingPath(arg), now_playing.Find(arg));
  EXPECT_EQ(now_playing.Index(), 1);
  EXPECT_EQ(playback.title, "参数");
  EXPECT_EQ(controller->SelectPlayingPath("/nothing"), nullptr);

  TMusicFileList other;
  PlaylistController second(*dm, other, observer, loop);
  EXPECT_EQ(second.LoadNowPlaying(home / "notes.txt"), "");
  EXPECT_EQ(other.Count(), 1u);
  EXPECT_EQ(second.PlayingRecord(), nullptr);
}

TEST_F(PlaylistControllerTest, PlayingASongQueuesItOnceWithItsHistoryRow) {
  const std::string a = Song("a.mp3");
  const TSongRecord song = MakeSongRecord(9, "a.mp3", "甲", a, "", "", "", "", "", 0, 0);
  controller->PlaySong(song);
  controller->PlaySong(song);
  ASSERT_EQ(now_playing.Count(), 1u);
  const auto history = dm->LoadHistory().rows;
  ASSERT_EQ(history.size(), 1u);
  EXPECT_EQ(now_playing.At(0)->Id, history[0].Id);
  EXPECT_EQ(controller->PlayingRecord(), now_playing.At(0));
  EXPECT_EQ(now_playing.Current(), now_playing.At(0));
  EXPECT_EQ(playback.played, (std::vector<std::string>{a, a}));
  EXPECT_EQ(observer.now_playing_changed, 1);
}

TEST_F(PlaylistControllerTest, DeletingSongsTouchesOnlyTheirOwnRows) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  const std::int32_t history_a =
      dm->AddHistoryEntry(MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  controller->LoadNowPlaying("");
  // b carries a's History id, as a song put into the list by a drag does.
  TSongRecord* b_entry =
      now_playing.Add(MakeSongRecord(history_a, "b.mp3", "乙", b, "", "", "", "", "", 0, 0));
  controller->SetPlayingRecord(b_entry);
  controller->RemoveSongs({*b_entry}, ViewKind::kNowPlaying);
  EXPECT_EQ(Paths(now_playing), (std::vector<std::string>{a}));
  EXPECT_EQ(dm->LoadHistory().rows.size(), 1u);
  EXPECT_EQ(controller->PlayingRecord(), nullptr);
  EXPECT_EQ(observer.going.back(), b_entry);  // its row went before the record

  const std::int32_t fav = dm->AddListEntry(
      kFavouritesListId, MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  ASSERT_TRUE(controller->LoadStoredList(kFavouritesListId));
  ASSERT_EQ(controller->ShownList().At(0)->Id, fav);
  controller->RemoveSongs({*controller->ShownList().At(0)}, ViewKind::kStoredList);
  EXPECT_TRUE(dm->LoadListSongs(kFavouritesListId).rows.empty());
  EXPECT_EQ(controller->ShownList().Count(), 0u);
  EXPECT_EQ(dm->LoadHistory().rows.size(), 1u);
}

TEST_F(PlaylistControllerTest, PuttingSongsIntoListsAndReordering) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3"), c = Song("c.mp3");
  std::vector<TSongRecord> songs;
  for (const auto& [path, title] : {std::pair{a, "甲"}, {b, "乙"}, {c, "丙"}})
    songs.push_back(MakeSongRecord(-1, "", title, path, "", "", "", "", "", 0, 0));
  controller->PutSongs(songs, kNowPlayingListId, true);
  EXPECT_EQ(now_playing.Count(), 3u);
  EXPECT_TRUE(dm->LoadHistory().rows.empty());
  controller->PutSongs(songs, kFavouritesListId, false);
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows.size(), 3u);

  // The rows swapped: the now-playing order follows and the cursor stays on the playing song.
  controller->SetPlayingRecord(now_playing.At(0));
  std::vector<TSongRecord*> rows = {now_playing.At(2), now_playing.At(1), now_playing.At(0)};
  EXPECT_TRUE(controller->SyncOrder(ViewKind::kNowPlaying, rows));
  EXPECT_EQ(now_playing.Index(), 2);
  now_playing.SetIndex(-1);
  EXPECT_EQ(now_playing.Next()->FilePath.str(), c);
  // A stored list keeps no order; rows of another queue change nothing.
  EXPECT_FALSE(controller->SyncOrder(ViewKind::kStoredList, rows));
  EXPECT_FALSE(controller->SyncOrder(ViewKind::kFolder, rows));
}

TEST_F(PlaylistControllerTest, RenamingAndLyricsAndLengths) {
  const std::int32_t trip = dm->CreateList("旅行");
  dm->CreateList("工作");
  using R = PlaylistController::RenameResult;
  EXPECT_EQ(controller->RenameList(trip, "旅行", "工作"), R::kTaken);
  EXPECT_EQ(prompter.texts.back(), "同名列表已经存在，请修改！");
  EXPECT_EQ(controller->RenameList(trip, "旅行", "  旅行 "), R::kKept);
  EXPECT_EQ(controller->RenameList(trip, "旅行", "   "), R::kKept);
  EXPECT_EQ(controller->RenameList(trip, "旅行", " 远方 "), R::kRenamed);
  EXPECT_EQ(dm->LoadUserLists().rows[0].ListText, "远方");

  const std::string a = Song("a.mp3"), lrc = home / "a.lrc";
  test::WriteFile(lrc, "[00:01.00]x\n");
  dm->AddHistoryEntry(MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 215, 0));
  dm->AddListEntry(kFavouritesListId,
                   MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  controller->LoadNowPlaying("");
  EXPECT_FALSE(controller->AttachLyrics(a, lrc));  // not the player's song
  playback.current = a;
  EXPECT_TRUE(controller->AttachLyrics(a, lrc));
  EXPECT_EQ(playback.lyrics, (std::vector<std::string>{lrc}));
  EXPECT_EQ(now_playing.Find(a)->LrcFile.str(), lrc);
  EXPECT_EQ(dm->LoadHistory().rows[0].LrcFile.str(), lrc);

  controller->StoreLengths();
  EXPECT_EQ(dm->LoadListSongs(kFavouritesListId).rows[0].MusicLength, 215);
}

TEST_F(PlaylistControllerTest, MenuFactsKnowThePlayingSong) {
  const std::string a = Song("a.mp3");
  controller->PlaySong(MakeSongRecord(0, "a.mp3", "甲", a, "", "", "", "", "", 0, 0));
  const TSongRecord other =
      MakeSongRecord(0, "b.wma", "乙", music + "b.wma", "", "", "", "", "", 0, 0);
  const std::vector<const TSongRecord*> selected = {&other, now_playing.At(0)};
  SongMenuFacts facts = controller->MenuFacts(selected, &other, true, false);
  EXPECT_EQ(facts.selected_count, 2u);
  EXPECT_EQ(facts.selected_path, music + "b.wma");
  EXPECT_TRUE(facts.selection_has_playing);
  EXPECT_TRUE(facts.player_playing);
  EXPECT_FALSE(ComputeSongMenuState(facts).remove);
  playback.playing = false;
  EXPECT_TRUE(ComputeSongMenuState(controller->MenuFacts(selected, &other, true, false)).remove);
  EXPECT_FALSE(ComputeSongMenuState(controller->MenuFacts(selected, &other, true, true)).remove);
}

TEST_F(PlaylistControllerTest, RowsFollowTheQueueTheyShow) {
  controller->PlaySong(MakeSongRecord(0, "a.mp3", "甲", Song("a.mp3"), "", "", "", "", "", 0, 0));
  controller->LoadServiceList(
      {MakeSongRecord(0, "b", "乙", "http://x/b", "", "", "", "", "", 0, 0)});
  const TSongRecord* playing_entry = now_playing.At(0);
  const TSongRecord* shown_entry = controller->ShownList().At(0);
  ASSERT_NE(playing_entry, nullptr);
  ASSERT_NE(shown_entry, nullptr);

  // Rows that are there follow the queue they belong to, whatever the view.
  for (ViewKind view : {ViewKind::kNowPlaying, ViewKind::kStoredList, ViewKind::kFolder}) {
    controller->set_view_kind(view);
    EXPECT_TRUE(controller->RowsShowQueue(now_playing, playing_entry));
    EXPECT_FALSE(controller->RowsShowQueue(now_playing, shown_entry));
    EXPECT_TRUE(controller->RowsShowQueue(controller->ShownList(), shown_entry));
    EXPECT_FALSE(controller->RowsShowQueue(controller->ShownList(), playing_entry));
  }
  // Without rows, the view tells which queue fills them.
  struct Case {
    ViewKind view;
    bool now_playing_fills, shown_list_fills;
  };
  const Case cases[] = {
      {ViewKind::kNowPlaying, true, false},
      {ViewKind::kStoredList, false, true},
      {ViewKind::kFolder, false, true},
      {ViewKind::kServiceList, false, false},
  };
  for (const Case& c : cases) {
    controller->set_view_kind(c.view);
    EXPECT_EQ(controller->RowsShowQueue(now_playing, nullptr), c.now_playing_fills)
        << static_cast<int>(c.view);
    EXPECT_EQ(controller->RowsShowQueue(controller->ShownList(), nullptr), c.shown_list_fills)
        << static_cast<int>(c.view);
  }
  TMusicFileList elsewhere;
  EXPECT_FALSE(controller->RowsShowQueue(elsewhere, nullptr));
}

TEST_F(PlaylistControllerTest, EditedTagsReachEveryRowAndQueueEntryOfTheFile) {
  const std::string a = Song("a.mp3"), b = Song("b.mp3");
  const std::int32_t trip = dm->CreateList("旅行");
  dm->AddHistoryEntry(
      MakeSongRecord(0, "a.mp3", "旧", a, "MP3", "旧歌手", "旧专辑", "旧", "", 9, 0));
  dm->AddHistoryEntry(MakeSongRecord(0, "b.mp3", "乙", b, "MP3", "歌手乙", "", "", "", 0, 0));
  for (std::int32_t list : {kFavouritesListId, trip})
    dm->AddListEntry(list, MakeSongRecord(0, "a.mp3", "旧", a, "MP3", "旧歌手", "", "", "", 9, 0));
  controller->LoadNowPlaying("");
  ASSERT_TRUE(controller->LoadStoredList(trip));
  controller->set_view_kind(ViewKind::kStoredList);
  playback.current = a;
  const int told_before = observer.now_playing_changed;

  // Saved from the stored list's view: the now-playing queue, the other list and History follow.
  EXPECT_TRUE(controller->ApplyTagEdits(a, TSongTags{"新歌", "新歌手", "新专辑", "Pop"}));

  for (TMusicFileList* queue : {&now_playing, &controller->ShownList()}) {
    const TSongRecord* entry = queue->Find(a);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->MusicName.str(), "新歌");
    EXPECT_EQ(entry->Singers.str(), "新歌手");
    EXPECT_EQ(entry->Disc.str(), "新专辑");
    EXPECT_EQ(entry->Pop.str(), "Pop");
    EXPECT_EQ(entry->MusicLength, 9) << "what the edit does not set stays";
  }
  EXPECT_EQ(now_playing.Find(b)->MusicName.str(), "乙") << "another song is untouched";
  for (std::int32_t list : {kFavouritesListId, trip}) {
    const auto rows = dm->LoadListSongs(list).rows;
    ASSERT_EQ(rows.size(), 1u);
    EXPECT_EQ(rows[0].MusicName.str(), "新歌") << list;
    EXPECT_EQ(rows[0].Singers.str(), "新歌手") << list;
  }
  EXPECT_EQ(dm->LoadHistory().rows[0].MusicName.str(), "新歌");
  EXPECT_EQ(dm->LoadHistory().rows[1].MusicName.str(), "乙");
  EXPECT_EQ(playback.tags_edited, (std::vector<std::pair<std::string, std::string>>{{a, "新歌"}}));
  EXPECT_GT(observer.now_playing_changed, told_before) << "the now-playing rows are repainted";
}

}  // namespace
}  // namespace miravon
