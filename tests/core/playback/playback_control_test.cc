#include "core/playback/playback_control.h"

#include <gtest/gtest.h>

#include <map>

#include "core/library/play_queue.h"
#include "core/playback/flash_bridge.h"
#include "core/playback/play_object.h"
#include "core/ports/flash_movie.h"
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
  PlaybackControlTest() : bridge(movie), control(view, Deps()) {}

  PlaybackDependencies Deps() {
    PlaybackDependencies d;
    d.framework = &framework;
    d.timers = ManualTimers();
    d.now_playing = [this] { return &queue; };
    d.flash_bridge = [this] {
      flash_made = true;
      return &bridge;
    };
    d.existing_flash_bridge = [this] { return flash_made ? &bridge : nullptr; };
    d.has_flash_player = [this](int) { return has_flash; };
    d.on_entry_started = [this](TSongRecord* r) { started.push_back(r); };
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

TEST_F(PlaybackControlTest, FailedOpenLeavesEverythingStopped) {
  control.PlayFile(dir / "missing.mp3");
  EXPECT_EQ(control.play_state(), PlaybackControl::kStopped);
  EXPECT_TRUE(control.stopped_flag());
  EXPECT_FALSE(view.timer);
  EXPECT_EQ(prompter.asked().size(), 1u);  // the player's own message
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
  for (int i = 0; i < 100; ++i)
    player->ClockTick();
  control.PositionTick();
  EXPECT_EQ(control.current_path(), queue.At(1)->FilePath.str()) << "the next song starts";
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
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
  control.PlayNext();
  control.StatusTick();
  EXPECT_TRUE(view.progress_enabled);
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

TEST_F(PlaybackControlTest, FlvSongsPlayThroughTheBridge) {
  control.set_title("clip");
  control.PlayFile("http://host/clip.flv");
  ASSERT_TRUE(flash_made);
  EXPECT_EQ(movie.vars["_root.fn"], "http://host/clip.flv");
  EXPECT_EQ(movie.vars["_root.volumn"], "70");
  EXPECT_EQ(control.play_state(), PlaybackControl::kPlaying);
  EXPECT_EQ(control.player(), nullptr);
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
}

}  // namespace
}  // namespace miravon
