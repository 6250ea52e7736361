#include "core/playback/playback_control.h"

#include <gtest/gtest.h>

#include <map>

#include "core/library/play_queue.h"
#include "core/library/song_record.h"
#include "core/playback/flash_bridge.h"
#include "core/playback/play_object.h"
#include "core/ports/flash_movie.h"
#include "core/ports/task_runner.h"
#include "fake_media.h"
#include "fake_playback.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::FakeFramework;
using test::FakeMovie;
using test::FakeView;
using test::ManualTimers;
using test::Mp3Bytes;

class PlaybackControlTest : public ::testing::Test {
 protected:
  PlaybackControlTest() : bridge(movie), control(view, Deps()) { view.control = &control; }

  PlaybackDependencies Deps() {
    PlaybackDependencies d;
    d.framework = &framework;
    d.timers = ManualTimers();
    d.background = &copies;
    d.now_playing = [this] { return &queue; };
    d.flash_bridge = [this] {
      flash_made = true;
      return &bridge;
    };
    d.existing_flash_bridge = [this] { return flash_made ? &bridge : nullptr; };
    d.has_flash_player = [this](int) { return has_flash; };
    d.on_entry_started = [this](TSongRecord* r) { started.push_back(r); };
    d.read_song_lyrics = [this](const std::string& path, std::function<void(LrcTimeIndex)> done) {
      lyric_requests.push_back({path, std::move(done)});
    };
    return d;
  }

  // Adds songs of n frames each to the now-playing queue.
  void AddSongs(int count) {
    for (int i = 0; i < count; ++i) {
      const std::string path = dir / ("song" + std::to_string(i) + ".mp3");
      test::WriteFile(path, Mp3Bytes(100, false));
      queue.Add(-(i + 1), "song" + std::to_string(i) + ".mp3",
                i == 1 ? "" : "Title " + std::to_string(i), path, "MP3", "", "", "", "", 0, 0);
    }
  }

  // Plays from the start, with the second song handed to the player as the one to follow, and
  // lets it start sounding: the same player goes on without a new open. renders: the opens made
  // before it started.
  void PlayFirstThenStartTheNext(std::size_t* renders) {
    control.PlayNext();
    ASSERT_EQ(control.current_path(), queue.At(0)->FilePath.str());
    EXPECT_EQ(framework.script.next, queue.At(1)->FilePath.str());
    TPlayObject* player = control.player();
    *renders = framework.script.rendered.size();
    framework.Emit(MediaEvent::Kind::kNextStarted);
    EXPECT_EQ(control.player(), player);
    EXPECT_EQ(framework.script.rendered.size(), *renders);
  }

  test::TempDir dir;
  test::ScriptedPrompter prompter;
  FakeFramework framework;
  FakeView view;
  FakeMovie movie;
  TFlashBridge bridge;
  bool flash_made = false;
  bool has_flash = true;
  TMusicFileList queue{[](std::size_t) { return std::size_t{0}; }};
  std::vector<TSongRecord*> started;
  struct LyricRequest {
    std::string path;
    std::function<void(LrcTimeIndex)> done;
  };
  std::vector<LyricRequest> lyric_requests;
  TaskRunner copies;  // the retry's stripped copies
  PlaybackControl control;
};

TEST(PlaybackTexts, TimeTextAndRounding) {
  EXPECT_EQ(PlaybackControl::TimeText(65, 185000), "01:05/03:05");
  EXPECT_EQ(PlaybackControl::TimeText(0, 0), "00:00/00:00");
  EXPECT_EQ(PlaybackControl::TimeText(3725, 3725000), "62:05/62:05");
  struct Case {
    std::int64_t pos, dur;
    int percent;
  };
  for (const Case c :
       {Case{1, 8, 12}, Case{1, 200, 0}, Case{1, 40, 2}, Case{3, 40, 8}, Case{5, 8, 62},
        Case{1, 3, 33}, Case{2, 3, 67}, Case{10, 10, 100}, Case{5, 0, 0}}) {
    // 1/8 = 12.5 -> 12; 1/40 = 2.5 -> 2; 3/40 = 7.5 -> 8; 5/8 = 62.5 -> 62 (halves to even).
    EXPECT_EQ(PlaybackControl::ProgressPercent(c.pos, c.dur), c.percent) << c.pos << "/" << c.dur;
  }
}

