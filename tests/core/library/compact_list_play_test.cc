/*
 * Checks that choosing an entry in the compact list plays that entry through a PlayerSession built
 * from fakes. Each test adds songs to the now-playing queue and calls PlayCompactEntry. It then
 * compares the session's path, lyric, title, state and queue cursor against what an observer was
 * told. A record that is not in the queue must leave the session stopped and the cursor unset.
 */
#include "core/library/compact_list.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include "core/playback/fake_media.h"
#include "core/playback/player_session.h"
#include "support/hand_timer.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

// Keeps only the latest entry and title the session announced, so a test can compare them with the
// session's own state.
struct EntryRecorder final : PlayerObserver {
  TSongRecord* entry = nullptr;
  std::string title;
  void OnPlayingEntryChanged(TSongRecord* r) override { entry = r; }
  void OnTitleText(const std::string& t) override { title = t; }
};

class CompactListPlayTest : public ::testing::Test {
 protected:
  // The fixture members declared before session are built first, so the pointers Parts() hands
  // over are already valid. The destructor removes the observer before recorder is destroyed.
  CompactListPlayTest() : session(Parts()) { session.AddObserver(&recorder); }
  ~CompactListPlayTest() override { session.RemoveObserver(&recorder); }

  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    // Every timer request gets a HandTimer; the delay and callback passed in are ignored here.
    p.timers = [](std::chrono::milliseconds, std::function<void()>) {
      return std::make_unique<test::HandTimer>();
    };
    p.main_thread = &main_thread;
    // No lyric display, no flash bridge and no flash player, so playing needs none of those parts.
    p.lyric_display = [](const std::string&) { return nullptr; };
    p.flash_bridge = [] { return nullptr; };
    p.has_flash_player = [](int) { return false; };
    return p;
  }

  TSongRecord* AddSong(const std::string& name, const std::string& title, const std::string& artist,
                       const std::string& lyrics = "") {
    // A real file is written first so the queued entry's path exists on disk.
    const std::string path = dir / name;
    test::WriteFile(path, test::Mp3Bytes(100, false));
    return session.NowPlaying().Add(-1, name, title, path, "MP3", artist, "", "", lyrics, 3, 0);
  }

  test::TempDir dir;
  test::ScriptedPrompter prompter;
  test::FakeFramework framework;
  test::ManualMainThread main_thread;
  EntryRecorder recorder;
  PlayerSession session;
};

TEST_F(CompactListPlayTest, PlaysTheEntryUnderItsTitleAndMovesTheCursorToIt) {
  AddSong("a.mp3", "First", "A");
  TSongRecord* second = AddSong("b.mp3", "Vol. 2", "X", "/lyrics/b.lrc");
  AddSong("c.mp3", "Third", "C");
  session.set_video_mode(true);

  ASSERT_TRUE(PlayCompactEntry(session, second));
  EXPECT_EQ(session.current_path(), second->FilePath.str());
  EXPECT_EQ(session.lyric_path(), "/lyrics/b.lrc");
  EXPECT_EQ(session.title(), "Vol - X");
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_FALSE(session.video_mode());
  EXPECT_EQ(session.PlayingRecord(), second);
  EXPECT_EQ(recorder.entry, second);
  EXPECT_EQ(session.NowPlaying().Current(), second);
  EXPECT_EQ(session.NowPlaying().Index(), 1);
  // The next song follows the one chosen.
  session.PlayNext();
  EXPECT_EQ(session.PlayingRecord(), session.NowPlaying().At(2));
}

TEST_F(CompactListPlayTest, ARecordOutsideTheQueuePlaysNothing) {
  TSongRecord* first = AddSong("a.mp3", "First", "A");
  // The copy has the same fields but a different address, and it is still rejected.
  TSongRecord stranger = *first;
  EXPECT_FALSE(PlayCompactEntry(session, &stranger));
  EXPECT_FALSE(PlayCompactEntry(session, nullptr));
  EXPECT_EQ(session.state(), PlayState::kStopped);
  EXPECT_EQ(session.current_path(), "");
  EXPECT_EQ(session.PlayingRecord(), nullptr);
  EXPECT_EQ(session.NowPlaying().Index(), -1);
}

}  // namespace
}  // namespace miravon
