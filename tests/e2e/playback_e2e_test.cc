// Starts the real program on a private session bus with a silent audio sink, plays MP3 files
// made in code and follows playback from outside through MPRIS, as a desktop's media controls do.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <thread>
#include <vector>

#include "core/playback/fake_media.h"
#include "mpris_e2e_support.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace test;

class PlaybackE2E : public ProgramTest {
 protected:
  void SetUp() override {
    // Three silent songs of about 3 s (115 frames of 26 ms).
    for (int i = 0; i < 3; ++i) {
      songs.push_back(home / ("song" + std::to_string(i) + ".mp3"));
      test::WriteFile(songs.back(), test::Mp3Bytes(115, false));
    }
  }

  std::vector<std::string> songs;
};

TEST_F(PlaybackE2E, PlayPauseSeekAndTheEndOfTheList) {
  Start(songs[0]);
  EXPECT_EQ(Title(), "song0");
  const long long first = PositionUs();
  EXPECT_TRUE(WaitFor([&] { return PositionUs() > first + 300'000; }, 5s)) << "position advances";

  Call("Pause");
  EXPECT_TRUE(WaitFor([] { return Status() == "Paused"; }, 3s));
  const long long paused_at = PositionUs();
  std::this_thread::sleep_for(600ms);
  EXPECT_EQ(PositionUs(), paused_at) << "a paused song stands still";
  Call("PlayPause");
  EXPECT_TRUE(WaitFor([] { return Status() == "Playing"; }, 3s));

  // Seeking to the start and then 2 s forward.
  Call("Seek", "int64:-10000000");
  EXPECT_LT(PositionUs(), 600'000);
  Call("Seek", "int64:2000000");
  EXPECT_GE(PositionUs(), 1'800'000);

  // Mode 0 ("顺序播放", no loop): the song ends and, being the last, playback stops.
  SetProperty("LoopStatus", "string:None");
  EXPECT_TRUE(WaitFor([] { return Status() == "Stopped"; }, 6s)) << Get("PlaybackStatus");
  EXPECT_EQ(Quit(), 0);
}

TEST_F(PlaybackE2E, NextInEachPlayMode) {
  Start(songs[0]);
  // OpenUri adds a song to the now-playing list and plays it, as a drop does.
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:file://" + songs[1]);
  EXPECT_TRUE(WaitFor([] { return Title() == "song1"; }, 5s));
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:file://" + songs[2]);
  EXPECT_TRUE(WaitFor([] { return Title() == "song2"; }, 5s));

  // Mode 1 (loop): from the last song Next wraps to the first.
  SetProperty("LoopStatus", "string:Playlist");
  EXPECT_NE(Get("LoopStatus").find("Playlist"), std::string::npos);
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Title() == "song0"; }, 5s)) << Title();
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Title() == "song1"; }, 5s)) << Title();

  // Mode 3 (one song): Next plays the same song again.
  SetProperty("LoopStatus", "string:Track");
  Call("Next");
  std::this_thread::sleep_for(300ms);
  EXPECT_EQ(Title(), "song1");
  EXPECT_EQ(Status(), "Playing");

  // Mode 2 (random): three Nexts play each song once, never the same twice in a row.
  SetProperty("Shuffle", "boolean:true");
  EXPECT_NE(Get("Shuffle").find("true"), std::string::npos);
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    Call("Next");
    std::this_thread::sleep_for(300ms);
    seen.push_back(Title());
    EXPECT_EQ(Status(), "Playing");
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"song0", "song1", "song2"}));

  // Mode 0: Next from the last song stops.
  SetProperty("LoopStatus", "string:None");
  Send("org.mpris.MediaPlayer2.Player.OpenUri string:file://" + songs[2]);
  EXPECT_TRUE(WaitFor([] { return Title() == "song2"; }, 5s));
  Call("Next");
  EXPECT_TRUE(WaitFor([] { return Status() == "Stopped"; }, 3s));
  EXPECT_EQ(Quit(), 0);
}

}  // namespace
}  // namespace miravon