TEST_F(PlaybackControlTest, PlayFileStartsAndStopPlaybackResets) {
  AddSongs(1);
  control.set_title("Title 0");
  control.PlayFile("");
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
  control.PlayFile(queue.At(0)->FilePath.str());
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  EXPECT_FALSE(control.stopped_flag());
  EXPECT_TRUE(view.transport_playing);
  EXPECT_FALSE(view.stop_stopped);
  EXPECT_TRUE(view.timer);
  EXPECT_TRUE(view.add_lyrics) << "no lyric file: the add-lyrics label shows";
  ASSERT_NE(control.player(), nullptr);
  EXPECT_EQ(framework.script.volumes.back(), TPlayObject::VolumeForFraction(0.7));

  control.StopPlayback();
  EXPECT_EQ(control.player(), nullptr);
  EXPECT_TRUE(control.stopped_flag());
  EXPECT_FALSE(view.transport_playing);
  EXPECT_TRUE(view.stop_stopped);
  EXPECT_EQ(view.title, "");
  EXPECT_EQ(view.time, "");
  EXPECT_FALSE(view.add_lyrics);
}

TEST_F(PlaybackControlTest, FailedOpensAreWordedAfterPlayLockIsLetGo) {
  test::WriteFile(dir / "picture.mp3", "\x89PNG");
  test::WriteFile(dir / "broken.wma", "asf");
  test::WriteFile(dir / "no-decoder.wma", "asf");
  const std::string unsupported = "目前程序不支持本文件格式！";
  const std::string unreachable = "无法连接到网络音源，请检查网络连接后重试！";
  struct Case {
    std::string path;
    bool audio;
    MediaGraph::RenderResult render;
    std::string message;
    bool source_unreachable = false;
  };
  const Case cases[] = {
      {dir / "missing.mp3", true, MediaGraph::RenderResult::kSuccess,
       "要播放的文件：" + (dir / "missing.mp3") + " 已经不存在，无法播放！"},
      {dir / "picture.mp3", false, MediaGraph::RenderResult::kSuccess, unsupported},
      // A render the framework refuses, or builds only in part (a stream without a decoder),
      // is said so; its graph is never run, so nothing plays unseen behind "stopped".
      {dir / "broken.wma", true, MediaGraph::RenderResult::kError, unsupported},
      {dir / "no-decoder.wma", true, MediaGraph::RenderResult::kPartial, unsupported},
      // A network song whose source cannot be reached says so; a stream that arrives but
      // cannot be played, and a local file, keep the format message.
      {"http://127.0.0.1:9/song.mp3", true, MediaGraph::RenderResult::kError, unreachable, true},
      {"http://127.0.0.1:9/song.mp3", true, MediaGraph::RenderResult::kError, unsupported},
      {dir / "broken.wma", true, MediaGraph::RenderResult::kError, unsupported, true},
  };
  for (const Case& c : cases) {
    view.messages.clear();
    view.shown_under_lock.clear();
    framework.script.audio = c.audio;
    framework.script.renders = {c.render};
    framework.script.source_unreachable = c.source_unreachable;
    framework.script.runs = 0;
    control.PlayFile(c.path);
    EXPECT_EQ(control.play_state(), PlaybackControl::kStopped) << c.path;
    EXPECT_TRUE(control.stopped_flag()) << c.path;
    EXPECT_FALSE(view.timer) << c.path;
    if (c.render != MediaGraph::RenderResult::kSuccess) {
      EXPECT_EQ(framework.script.runs, 0) << c.path;
      EXPECT_FALSE(control.player()->graph().active()) << c.path;
    }
    ASSERT_EQ(view.messages.size(), 1u) << c.path;
    EXPECT_EQ(view.messages[0].text, c.message);
    EXPECT_EQ(view.messages[0].caption, "提示");
    EXPECT_EQ(view.shown_under_lock, std::vector<bool>{false}) << c.path;
    // tmStatus gives the idle look once and then sleeps: nothing is open to follow.
    EXPECT_TRUE(view.status_timer) << c.path;
    control.StatusTick();
    EXPECT_FALSE(view.progress_enabled) << c.path;
    EXPECT_EQ(view.progress, 0) << c.path;
    EXPECT_FALSE(view.status_timer) << c.path;
  }
  EXPECT_TRUE(prompter.asked().empty()) << "the core no longer prompts by itself";
}

