/*
 * Tests PlaybackMpris as the MPRIS player side of a real PlayerSession driven by a fake media
 * framework with manual timers. The fixture queues two songs, the first named with non-ASCII text,
 * a space and a #, so track metadata and URL encoding can be checked. Each test builds its own
 * PlaybackMpris with hooks deciding which URI schemes play, where opened songs go and where
 * command links go; added captures what add_and_play receives.
 */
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
  // Before any song is opened the track id is 0; Play opens the first queued song as id 1 and Next
  // moves to id 2.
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
  // The space and # in the file name appear as %20 and %23, so the whole name stays one path
  // segment.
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
  // Pause with nothing open leaves the state Stopped, and PlayPause from there starts the first
  // song.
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
  // Volume is scaled by 100 into the session: 0.333 becomes 33, and reading back gives 33 / 100 =
  // 0.33 rather than the value set.
  mpris.SetVolume(0.333);
  EXPECT_EQ(session.volume(), 33);
  EXPECT_DOUBLE_EQ(mpris.Volume(), 0.33);
  mpris.SetPlayMode(2);
  EXPECT_EQ(session.play_mode(), 2);
  // Half the length in microseconds goes through the session's own units and back, so only a match
  // within 1000 µs is required.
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
  // A fresh PlaybackMpris per case, because the hooks are moved into it at construction.
  for (const Case& c : cases) {
    PlaybackMprisHooks hooks;
    // With http off only file is offered and every other scheme is dropped; with it on, http and
    // https join, https plays as given and ftp is still dropped. A file URI reaches add_and_play
    // as its decoded local path.
    hooks.http_playable = [http = c.http] { return http; };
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

TEST_F(SessionMprisTest, CommandLinksGoToTheirHandlerNotToTheList) {
  struct Case {
    const char* uri;
    std::vector<std::string> links;
    std::vector<std::string> added;
  };
  // Links are recognised by a peloplayer/// marker, matched without regard to case anywhere in the
  // URI; a plain peloplayer path segment without the three slashes is an ordinary http song.
  const std::vector<Case> cases = {
      {"peloplayer///play/song/12/1", {"peloplayer///play/song/12/1"}, {}},
      // Found anywhere, as a page's relative link resolves against its address.
      {"http://h/x/peloplayer///play/album/3", {"http://h/x/peloplayer///play/album/3"}, {}},
      {"PeloPlayer///download/song/5/", {"PeloPlayer///download/song/5/"}, {}},
      {"http://h/peloplayer/play.mp3", {}, {"http://h/peloplayer/play.mp3"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> links;
    PlaybackMprisHooks hooks;
    hooks.http_playable = [] { return true; };
    hooks.add_and_play = [this](const std::vector<std::string>& files) { added = files; };
    hooks.command_link = [&links](const std::string& link) { links.push_back(link); };
    PlaybackMpris mpris(session, std::move(hooks));
    added.clear();
    mpris.OpenUri(c.uri);
    EXPECT_EQ(links, c.links) << c.uri;
    EXPECT_EQ(added, c.added) << c.uri;
  }
  // Without a handler a command link does nothing (it is never taken for a song).
  PlaybackMprisHooks hooks;
  hooks.http_playable = [] { return true; };
  hooks.add_and_play = [this](const std::vector<std::string>& files) { added = files; };
  added.clear();
  PlaybackMpris mpris(session, std::move(hooks));
  // Though http is playable, a URI carrying the marker is not added when no command_link hook is
  // set.
  mpris.OpenUri("http://h/peloplayer///play/song/1/1");
  EXPECT_TRUE(added.empty());
}

}  // namespace
}  // namespace miravon
