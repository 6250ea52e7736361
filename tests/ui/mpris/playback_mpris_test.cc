#include "ui/mpris/playback_mpris.h"

#include <gtest/gtest.h>

#include "core/library/play_queue.h"
#include "core/playback/fake_media.h"
#include "core/playback/fake_playback.h"
#include "core/playback/flash_bridge.h"
#include "core/playback/player_session.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// The transitional player over a PlaybackControl that a window owns.
class PlaybackMprisTest : public ::testing::Test {
 protected:
  PlaybackMprisTest() : control(view, Deps()), mpris(control, Hooks()) {
    for (int i = 0; i < 3; ++i) {
      const std::string path = dir / ("s" + std::to_string(i) + ".mp3");
      test::WriteFile(path, test::Mp3Bytes(100, false));
      queue.Add(-(i + 1), "s.mp3", "Song " + std::to_string(i), path, "MP3", "Singer", "Album", "",
                "", 0, 0);
    }
  }
  PlaybackDependencies Deps() {
    PlaybackDependencies d;
    d.framework = &framework;
    d.timers = test::ManualTimers();
    d.now_playing = [this] { return &queue; };
    return d;
  }
  PlaybackMprisHooks Hooks() {
    PlaybackMprisHooks h;
    h.now_playing = [this] { return &queue; };
    h.add_and_play = [this](const std::vector<std::string>& files) { added = files; };
    h.volume_position = [this] { return view.volume; };
    h.set_volume_position = [this](int v) { view.volume = v; };
    return h;
  }

  test::TempDir dir;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  test::FakeView view;
  TMusicFileList queue{[](std::size_t) { return std::size_t{0}; }};
  PlaybackControl control;
  PlaybackMpris mpris;
  std::vector<std::string> added;
};

TEST_F(PlaybackMprisTest, TransportGoesThroughThePlaybackOperations) {
  EXPECT_EQ(mpris.PlaybackStatus(), "Stopped");
  EXPECT_FALSE(mpris.CanSeek());
  mpris.Play();
  EXPECT_EQ(mpris.PlaybackStatus(), "Playing");
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  mpris.PlayPause();
  EXPECT_EQ(mpris.PlaybackStatus(), "Paused");
  mpris.PlayPause();
  EXPECT_EQ(mpris.PlaybackStatus(), "Playing");
  mpris.Pause();
  mpris.Play();
  EXPECT_EQ(mpris.PlaybackStatus(), "Playing");
  mpris.Next();
  EXPECT_EQ(control.current_path(), queue.At(1)->FilePath.str());
  mpris.Previous();
  EXPECT_EQ(control.current_path(), queue.At(0)->FilePath.str());
  mpris.Stop();
  EXPECT_EQ(mpris.PlaybackStatus(), "Stopped");
}

TEST_F(PlaybackMprisTest, MetadataPositionAndSeeking) {
  const int first_id = mpris.CurrentTrack().id;
  mpris.Play();
  const MprisTrack track = mpris.CurrentTrack();
  EXPECT_NE(track.id, first_id);
  EXPECT_EQ(track.title, "Song 0");
  EXPECT_EQ(track.artist, "Singer");
  EXPECT_EQ(track.album, "Album");
  EXPECT_TRUE(track.url.startsWith("file:///"));
  EXPECT_EQ(track.length_us, control.DurationMs() * 1000);
  EXPECT_GT(track.length_us, 0);
  EXPECT_EQ(mpris.CurrentTrack().id, track.id) << "the same song keeps its id";
  EXPECT_TRUE(mpris.CanSeek());
  mpris.SetPositionUs(track.length_us / 2);
  EXPECT_NEAR(static_cast<double>(mpris.PositionUs()), track.length_us / 2.0, 1000.0);
}

TEST_F(PlaybackMprisTest, ModesVolumeAndOpenUri) {
  mpris.SetPlayMode(3);
  EXPECT_EQ(queue.Mode(), 3);
  EXPECT_EQ(view.mode_look, 3) << "the mode button shows it";
  mpris.SetPlayMode(1);
  EXPECT_EQ(mpris.PlayMode(), 1);
  mpris.SetPlayMode(7);
  EXPECT_EQ(mpris.PlayMode(), 1);
  EXPECT_DOUBLE_EQ(mpris.Volume(), 0.7);
  mpris.SetVolume(0.25);
  EXPECT_EQ(view.volume, 25);
  mpris.SetVolume(3);
  EXPECT_EQ(view.volume, 100);
  mpris.OpenUri("file:///music/%E6%99%B4%E5%A4%A9.mp3");
  EXPECT_EQ(added, std::vector<std::string>{"/music/晴天.mp3"});
  mpris.OpenUri("http://host/a.mp3");
  EXPECT_EQ(added, std::vector<std::string>{"/music/晴天.mp3"}) << "http does not play here";
}