TEST_F(PlaybackControlTest, OpenCompletesLaterAndThenStartsTheSong) {
  AddSongs(1);
  framework.script.answer_at_once = false;
  control.PlayFile(queue.At(0)->FilePath.str());
  EXPECT_TRUE(control.opening());
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
  EXPECT_TRUE(control.stopped_flag());
  EXPECT_FALSE(view.timer);
  EXPECT_TRUE(framework.script.volumes.empty());
  control.StatusTick();
  EXPECT_FALSE(view.progress_enabled);
  EXPECT_TRUE(view.status_timer) << "tmStatus keeps following an open in progress";
  framework.main.RunPending();
  EXPECT_FALSE(control.opening());
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  control.StatusTick();
  EXPECT_TRUE(view.progress_enabled);
  EXPECT_FALSE(control.stopped_flag());
  EXPECT_TRUE(view.timer);
  EXPECT_TRUE(view.transport_playing);
  EXPECT_FALSE(view.stop_stopped);
  EXPECT_EQ(framework.script.volumes.back(), TPlayObject::VolumeForFraction(0.7));
}

TEST_F(PlaybackControlTest, APendingOpenIsAbandonedByTheNextPlayOrAStop) {
  AddSongs(2);
  framework.script.answer_at_once = false;
  const std::string first = queue.At(0)->FilePath.str();
  const std::string second = queue.At(1)->FilePath.str();
  control.PlayFile(first);
  control.PlayFile(second);
  framework.main.RunPending();
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  ASSERT_NE(control.player(), nullptr);
  EXPECT_EQ(control.player()->file_name(), second);
  EXPECT_EQ(framework.script.runs, 1) << "only the second song was started";

  control.PlayFile(first);
  control.StopPlayback();
  framework.main.RunPending();
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
  EXPECT_FALSE(view.timer);
  EXPECT_EQ(framework.script.runs, 1);
}

TEST_F(PlaybackControlTest, ATaggedMp3RefusedAtFirstPlaysThroughTheRetry) {
  ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  test::WriteFile(dir / "tagged.mp3", Mp3Bytes(100, true));
  framework.script.answer_at_once = false;
  framework.script.renders = {MediaGraph::RenderResult::kError, MediaGraph::RenderResult::kSuccess};
  control.PlayFile(dir / "tagged.mp3");
  framework.main.RunPending();
  EXPECT_TRUE(control.opening()) << "the retry is on its way";
  ASSERT_TRUE(
      framework.main.RunUntil([&] { return control.play_state() == PlaybackControl::kPlaying; }));
  EXPECT_EQ(framework.script.rendered.size(), 2u);
  EXPECT_TRUE(view.messages.empty());
  control.StopPlayback();
  ::unsetenv("XDG_CACHE_HOME");
}

TEST_F(PlaybackControlTest, EndOfStreamPlaysTheNextSong) {
  AddSongs(2);
  control.PlayNext();
  ASSERT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  framework.Emit(MediaEvent::Kind::kEndOfStream);
  EXPECT_EQ(control.current_path(), queue.At(1)->FilePath.str());
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  framework.Emit(MediaEvent::Kind::kEndOfStream);  // the end of the list: stop
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
}

TEST_F(PlaybackControlTest, AnErrorMidSongStopsAndIsReportedWithTheEnginesText) {
  AddSongs(2);
  control.PlayNext();
  framework.Emit(MediaEvent::Kind::kStreamError, "Internal data stream error.");
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
  EXPECT_EQ(control.player(), nullptr);
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str()) << "no next song";
  ASSERT_EQ(view.messages.size(), 1u);
  EXPECT_EQ(view.messages[0].text, "播放时出错，已停止播放：Internal data stream error.");
  EXPECT_EQ(view.messages[0].icon, PromptIcon::kError);
  EXPECT_EQ(view.shown_under_lock, std::vector<bool>{false});
}

TEST_F(PlaybackControlTest, NextInEachModeAndTheEndOfTheList) {
  AddSongs(3);
  control.PlayNext();
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  EXPECT_EQ(control.title(), "Title 0");
  control.PlayNext();
  EXPECT_EQ(control.title(), "song1") << "an empty title falls back to the file title";
  control.PlayNext();
  control.PlayNext();  // mode 0 at the end: stop
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
  EXPECT_EQ(started.size(), 3u);

  control.PlayModeClick();  // 1: loop
  EXPECT_EQ(view.mode_look, 1);
  control.PlayNext();
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str()) << "loop wraps to the first";
  control.PlayModeClick();
  control.PlayModeClick();  // 3: the same song
  control.PlayNext();
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  control.PlayModeClick();
  EXPECT_EQ(queue.Mode(), 0);
  EXPECT_EQ(view.mode_look, 0);

  control.PlayNext();  // from entry 0: entry 1
  control.PlayPrevious();
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  EXPECT_EQ(control.title(), "Title 0");
}

TEST_F(PlaybackControlTest, PreviousTitleFallbackKeepsTheExtension) {
  AddSongs(3);
  control.PlayNext();
  control.PlayNext();
  control.PlayNext();
  control.PlayPrevious();  // entry 1 has no title
  EXPECT_EQ(control.title(), "song1.mp3");
}

TEST_F(PlaybackControlTest, PositionFollowUpAndTheEndOfASong) {
  AddSongs(2);
  control.PlayNext();
  TPlayObject* player = control.player();
  ASSERT_NE(player, nullptr);
  const std::int64_t duration = player->Duration();  // about 2.6 s
  view.time = "?";
  control.PositionTick();
  EXPECT_EQ(view.time, "?") << "position 0 ends the tick early";
  for (int i = 0; i < 5; ++i)
    player->ClockTick();  // 1000 ms
  control.PositionTick();
  EXPECT_EQ(view.title, "Title 0");
  EXPECT_EQ(view.time, PlaybackControl::TimeText(1, duration));
  EXPECT_EQ(view.progress, PlaybackControl::ProgressPercent(1, duration / 1000));
  // The clock reaching the estimated length does not end an MP3: a VBR stream may well be
  // longer than the frame reader thought. Its end of stream does.
  for (int i = 0; i < 100; ++i)
    player->ClockTick();
  control.PositionTick();
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  EXPECT_EQ(control.player(), player);
  framework.Emit(MediaEvent::Kind::kEndOfStream);
  EXPECT_EQ(control.current_path(), queue.At(1)->FilePath.str()) << "the next song starts";
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
}

TEST_F(PlaybackControlTest, FrameworkClockSongsEndWhenThePositionReachesTheLength) {
  for (const char* name : {"a.wma", "b.wma"}) {
    test::WriteFile(dir / name, "asf");
    queue.Add(-1, name, name, dir / name, "WMA", "", "", "", "", 0, 0);
  }
  control.PlayNext();
  framework.script.duration = 30'000'000;
  framework.script.position = 30'000'000;
  control.PositionTick();
  EXPECT_EQ(control.current_path(), dir / "b.wma");
}