// The player over the session.
class SessionMprisTest : public ::testing::Test {
 protected:
  SessionMprisTest() : session(Parts()) {
    for (const char* name : {"晴天 #1.mp3", "b.mp3"}) {
      const std::string path = dir / name;
      test::WriteFile(path, test::Mp3Bytes(100, false));
      session.NowPlaying().Add(-1, name, std::string("Song ") + name, path, "MP3", "周杰伦",
                               "叶惠美", "", "", 0, 0);
    }
  }
  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::ManualTimer>();
    };
    return p;
  }
  test::TempDir dir;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  PlayerSession session;
  std::vector<std::string> added;
};

TEST_F(SessionMprisTest, TheTrackIsTheOpenedSongWithAnEncodedUrl) {
  PlaybackMpris mpris(session, {});
  EXPECT_EQ(mpris.CurrentTrack().id, 0) << "no song yet";
  mpris.Play();
  const MprisTrack track = mpris.CurrentTrack();
  EXPECT_EQ(track.id, 1);
  EXPECT_EQ(track.title, "Song 晴天 #1.mp3");
  EXPECT_EQ(track.artist, "周杰伦");
  EXPECT_EQ(track.album, "叶惠美");
  EXPECT_EQ(track.length_us, session.DurationMs() * 1000);
  EXPECT_GT(track.length_us, 0);
  const std::string url = track.url.toStdString();
  EXPECT_EQ(url.rfind("file:///", 0), 0u) << url;
  EXPECT_NE(url.find("/%E6%99%B4%E5%A4%A9%20%231.mp3"), std::string::npos) << url;
  mpris.Next();
  EXPECT_EQ(mpris.CurrentTrack().id, 2);
  mpris.Stop();
  EXPECT_EQ(mpris.PlaybackStatus(), "Stopped");
  EXPECT_EQ(mpris.CurrentTrack().id, 2) << "the last song stays the track after a stop";
  EXPECT_FALSE(mpris.CanSeek());
}

TEST_F(SessionMprisTest, CallsGoThroughTheSession) {
  PlaybackMpris mpris(session, {});
  mpris.Pause();
  EXPECT_EQ(mpris.PlaybackStatus(), "Stopped") << "nothing to pause";
  mpris.PlayPause();
  EXPECT_EQ(mpris.PlaybackStatus(), "Playing");
  mpris.Play();
  EXPECT_EQ(mpris.CurrentTrack().id, 1) << "play while playing opens nothing";
  mpris.PlayPause();
  EXPECT_EQ(session.state(), PlayState::kPaused);
  mpris.Play();
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  mpris.SetVolume(0.333);
  EXPECT_EQ(session.volume(), 33);
  EXPECT_DOUBLE_EQ(mpris.Volume(), 0.33);
  mpris.SetPlayMode(2);
  EXPECT_EQ(session.play_mode(), 2);
  mpris.SetPositionUs(mpris.CurrentTrack().length_us / 2);
  EXPECT_NEAR(static_cast<double>(mpris.PositionUs()), mpris.CurrentTrack().length_us / 2.0,
              1000.0);
}

TEST_F(SessionMprisTest, SchemesAndOpenUriFollowWhatPlays) {
  struct Case {
    bool http;
    QStringList schemes;
    const char* uri;
    std::vector<std::string> added;
  };
  const std::vector<Case> cases = {
      {false, {"file"}, "file:///m/%E6%99%B4.mp3", {"/m/晴.mp3"}},
      {false, {"file"}, "http://host/a.mp3", {}},
      {false, {"file"}, "smb://host/a.mp3", {}},
      {true, {"file", "http", "https"}, "https://host/a.mp3", {"https://host/a.mp3"}},
      {true, {"file", "http", "https"}, "ftp://host/a.mp3", {}},
  };
  for (const Case& c : cases) {
    PlaybackMprisHooks hooks;
    hooks.http_playable = c.http;
    hooks.add_and_play = [this](const std::vector<std::string>& files) { added = files; };
    PlaybackMpris mpris(session, std::move(hooks));
    added.clear();
    EXPECT_EQ(mpris.SupportedUriSchemes(), c.schemes) << c.uri;
    mpris.OpenUri(c.uri);
    EXPECT_EQ(added, c.added) << c.uri;
  }
  PlaybackMprisHooks hooks;
  hooks.mime_types = {"audio/mpeg"};
  PlaybackMpris mpris(session, std::move(hooks));
  EXPECT_EQ(mpris.SupportedMimeTypes(), QStringList{"audio/mpeg"});
}

}  // namespace
}  // namespace miravon