TEST_F(PlaybackControlTest, PauseResumeAndThePlayButton) {
  AddSongs(1);
  control.PlayClick();  // no current path: the next entry
  ASSERT_EQ(control.play_state(), PlaybackControl::kPlaying);
  control.PausePlayback();
  EXPECT_EQ(control.play_state(), PlaybackControl::kPaused);
  EXPECT_FALSE(view.timer);
  EXPECT_FALSE(view.transport_playing);
  EXPECT_FALSE(control.player()->tick_timer().enabled());
  const int renders = static_cast<int>(framework.script.rendered.size());
  control.PlayClick();  // resumes, does not reload
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  EXPECT_TRUE(view.timer);
  EXPECT_TRUE(view.transport_playing);
  EXPECT_EQ(static_cast<int>(framework.script.rendered.size()), renders);
  control.PausePlayback();
  control.ResumeIfPaused();
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
}

TEST_F(PlaybackControlTest, MuteCarriesOverToTheNextSong) {
  AddSongs(2);
  control.PlayNext();
  control.MuteClick();
  EXPECT_TRUE(control.muted());
  EXPECT_TRUE(view.mute_look);
  EXPECT_EQ(framework.script.volumes.back(), -10000);
  control.PlayNext();
  EXPECT_EQ(framework.script.volumes.back(), -10000) << "a new song starts silent";
  control.VolumeChanged(50);  // ignored while muted
  EXPECT_EQ(framework.script.volumes.back(), -10000);
  control.MuteClick();
  EXPECT_EQ(framework.script.volumes.back(), TPlayObject::VolumeForFraction(0.7));
}

TEST_F(PlaybackControlTest, ProgressEnablingAndSeeking) {
  AddSongs(1);
  control.StatusTick();
  EXPECT_FALSE(view.progress_enabled);
  EXPECT_EQ(view.progress, 0);
  EXPECT_FALSE(view.status_timer) << "nothing open: tmStatus has nothing more to do";
  control.PlayNext();
  EXPECT_TRUE(view.status_timer);
  control.StatusTick();
  EXPECT_TRUE(view.progress_enabled);
  EXPECT_TRUE(view.status_timer);
  framework.script.duration = 1'000'000'000;
  control.ProgressDragged(50);
  ASSERT_FALSE(framework.script.seeks.empty());
  EXPECT_EQ(framework.script.seeks.back(), 500'000'000);
}

TEST_F(PlaybackControlTest, LyricsFollowThePosition) {
  AddSongs(1);
  test::WriteFile(dir / "song0.lrc", "[00:01.00]line\n");
  control.set_lyric_path(dir / "song0.lrc");
  control.PlayFile(queue.At(0)->FilePath.str());
  EXPECT_FALSE(view.add_lyrics);
  ASSERT_NE(control.lyrics(), nullptr);
  for (int i = 0; i < 6; ++i)
    control.player()->ClockTick();
  control.PositionTick();
  EXPECT_EQ(view.lyric_positions.back(), 1200);
  EXPECT_TRUE(view.lyric_boxes);
  control.StopPlayback();
  EXPECT_EQ(view.lyric_clears, 1);
}

TEST_F(PlaybackControlTest, ASongWithoutALyricFileShowsTheLyricItCarriesWhenItArrives) {
  AddSongs(2);
  const auto lyric = [](const char* first) {
    return LrcTimeIndex::FromTimedLines({{0, first}, {1000, "second"}});
  };
  control.PlayNext();
  ASSERT_EQ(lyric_requests.size(), 1u);
  EXPECT_EQ(lyric_requests[0].path, queue.At(0)->FilePath.str());
  EXPECT_TRUE(view.add_lyrics);

  // The answer for a song that is no longer playing is dropped.
  control.PlayNext();
  ASSERT_EQ(lyric_requests.size(), 2u);
  lyric_requests[0].done(lyric("old"));
  EXPECT_TRUE(view.song_lyric_displays.empty());

  lyric_requests[1].done(lyric("first"));
  ASSERT_EQ(view.song_lyric_displays, std::vector<std::string>{"first "});
  EXPECT_FALSE(view.add_lyrics) << "the song has a lyric: no invitation to add one";
  EXPECT_TRUE(view.lyric_boxes);
  for (int i = 0; i < 6; ++i)
    control.player()->ClockTick();
  control.PositionTick();
  EXPECT_EQ(view.lyric_positions.back(), 1200) << "the lyric follows the song";
  EXPECT_TRUE(view.lyric_boxes);

  // The next song has no lyric of its own: the boxes go with the old one.
  control.PlayPrevious();
  ASSERT_EQ(lyric_requests.size(), 3u);
  lyric_requests[2].done(LrcTimeIndex());
  EXPECT_EQ(view.song_lyric_displays.size(), 1u);
  EXPECT_TRUE(view.add_lyrics);
  for (int i = 0; i < 6; ++i)
    control.player()->ClockTick();
  control.PositionTick();
  EXPECT_FALSE(view.lyric_boxes);
}

TEST_F(PlaybackControlTest, ASongLyricArrivingAfterAStopOrALyricFileIsDropped) {
  AddSongs(1);
  control.PlayFile(queue.At(0)->FilePath.str());
  ASSERT_EQ(lyric_requests.size(), 1u);
  control.StopPlayback();
  lyric_requests[0].done(LrcTimeIndex::Unsynchronised({"stopped"}));
  EXPECT_TRUE(view.song_lyric_displays.empty());

  control.PlayFile(queue.At(0)->FilePath.str());
  ASSERT_EQ(lyric_requests.size(), 2u);
  test::WriteFile(dir / "song0.lrc", "[00:01.00]from the file\n");
  control.set_lyric_path(dir / "song0.lrc");
  control.SetupLyrics(dir / "song0.lrc");
  lyric_requests[1].done(LrcTimeIndex::Unsynchronised({"carried"}));
  EXPECT_TRUE(view.song_lyric_displays.empty()) << "the lyric file the user gave stays";

  // A song with a lyric file never asks for the lyric it carries.
  control.PlayFile(queue.At(0)->FilePath.str());
  EXPECT_EQ(lyric_requests.size(), 2u);
}

TEST_F(PlaybackControlTest, FlvSongsPlayThroughTheBridge) {
  control.set_title("clip");
  control.PlayFile("http://host/clip.flv");
  ASSERT_TRUE(flash_made);
  EXPECT_EQ(movie.vars["_root.fn"], "http://host/clip.flv");
  EXPECT_EQ(movie.vars["_root.volumn"], "70");
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  EXPECT_EQ(control.player(), nullptr);
  // The bar of an FLV song is the position follow-up's: tmStatus leaves it and sleeps.
  EXPECT_TRUE(view.status_timer);
  view.progress = 7;
  control.StatusTick();
  EXPECT_EQ(view.progress, 7);
  EXPECT_FALSE(view.status_timer);
  movie.vars["_root.CurTime"] = "01:05";
  movie.vars["_root.duration"] = "";
  movie.vars["_root.CurPress"] = "0.456";
  control.PositionTick();
  EXPECT_EQ(view.time, "01:05/00:00");
  EXPECT_EQ(view.progress, 45);
  movie.vars["_root.isStop"] = "true";
  control.PositionTick();  // the movie stopped: the next song (none here) -> stop
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);

  has_flash = false;
  control.PlayFile("/m/other.FLV");
  ASSERT_EQ(view.informed.size(), 1u);
  EXPECT_EQ(view.informed[0], "需要安装安装Flash9或者更高版本Flash插件才能正常运行程序！");

  // After an FLV song, an entry without a file still gets the idle look.
  control.StatusTick();
  ASSERT_FALSE(view.status_timer);
  TSongRecord blank;
  control.PlayEntry(&blank);
  EXPECT_TRUE(view.status_timer);
  control.StatusTick();
  EXPECT_EQ(view.progress, 0);
  EXPECT_FALSE(view.progress_enabled);
  EXPECT_FALSE(view.status_timer);
}

}  // namespace
}  // namespace miravon

namespace miravon {
namespace {

// The queue's next song is handed to the player while the current one plays; when it starts
// sounding the queue moves on to it without opening it again.
TEST_F(PlaybackControlTest, TheNextSongFollowsWithoutANewOpen) {
  AddSongs(3);
  std::size_t renders = 0;
  ASSERT_NO_FATAL_FAILURE(PlayFirstThenStartTheNext(&renders));
  EXPECT_EQ(control.current_path(), queue.At(1)->FilePath.str());
  EXPECT_EQ(queue.Current(), queue.At(1));
  EXPECT_EQ(started.back(), queue.At(1));
  EXPECT_EQ(control.title(), "song1");  // no tag title: the file's
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  EXPECT_EQ(framework.script.next, queue.At(2)->FilePath.str());
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(control.current_path(), queue.At(2)->FilePath.str());
  EXPECT_EQ(framework.script.next, "") << "the end of an in-order queue has nothing to follow";
}

// Tracks of one album file queued in order play on in one stream: the player is told the songs
// that follow, and the queue moves with each track's start without a new open.
TEST_F(PlaybackControlTest, TracksOfOneAlbumFilePlayOnInOneStream) {
  test::WriteFile(dir / "album.wav", std::string(44, '\0'));
  test::WriteFile(dir / "album.cue",
                  "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                  " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n TRACK 03 AUDIO\n  INDEX 01 00:02:00\n");
  for (const char* track : {"01", "02", "03"})
    queue.Add(-1, "album.wav", track, dir / "album.wav/" + track, "WAV", "", "", "", "", 0, 0);
  queue.SetMode(TMusicFileList::kLoop);
  control.PlayNext();
  ASSERT_EQ(control.current_path(), dir / "album.wav/01");
  EXPECT_EQ(framework.script.following, (std::vector<std::int64_t>{20'000'000, -1}));
  const std::size_t renders = framework.script.rendered.size();
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(control.current_path(), dir / "album.wav/02");
  EXPECT_EQ(queue.Current(), queue.At(1));
  EXPECT_EQ(control.title(), "02");
  EXPECT_EQ(framework.script.rendered.size(), renders);
  // The last track ends with its stream; looping, the first track then opens again.
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(control.current_path(), dir / "album.wav/03");
  framework.Emit(MediaEvent::Kind::kEndOfStream);
  EXPECT_EQ(control.current_path(), dir / "album.wav/01");
  EXPECT_EQ(framework.script.rendered.size(), renders + 1);
}

// When the queue changes after the next song was prepared, the queue's own next song plays: the
// prepared one is given up and the new one opens as usual.
TEST_F(PlaybackControlTest, AQueueChangedAfterThePreparationOpensItsOwnNextSong) {
  AddSongs(3);
  control.PlayNext();
  ASSERT_EQ(framework.script.next, queue.At(1)->FilePath.str());
  const std::string third = queue.At(2)->FilePath.str();
  queue.Remove(queue.At(1));
  const std::size_t renders = framework.script.rendered.size();
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(control.current_path(), third);
  EXPECT_EQ(framework.script.rendered.size(), renders + 1);
  EXPECT_EQ(framework.script.rendered.back(), third);
}

// Random play draws its next song ahead: the draw is handed to the player, and when it starts
// sounding the queue takes that same song without a new open. A press of the next button plays
// the song drawn, opened as before.
TEST_F(PlaybackControlTest, RandomPlayPreparesTheSongItDrawsAhead) {
  AddSongs(5);  // the fixture's source answers 0: the first candidate each time
  queue.SetMode(TMusicFileList::kRandom);
  std::size_t renders = 0;
  ASSERT_NO_FATAL_FAILURE(PlayFirstThenStartTheNext(&renders));
  EXPECT_EQ(queue.Current(), queue.At(1));
  EXPECT_FALSE(queue.IsPending(queue.At(1)));
  EXPECT_EQ(control.current_path(), queue.At(1)->FilePath.str());
  EXPECT_EQ(framework.script.next, queue.At(2)->FilePath.str());

  // The user's next press: the song drawn opens.
  control.PlayNext();
  EXPECT_EQ(control.current_path(), queue.At(2)->FilePath.str());
  EXPECT_EQ(framework.script.rendered.size(), renders + 1);
  EXPECT_EQ(framework.script.next, queue.At(3)->FilePath.str());

  // The queue changed after the graph took the song drawn: the song that began is still one
  // the cycle had not played, so the queue takes it rather than cutting it off.
  queue.Add(-9, "late.mp3", "", dir / "late.mp3", "MP3", "", "", "", "", 0, 0);
  ASSERT_EQ(queue.PeekNext(), nullptr);
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(framework.script.rendered.size(), renders + 1);
  EXPECT_EQ(queue.Current(), queue.At(3));
  EXPECT_EQ(control.current_path(), queue.At(3)->FilePath.str());
  EXPECT_EQ(queue.PendingCount(), 2u);  // entry 4 and the late one
}

// A song with a next one prepared is not cut at its last second: it ends with its stream (or at
// its full length); without a next one, the clock's last second still ends it.
TEST_F(PlaybackControlTest, APreparedNextSongKeepsTheLastSecondOfTheCurrentOne) {
  for (const char* name : {"a.wma", "b.wma"}) {
    test::WriteFile(dir / name, "asf");
    queue.Add(-1, name, name, dir / name, "WMA", "", "", "", "", 0, 0);
  }
  control.PlayNext();
  framework.script.duration = 30'500'000;  // 3.05 s
  framework.script.position = 30'200'000;  // in its last second
  control.PositionTick();
  EXPECT_EQ(control.current_path(), dir / "a.wma");
  framework.script.position = 30'500'000;
  control.PositionTick();
  EXPECT_EQ(control.current_path(), dir / "b.wma");
  framework.script.position = 30'200'000;  // the last song: nothing prepared
  control.PositionTick();
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
}

TEST(PlaybackLoudness, AnAlbumPlayedInOrderKeepsItsAlbumGain) {
  TMusicFileList queue{[](std::size_t) { return std::size_t{0}; }};
  queue.Add(-1, "1.flac", "1", "/m/1.flac", "FLAC", "", "A", "", "", 0, 0);
  queue.Add(-2, "2.flac", "2", "/m/2.flac", "FLAC", "", "A", "", "", 0, 0);
  queue.Add(-3, "3.flac", "3", "/m/3.flac", "FLAC", "", "B", "", "", 0, 0);
  queue.Add(-4, "4.flac", "4", "/m/4.flac", "FLAC", "", "", "", "", 0, 0);
  struct Case {
    const char* setting;
    std::int16_t mode;
    std::size_t entry;
    LoudnessMode expected;
  };
  const Case cases[] = {
      {"off", TMusicFileList::kSequential, 0, LoudnessMode::kOff},
      {"album", TMusicFileList::kRandom, 2, LoudnessMode::kAlbum},
      {"track", TMusicFileList::kSequential, 0, LoudnessMode::kAlbum},  // "A" follows
      {"track", TMusicFileList::kLoop, 1, LoudnessMode::kAlbum},        // "A" before it
      {"track", TMusicFileList::kSequential, 2, LoudnessMode::kTrack},  // alone of "B"
      {"track", TMusicFileList::kSequential, 3, LoudnessMode::kTrack},  // no album at all
      {"track", TMusicFileList::kRandom, 0, LoudnessMode::kTrack},      // not in order
      {"track", TMusicFileList::kRepeatOne, 0, LoudnessMode::kTrack},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.setting) + " " + std::to_string(c.mode) + " " +
                 std::to_string(c.entry));
    queue.SetMode(c.mode);
    EXPECT_EQ(PlaybackControl::LoudnessFor(c.setting, queue, queue.At(c.entry)), c.expected);
  }
}

}  // namespace
}  // namespace miravon
