/*
 * Tests PlayerSession against a fake media framework, hand-driven timers and a manual main-thread
 * queue, checking what observers are told, in which order, and how a session's state moves across
 * playing, pausing, stopping, seeking and changing songs. The fixture builds one session from
 * PlayerSessionParts whose factories record timer intervals and hand back HandTimers, and a
 * Recorder turns every observer call into a short string. Take drains those strings so each check
 * sees only what one operation told. QueuedOpenTest turns on deferred opens, so a song's open
 * completes only when the test runs framework.main. The last test gives the session a background
 * TaskRunner and reads a lyric from an ID3 tag built byte by byte.
 */
#include "core/playback/player_session.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "core/base/settings.h"
#include "core/base/utilities.h"
#include "core/library/play_queue.h"
#include "core/playback/flash_bridge.h"
#include "core/playback/play_object.h"
#include "core/playback/player_state_keeper.h"
#include "core/ports/task_runner.h"
#include "fake_media.h"
#include "fake_playback.h"
#include "support/hand_timer.h"
#include "support/manual_main_thread.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::FakeFramework;
using test::Mp3Bytes;

// Writes what the observers are told as short words, so a test compares whole sequences.
struct Recorder final : PlayerObserver {
  // Each notification in arrival order, as one short phrase such as "state playing" or "track Song
  // 0"; Take moves them out for comparison.
  std::vector<std::string> events;
  // Title texts and transport looks are kept apart from events, so the step sequences compared
  // elsewhere never contain them.
  std::vector<std::string> titles;
  std::vector<bool> transport;
  // Set by both a track change and a tag edit, so it always holds the last TrackInfo the session
  // announced.
  TrackInfo last_track;
  // Lets a test act in the middle of a notification, while the session is still telling its
  // observers.
  std::function<void()> on_state;  // run inside OnStateChanged

  // Any state other than playing or paused is written as "stopped".
  static std::string Name(PlayState s) {
    return s == PlayState::kPlaying ? "playing" : s == PlayState::kPaused ? "paused" : "stopped";
  }
  void OnStateChanged(PlayState s) override {
    events.push_back("state " + Name(s));
    if (on_state)
      on_state();
  }
  void OnTrackChanged(const TrackInfo& t) override {
    last_track = t;
    events.push_back("track " + t.title);
  }
  void OnTrackEdited(const TrackInfo& t) override {
    last_track = t;
    events.push_back("edited " + t.title + "/" + t.artist + "/" + t.album);
  }
  void OnDurationKnown(std::int64_t ms) override {
    events.push_back("duration " + std::to_string(ms));
  }
  void OnVolumeChanged(int v) override { events.push_back("volume " + std::to_string(v)); }
  void OnMuteChanged(bool m) override { events.push_back(m ? "muted" : "unmuted"); }
  void OnPlayModeChanged(int m) override { events.push_back("mode " + std::to_string(m)); }
  void OnSeeked(std::int64_t ms) override { events.push_back("seeked " + std::to_string(ms)); }
  void OnNowPlayingChanged() override { events.push_back("queue"); }
  // A null record is written as "entry none", which is what RemoveEntry of the playing entry
  // tells.
  void OnPlayingEntryChanged(TSongRecord* r) override {
    events.push_back(r ? "entry " + r->MusicName.str() : "entry none");
  }
  // Closes each operation that told anything; operations that change nothing tell no "settled"
  // either, as the step table below expects.
  void OnSettled() override { events.push_back("settled"); }
  void OnTitleText(const std::string& t) override { titles.push_back(t); }
  void OnTransportLook(bool playing) override { transport.push_back(playing); }
};

// Builds one session per test and records every observer call through the recorder member.
class PlayerSessionTest : public ::testing::Test {
 protected:
  // The session is built in the initializer list, so every member it uses through Parts
  // (framework, intervals, timers, posted) is declared, and therefore built, before it. The
  // recorder is added only after construction, so nothing told during construction is recorded.
  PlayerSessionTest() : session(Parts()) { session.AddObserver(&recorder); }

  PlayerSessionParts Parts() {
    PlayerSessionParts p;
    p.framework = &framework;
    // Records each requested interval and keeps a raw pointer to the HandTimer whose ownership
    // goes to the session. Creation order gives the indexes used by TimersAreTheSessionsOwn. The
    // pointers stay valid only while the session lives.
    p.timers = [this](std::chrono::milliseconds interval, std::function<void()>) {
      intervals.push_back(interval.count());
      auto timer = std::make_unique<test::HandTimer>();
      timers.push_back(timer.get());
      return timer;
    };
    p.main_thread = &posted;
    p.video_place.owner = [] { return std::uintptr_t{91}; };
    p.video_place.width = [] { return 320; };
    p.video_place.height = [] { return 240; };
    // Both factories give nothing, so no lyric window and no flash bridge exist in these tests.
    p.lyric_display = [](const std::string&) { return nullptr; };
    p.flash_bridge = [] { return nullptr; };
    p.has_flash_player = [](int) { return false; };
    // The random source always picks index 0.
    p.random = [](std::size_t) { return std::size_t{0}; };
    return p;
  }

  // Songs of the now-playing queue: "Song 0", "Song 1", ... by "Singer" on "Album". An
  // extension other than ".mp3" takes the length from the framework (the fake graph).
  void AddSongs(int count, const std::string& extension = ".mp3") {
    // Every file gets real MP3 bytes even under ".wav", so only the extension changes where the
    // length comes from. For example, i = 1 with ".mp3" gives file "s1.mp3", id -2 and title "Song
    // 1".
    for (int i = 0; i < count; ++i) {
      const std::string path = dir / ("s" + std::to_string(i) + extension);
      test::WriteFile(path, Mp3Bytes(100, false));
      session.NowPlaying().Add(-(i + 1), "s" + std::to_string(i) + extension,
                               "Song " + std::to_string(i), path, "MP3", "Singer", "Album", "", "",
                               0, 0);
    }
  }
  // Full path of queue entry i, as the session stores it.
  std::string PathOf(int i) {
    return session.NowPlaying().At(static_cast<std::size_t>(i))->FilePath.str();
  }
  // Swapping leaves the recorder empty, so the next check sees only what later operations told.
  std::vector<std::string> Take() {
    std::vector<std::string> out;
    out.swap(recorder.events);
    return out;
  }
  void RunPosted() { posted.RunPending(); }

  // Declared first, so the temporary directory outlives the session, which is destroyed first in
  // reverse declaration order.
  test::TempDir dir;
  // InformationBoxesWaitForTheMainLoop expects this to be the current prompter between operations.
  test::ScriptedPrompter prompter;
  FakeFramework framework;
  std::vector<long> intervals;
  std::vector<test::HandTimer*> timers;
  test::ManualMainThread posted;
  Recorder recorder;
  PlayerSession session;
};

using Events = std::vector<std::string>;

// Runs a table of operations on one session and compares the exact event sequence each one tells.
// A step that changes nothing must tell nothing, not even "settled".
TEST_F(PlayerSessionTest, EachOperationIsToldOnceWithWhatItChanged) {
  AddSongs(3);
  // Each step runs after the previous one, on the same session.
  struct Step {
    const char* what;
    std::function<void(PlayerSession&)> act;
    Events told;
  };
  const std::vector<Step> steps = {
      {"play from a fresh queue",
       [](PlayerSession& s) { s.PlayClick(); },
       {"track Song 0", "state playing", "entry Song 0", "settled"}},
      {"pause", [](PlayerSession& s) { s.Pause(); }, {"state paused", "settled"}},
      {"pause again changes nothing", [](PlayerSession& s) { s.Pause(); }, {}},
      {"resume", [](PlayerSession& s) { s.PlayClick(); }, {"state playing", "settled"}},
      {"next while playing: a new song, the state stays",
       [](PlayerSession& s) { s.PlayNext(); },
       {"track Song 1", "entry Song 1", "settled"}},
      {"previous",
       [](PlayerSession& s) { s.PlayPrevious(); },
       {"track Song 0", "entry Song 0", "settled"}},
      {"space pauses", [](PlayerSession& s) { s.PlayPause(); }, {"state paused", "settled"}},
      {"space plays", [](PlayerSession& s) { s.PlayPause(); }, {"state playing", "settled"}},
      {"volume from the bar", [](PlayerSession& s) { s.SetVolume(40); }, {"volume 40", "settled"}},
      {"the same volume again", [](PlayerSession& s) { s.SetVolume(40); }, {}},
      {"mute", [](PlayerSession& s) { s.ToggleMute(); }, {"muted", "settled"}},
      {"unmute", [](PlayerSession& s) { s.ToggleMute(); }, {"unmuted", "settled"}},
      {"mode button", [](PlayerSession& s) { s.StepPlayMode(); }, {"mode 1", "settled"}},
      {"mode set to what it is", [](PlayerSession& s) { s.SetPlayMode(1); }, {}},
      {"mode set out of range", [](PlayerSession& s) { s.SetPlayMode(9); }, {}},
      {"mode set", [](PlayerSession& s) { s.SetPlayMode(3); }, {"mode 3", "settled"}},
      {"progress dragged to the middle",
       [](PlayerSession& s) { s.SeekToPercent(50); },
       {"seeked HALF", "settled"}},
      {"seek in ms", [](PlayerSession& s) { s.SeekToMs(1000); }, {"seeked 1000", "settled"}},
      {"the same file played again is a new opening",
       [](PlayerSession& s) { s.PlayFile(s.current_path()); },
       {"track Song 0", "settled"}},
      {"stop", [](PlayerSession& s) { s.Stop(); }, {"state stopped", "settled"}},
      {"seek while stopped does nothing", [](PlayerSession& s) { s.SeekToPercent(30); }, {}},
      {"pause while stopped does nothing", [](PlayerSession& s) { s.Pause(); }, {}},
      {"stop again changes nothing", [](PlayerSession& s) { s.Stop(); }, {}},
  };
  // The expected events are prepared before act runs, so "seeked HALF" uses the length of the song
  // playing at that point. With a 2000 ms song it becomes "seeked 1000".
  for (const Step& step : steps) {
    // HALF: half the song's length, as the player places a seek to 50 %.
    Events expected = step.told;
    for (std::string& e : expected) {
      if (e == "seeked HALF")
        e = "seeked " + std::to_string(session.DurationMs() / 2);
    }
    // Take after each step keeps one step's events from spilling into the next.
    step.act(session);
    EXPECT_EQ(Take(), expected) << step.what;
  }
  // The table ends with stops, so the session must finish stopped.
  EXPECT_EQ(session.state(), PlayState::kStopped);
}

// Checks that TrackInfo is filled from the queue record and that generation counts successful
// openings only.
TEST_F(PlayerSessionTest, TheOpenedSongCarriesItsRecordAndAGeneration) {
  AddSongs(2);
  // Nothing has been opened yet, so the generation is still zero.
  EXPECT_EQ(session.track().generation, 0);
  session.PlayNext();
  const TrackInfo first = session.track();
  EXPECT_EQ(first.generation, 1);
  EXPECT_EQ(first.path, PathOf(0));
  EXPECT_EQ(first.title, "Song 0");
  EXPECT_EQ(first.artist, "Singer");
  EXPECT_EQ(first.album, "Album");
  // The track's length and the session's DurationMs must agree right after the open.
  EXPECT_EQ(first.duration_ms, session.DurationMs());
  EXPECT_GT(first.duration_ms, 0);
  EXPECT_EQ(recorder.last_track.path, first.path);

  // A file that is not in the queue: the title given, no artist.
  const std::string loose = dir / "loose.mp3";
  test::WriteFile(loose, Mp3Bytes(50, false));
  // With an empty title, the file's stem ("loose") becomes the title and the artist stays empty.
  session.PlayFile(loose, "", "");
  EXPECT_EQ(session.track().generation, 2);
  EXPECT_EQ(session.track().title, "loose") << "no title: the file's name";
  EXPECT_EQ(session.track().artist, "");

  // A song that does not open keeps the last opened song as the track.
  Take();
  // A missing file ends as a stop, yet the track and its generation stay those of "loose".
  session.PlayFile(dir / "gone.mp3", "Gone", "");
  EXPECT_EQ(session.state(), PlayState::kStopped);
  EXPECT_EQ(session.track().generation, 2);
  EXPECT_EQ(Take(), (Events{"state stopped", "settled"}));
}

// Tag edits update queue entries, and only an edit of the playing song reaches the title, the
// track and an "edited" event.
TEST_F(PlayerSessionTest, EditedTagsOfThePlayingSongReachItsTitleTrackAndObservers) {
  AddSongs(2);
  session.PlayNext();
  const int generation = session.track().generation;
  const std::int64_t duration = session.track().duration_ms;
  Take();
  recorder.titles.clear();

  // Another song: its entry changes, the playing song's title and track stay.
  session.ApplyTagEdits(PathOf(1), TSongTags{"新一", "歌手一", "专辑一", "Rock"});
  EXPECT_EQ(session.NowPlaying().At(1)->MusicName.str(), "新一");
  EXPECT_EQ(session.NowPlaying().At(1)->Pop.str(), "Rock");
  EXPECT_EQ(Take(), (Events{"queue", "settled"}));
  EXPECT_EQ(session.title(), "Song 0");
  EXPECT_TRUE(recorder.titles.empty());

  // The song played: the title shown, the track the desktop reads, and one announcement.
  session.ApplyTagEdits(PathOf(0), TSongTags{"新歌", "新歌手", "新专辑", "Pop"});
  EXPECT_EQ(session.NowPlaying().At(0)->MusicName.str(), "新歌");
  EXPECT_EQ(session.title(), "新歌");
  EXPECT_EQ(recorder.titles, (std::vector<std::string>{"新歌"}));
  EXPECT_EQ(session.track().title, "新歌");
  EXPECT_EQ(session.track().artist, "新歌手");
  EXPECT_EQ(session.track().album, "新专辑");
  EXPECT_EQ(session.track().generation, generation) << "the same song plays on";
  EXPECT_EQ(session.track().duration_ms, duration);
  EXPECT_EQ(Take(), (Events{"edited 新歌/新歌手/新专辑", "queue", "settled"}));
  EXPECT_EQ(session.state(), PlayState::kPlaying);

  // An empty title falls back to the file's name, as playing the entry does.
  session.ApplyTagEdits(PathOf(0), TSongTags{"", "", "", ""});
  EXPECT_EQ(session.title(), "s0");
  EXPECT_EQ(session.track().title, "s0");
  // A file in no entry and not played changes nothing.
  Take();
  // A path in no entry and not playing tells nothing at all.
  session.ApplyTagEdits(dir / "other.mp3", TSongTags{"x", "", "", ""});
  EXPECT_TRUE(Take().empty());
}

// With ".wav" songs the length comes from the framework, and 0 counts as unknown.
TEST_F(PlayerSessionTest, TheLengthLearnedLaterIsTold) {
  AddSongs(2, ".wav");
  framework.script.duration = 0;
  session.PlayNext();
  EXPECT_EQ(session.track().duration_ms, 0);
  Take();
  // While the length is still 0, a position tick tells nothing.
  session.PositionTick();
  EXPECT_EQ(Take(), Events{}) << "still unknown: nothing to tell";
  framework.script.duration = 46'000 * 10'000LL;  // 100 ns units
  // 460,000,000 units divided by 10,000 gives the 46000 ms reported, once only.
  session.PositionTick();
  EXPECT_EQ(Take(), (Events{"duration 46000", "settled"}));
  EXPECT_EQ(session.track().duration_ms, 46000);
  session.PositionTick();
  EXPECT_EQ(Take(), Events{}) << "told once";
}

// A position tick at the song's end moves to the next entry without a state change; at the last
// entry in mode 0 it stops.
TEST_F(PlayerSessionTest, TheEndOfASongStartsTheNextAndTheEndOfTheListStops) {
  AddSongs(2, ".wav");
  // A 5000 ms song, written in 100 ns units.
  framework.script.duration = 5'000 * 10'000LL;
  session.PlayNext();
  EXPECT_TRUE(session.position_timer_enabled());
  Take();
  framework.script.position = 5'000 * 10'000LL;  // at the end
  session.PositionTick();
  // The next entry is now the current path, and no "state" event is told because the session keeps
  // playing.
  EXPECT_EQ(session.current_path(), PathOf(1));
  EXPECT_EQ(Take(), (Events{"track Song 1", "entry Song 1", "settled"}));
  session.PositionTick();  // mode 0, last entry: stop
  EXPECT_EQ(session.state(), PlayState::kStopped);
  // Stopping also disables the position timer, so no further ticks come.
  EXPECT_FALSE(session.position_timer_enabled());
  EXPECT_EQ(Take(), (Events{"state stopped", "settled"}));
}

// Checks the two timers the session creates at construction and when each one is enabled.
TEST_F(PlayerSessionTest, TimersAreTheSessionsOwn) {
  // Timer1 and tmStatus at 100 ms; tmStatus runs from the start, Timer1 only while playing.
  ASSERT_GE(intervals.size(), 2u);
  EXPECT_EQ(intervals[0], 100);
  EXPECT_EQ(intervals[1], 100);
  // Timer1 (timers[0]) stays off until a song plays, while tmStatus (timers[1]) runs at once.
  EXPECT_FALSE(timers[0]->enabled());
  EXPECT_TRUE(timers[1]->enabled());
  AddSongs(1);
  session.PlayClick();
  EXPECT_TRUE(timers[0]->enabled());
  // Pausing turns Timer1 off again.
  session.Pause();
  EXPECT_FALSE(timers[0]->enabled());
}

// tmStatus puts the idle look (progress 0, bar disabled) in place and then sleeps until a song
// is played; while a song is open (paused too) it keeps the bar enabled, and once the song has gone
// its next tick gives the idle look again, however the song went.
TEST_F(PlayerSessionTest, TmStatusSleepsOnceTheIdleLookIsInPlace) {
  // Collects only the two progress hooks, which the Recorder doesn't record.
  struct Bar final : PlayerObserver {
    std::vector<std::string> seen;
    void OnProgress(int percent) override { seen.push_back(std::to_string(percent)); }
    void OnProgressEnabled(bool on) override { seen.push_back(on ? "on" : "off"); }
  } bar;
  session.AddObserver(&bar);
  // Clears what was seen, runs exactly one status tick and returns what that tick produced.
  const auto tick = [&] {
    bar.seen.clear();
    session.StatusTick();
    return bar.seen;
  };
  const Events idle_look = {"0", "off"};
  ASSERT_TRUE(session.status_timer_enabled()) << "it runs from the start";
  // The first tick puts progress 0 and a disabled bar in place, and the timer then stops itself.
  EXPECT_EQ(tick(), idle_look);
  EXPECT_FALSE(session.status_timer_enabled());

  struct Case {
    const char* how;
    std::function<void()> end;
  };
  // Two ways a song can go: an explicit stop, and the end of the only song in mode 0.
  const Case cases[] = {
      {"stopped", [&] { session.Stop(); }},
      {"the list's last song ended",
       [&] {
         framework.script.position = 5'000 * 10'000LL;  // at the end
         session.PositionTick();
         ASSERT_EQ(session.state(), PlayState::kStopped);
       }},
  };
  AddSongs(1, ".wav");
  framework.script.duration = 5'000 * 10'000LL;
  // The position is reset so that PlayClick starts the single song from the beginning in each
  // case.
  for (const Case& c : cases) {
    framework.script.position = 0;
    session.PlayClick();
    ASSERT_EQ(session.state(), PlayState::kPlaying) << c.how;
    EXPECT_TRUE(session.status_timer_enabled()) << c.how;
    EXPECT_EQ(tick(), Events{"on"}) << c.how;
    session.Pause();
    // A paused song still counts as open, so the bar stays enabled and the timer keeps running.
    EXPECT_EQ(tick(), Events{"on"}) << c.how << ": a paused song is still open";
    EXPECT_TRUE(session.status_timer_enabled()) << c.how;
    // Resumes playback, so each end case starts from a playing song.
    session.PlayPause();
    c.end();
    // The timer is still running after the song went, so its next tick can restore the idle look.
    EXPECT_TRUE(session.status_timer_enabled()) << c.how;
    EXPECT_EQ(tick(), idle_look) << c.how;
    EXPECT_FALSE(session.status_timer_enabled()) << c.how;
  }
  session.RemoveObserver(&bar);
}

// Checks clamping, the values sent to the framework, and how mute overrides them.
TEST_F(PlayerSessionTest, VolumeAndMuteReachThePlayer) {
  AddSongs(1);
  // The default volume is 70.
  EXPECT_EQ(session.volume(), 70);
  // Values are clamped into 0..100, so 150 becomes 100 and -3 becomes 0.
  session.SetVolume(150);
  EXPECT_EQ(session.volume(), 100);
  session.SetVolume(-3);
  EXPECT_EQ(session.volume(), 0);
  session.SetVolume(40);
  session.PlayClick();
  // Once a song plays, volume 40 reaches the framework as VolumeForFraction(0.4), that is 40/100.
  EXPECT_EQ(framework.script.volumes.back(), TPlayObject::VolumeForFraction(0.4));
  session.SetVolume(90);
  EXPECT_EQ(framework.script.volumes.back(), TPlayObject::VolumeForFraction(0.9));
  session.ToggleMute();
  // -10000 is the value the framework receives while muted.
  EXPECT_EQ(framework.script.volumes.back(), -10000);
  session.SetVolume(20);
  // Volume changes while muted are kept but not heard.
  EXPECT_EQ(framework.script.volumes.back(), -10000) << "muted stays silent";
  // Mode 0 with one song makes PlayNext stop, so the following PlayClick is a fresh opening.
  session.PlayNext();  // mode 0, one song: stops
  session.PlayClick();
  EXPECT_EQ(framework.script.volumes.back(), -10000) << "a new song starts silent";
  session.ToggleMute();
  // Unmuting sends the last volume set while muted, 20, as the fraction 0.2.
  EXPECT_EQ(framework.script.volumes.back(), TPlayObject::VolumeForFraction(0.2));
}

// Checks when PlayerStateKeeper writes volume and mode to the ini file and that it gives stored
// values to a session.
TEST_F(PlayerSessionTest, VolumeAndPlayModeAreKeptAcrossRuns) {
  AddSongs(2);
  const std::string ini = dir / "system.ini";
  // The file starts with another section, so the test can check that writing keeps it.
  test::WriteFile(ini, "[Skins]\nCurrSkinFile=Skin3.ini\n");
  // Reads the stored pair back through LoadSettings, as the next run would read it.
  const auto stored = [&] {
    const Settings s = LoadSettings(ini, dir.path());
    return std::pair(s.Volume, s.PlayMode);
  };
  {
    // A first run: the defaults, nothing written while nothing changed.
    PlayerStateKeeper keeper(session, ini, 70, 0);
    EXPECT_EQ(session.volume(), 70);
    keeper.Save();
    // The file is compared byte for byte: saving with no change leaves it untouched.
    EXPECT_EQ(test::ReadFile(ini), "[Skins]\nCurrSkinFile=Skin3.ini\n");
    // A mode change is written at once; the volume waits for the next song or the end.
    session.StepPlayMode();
    EXPECT_EQ(stored(), std::pair(70, 1));
    // Two volume changes in a row write nothing yet; only the last, 25, is written at the next
    // song.
    session.SetVolume(30);
    session.SetVolume(25);
    EXPECT_EQ(stored(), std::pair(70, 1));
    session.PlayClick();
    EXPECT_EQ(stored(), std::pair(25, 1));
    // This value is written when the keeper is destroyed at the closing brace, as the check after
    // the block shows.
    session.SetVolume(10);
  }
  EXPECT_EQ(stored(), std::pair(10, 1));
  // The skins entry is still readable after the keeper's writes.
  EXPECT_EQ(LoadSettings(ini, dir.path()).CurrSkinFile, "Skin3.ini");

  // The next run starts where this one ended, and the windows are told.
  recorder.events.clear();
  // The keeper pushes 45 and mode 3 into the running session.
  PlayerStateKeeper next(session, ini, 45, 3);
  EXPECT_EQ(session.volume(), 45);
  EXPECT_EQ(session.play_mode(), 3);
  const Events told = Take();
  // Searched rather than compared, because the keeper's changes may tell other events as well.
  EXPECT_NE(std::find(told.begin(), told.end(), "volume 45"), told.end());
  EXPECT_NE(std::find(told.begin(), told.end(), "mode 3"), told.end());
}

// Information boxes raised during an operation are posted to the main thread and shown only when
// that queue runs.
TEST_F(PlayerSessionTest, InformationBoxesWaitForTheMainLoop) {
  // The player's own message for a missing file, and the FLV message of the playback control.
  struct Case {
    std::string path;
    std::string text_part;
  };
  // One missing local file and one ".flv" URL; each must post exactly one task.
  for (const Case& c :
       {Case{dir / "missing.mp3", "已经不存在"}, Case{"http://host/a.flv", "Flash9"}}) {
    prompter.Clear();
    session.PlayFile(c.path);
    EXPECT_TRUE(prompter.asked().empty()) << c.path << ": not shown inside the operation";
    // The box arrives as exactly one task on the main-thread queue.
    ASSERT_EQ(posted.pending(), 1u) << c.path;
    RunPosted();
    ASSERT_EQ(prompter.asked().size(), 1u) << c.path;
    // Only part of the text is checked, so the rest of the message may differ.
    EXPECT_NE(prompter.asked()[0].text.find(c.text_part), std::string::npos) << c.path;
  }
  // Between operations the program's prompter is back.
  EXPECT_EQ(&CurrentPrompter(), &prompter);
}

// A question is not deferred like a plain box; it must be answered within the operation.
TEST_F(PlayerSessionTest, QuestionsAreStillAnsweredAtOnce) {
  // Only plain boxes are deferred: a question asked inside an operation needs its answer.
  struct Asking final : PlayerObserver {
    int answer = 0;
    void OnTitleText(const std::string&) override {
      // The guard makes only the first title text ask, although several arrive during one play.
      if (answer == 0)
        answer = AskOkCancel("sure?");
    }
  } asking;
  session.AddObserver(&asking);
  // The answer is queued before the play, because the question is asked synchronously while the
  // session is still inside PlayFile.
  prompter.QueueAnswer(kAnswerOk);
  AddSongs(1);
  session.PlayClick();  // Stop inside PlayFile clears the title: the question is asked there
  EXPECT_EQ(asking.answer, kAnswerOk);
  EXPECT_EQ(prompter.asked().size(), 1u);
  session.RemoveObserver(&asking);
}

// Checks how the playing entry follows the queue: selection, removal, stray records and clearing.
TEST_F(PlayerSessionTest, TheQueueAndTheEntryBeingPlayed) {
  AddSongs(3);
  TMusicFileList& queue = session.NowPlaying();
  // Playing an entry also moves the queue's current entry and index to it.
  session.PlayEntry(queue.At(2));
  EXPECT_EQ(session.PlayingRecord(), queue.At(2));
  EXPECT_EQ(queue.Current(), queue.At(2));
  EXPECT_EQ(queue.Index(), 2);
  Take();

  // Removing the playing entry clears the playing record before the queue change is told.
  session.RemoveEntry(queue.At(2));
  EXPECT_EQ(session.PlayingRecord(), nullptr);
  EXPECT_EQ(queue.Count(), 2u);
  EXPECT_EQ(Take(), (Events{"entry none", "queue", "settled"}));

  session.SetPlayingRecord(queue.At(0));
  EXPECT_EQ(Take(), (Events{"entry Song 0", "settled"}));
  TSongRecord stranger{};
  // A record outside the queue is refused, and the playing record becomes null.
  session.SetPlayingRecord(&stranger);
  EXPECT_EQ(session.PlayingRecord(), nullptr) << "only an entry of the queue";
  Take();

  // Adding straight to the queue tells nothing; NowPlayingChanged has to be called so observers
  // hear of it.
  queue.Add(-9, "x.mp3", "X", dir / "x.mp3", "MP3", "", "", "", "", 0, 0);
  session.NowPlayingChanged();
  EXPECT_EQ(Take(), (Events{"queue", "settled"}));

  // With the queue empty, PlayNext has nothing to open and the session stays stopped.
  session.ClearNowPlaying();
  EXPECT_EQ(queue.Count(), 0u);
  session.PlayNext();
  EXPECT_EQ(session.state(), PlayState::kStopped);
}

// Observers may be removed, and new operations may start, while the session is still telling its
// observers.
TEST_F(PlayerSessionTest, ObserversMayComeAndGoWhileTold) {
  AddSongs(2);
  Recorder second;
  // The first observer takes the second away and starts an operation of its own while told.
  recorder.on_state = [&] {
    session.RemoveObserver(&second);
    // Cleared first so the hook fires once, even if the nested operation tells a state again.
    recorder.on_state = nullptr;
    session.SetVolume(10);
  };
  // Added after the recorder, so it hears the track change but is removed before the state change
  // reaches it.
  session.AddObserver(&second);
  session.PlayClick();
  EXPECT_EQ(second.events, Events{"track Song 0"}) << "nothing after it left";
  // The nested operation is told inside, and the outer one goes on after it.
  EXPECT_EQ(Take(), (Events{"track Song 0", "state playing", "volume 10", "settled", "entry Song 0",
                            "settled"}));
  // The nested volume change took effect even though it started mid-notification.
  EXPECT_EQ(session.volume(), 10);
}

// Transport look and title text follow playing and stopping.
TEST_F(PlayerSessionTest, LooksReachTheWindows) {
  AddSongs(1, ".wav");
  framework.script.duration = 60'000 * 10'000LL;
  session.PlayClick();
  EXPECT_EQ(recorder.transport.back(), true);
  // A position inside the 60-second song, so the tick keeps playing and sends the title text.
  framework.script.position = 2'000 * 10'000LL;
  session.PositionTick();
  EXPECT_EQ(recorder.titles.back(), "Song 0");
  session.Stop();
  // A stop clears the title text and shows the transport as not playing.
  EXPECT_EQ(recorder.titles.back(), "");
  EXPECT_EQ(recorder.transport.back(), false);
}

// ---- Opens that complete on a later turn of the main loop ------------------------------------

// Notes what the session looked like when each message was shown.
class WatchingPrompter final : public Prompter {
 public:
  // One snapshot per shown message; events_before shows whether observers had already been told.
  struct Shown {
    std::string text;
    PlayState state;
    int generation;
    std::string track_path;
    std::size_t events_before;  // how many events the recorder held then
  };
  // Installs itself as the current prompter and keeps the previous one.
  WatchingPrompter(PlayerSession& session, Recorder& recorder)
      : session_(session), recorder_(recorder), previous_(InstallPrompter(this)) {}
  // Puts the previous prompter back, so each instance covers only its own scope.
  ~WatchingPrompter() override { InstallPrompter(previous_); }
  // Records the session as it is when the message appears and always answers OK.
  int Ask(const PromptRequest& request) override {
    shown.push_back({request.text, session_.state(), session_.track().generation,
                     session_.track().path, recorder_.events.size()});
    return kAnswerOk;
  }
  std::vector<Shown> shown;

 private:
  PlayerSession& session_;
  Recorder& recorder_;
  Prompter* previous_;
};

// Opens don't finish at once: each completes only when the test runs framework.main.
class QueuedOpenTest : public PlayerSessionTest {
 protected:
  QueuedOpenTest() {
    // Turns off immediate answers, so the fake framework defers each open.
    framework.script.answer_at_once = false;
    framework.script.duration = 46'000 * 10'000LL;  // 100 ns units
    // Three ".wav" songs, so each length comes from the scripted 46000 ms.
    AddSongs(3, ".wav");
  }
  // Counts exact matches; ordering is left to other tests.
  static int Count(const Events& events, const std::string& what) {
    return static_cast<int>(std::count(events.begin(), events.end(), what));
  }
  // rfind with position 0 is a prefix test for any "track ..." event.
  static bool AnyTrack(const Events& events) {
    return std::any_of(events.begin(), events.end(),
                       [](const std::string& e) { return e.rfind("track ", 0) == 0; });
  }
};

// A song is announced only after its open completes, and then with its length.
TEST_F(QueuedOpenTest, TheSongIsToldOnceAfterItsOpenCompletedWithItsLength) {
  // What the desktop's media controls would send as mpris:length, seen when the song is told.
  struct LengthAtTelling final : PlayerObserver {
    // Records the length each announcement carries.
    std::vector<std::int64_t> lengths;
    void OnTrackChanged(const TrackInfo& t) override { lengths.push_back(t.duration_ms); }
  } lengths;
  session.AddObserver(&lengths);

  // PlayClick only queues the open; nothing is announced and the generation stays 0.
  session.PlayClick();
  EXPECT_FALSE(AnyTrack(Take())) << "nothing is announced while the open is pending";
  EXPECT_EQ(session.track().generation, 0);
  EXPECT_NE(session.state(), PlayState::kPlaying);
  // Without a pending task the completion below would run nothing.
  ASSERT_GT(framework.main.pending(), 0u);

  // Running the queued completion opens the song, then tells the track once and the playing state
  // once.
  framework.main.RunPending();
  const Events told = Take();
  EXPECT_EQ(Count(told, "track Song 0"), 1) << testing::PrintToString(told);
  EXPECT_EQ(Count(told, "state playing"), 1) << testing::PrintToString(told);
  EXPECT_EQ(session.state(), PlayState::kPlaying);
  EXPECT_EQ(recorder.last_track.path, PathOf(0));
  EXPECT_EQ(recorder.last_track.duration_ms, 46000) << "the length is known when it is told";
  EXPECT_EQ(lengths.lengths, std::vector<std::int64_t>{46000});

  // Later turns and ticks do not announce it again.
  framework.main.RunPending();
  // Ticks after completion must not repeat the announcement.
  session.PositionTick();
  session.StatusTick();
  EXPECT_FALSE(AnyTrack(Take()));
  EXPECT_EQ(session.track().generation, 1);
  session.RemoveObserver(&lengths);
}

// A failed open of the next song keeps Song 0 as the track and shows its message once, after the
// stop is handled.
TEST_F(QueuedOpenTest, AFailedOpenKeepsThePreviousSongAndTellsItsMessageOnce) {
  session.PlayClick();
  framework.main.RunPending();
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  ASSERT_EQ(session.track().generation, 1);
  Take();

  // The render of the next song fails, answering at once or on a later turn.
  struct Case {
    const char* what;
    bool at_once;
  };
  // The error is answered either on a later turn or at once; both must behave the same.
  for (const Case& c : {Case{"queued", false}, Case{"at once", true}}) {
    SCOPED_TRACE(c.what);
    framework.script.answer_at_once = c.at_once;
    // The next render fails with this scripted error.
    framework.script.renders = {MediaEvent::RenderResult::kError};
    framework.script.render_text = "no decoder";
    const int generation = session.track().generation;
    // Scoped to one iteration, so each case counts its own messages and the prompter is restored
    // after it.
    WatchingPrompter watching(session, recorder);
    session.PlayNext();
    // The message must not appear inside PlayNext itself.
    EXPECT_TRUE(watching.shown.empty()) << "not inside the operation that started the open";
    // Drains both queues in both orders, so the message arrives however the failure was answered.
    framework.main.RunPending();
    RunPosted();
    framework.main.RunPending();
    ASSERT_EQ(watching.shown.size(), 1u) << "told once";
    const WatchingPrompter::Shown& shown = watching.shown[0];
    // The whole message text is compared.
    EXPECT_EQ(shown.text, "目前程序不支持本文件格式！");
    EXPECT_EQ(shown.state, PlayState::kStopped) << "shown once the failure has been handled";
    EXPECT_EQ(shown.generation, generation) << "the previous song stays the track";
    EXPECT_EQ(shown.track_path, PathOf(0));
    // Observers were told of the stop before the message appeared.
    EXPECT_GT(shown.events_before, 0u) << "after the observers were told of the stop";
    EXPECT_FALSE(AnyTrack(Take()));
    EXPECT_EQ(session.track().generation, generation);
    EXPECT_EQ(session.track().path, PathOf(0));
    // Song 0 plays again before the next case.
    framework.script.answer_at_once = false;
    session.PlayFile(PathOf(0));
    framework.main.RunPending();
    ASSERT_EQ(session.state(), PlayState::kPlaying);
    Take();
  }
}

// A second request while an open is pending drops the first, so only Song 1 is ever announced.
TEST_F(QueuedOpenTest, ANextDuringAPendingOpenAbandonsIt) {
  session.PlayClick();  // Song 0 opening
  session.PlayNext();   // Song 1 before Song 0 answered
  EXPECT_FALSE(AnyTrack(Take()));
  // One turn completes Song 1's open; Song 0's completion must not announce anything.
  framework.main.RunPending();
  const Events told = Take();
  EXPECT_EQ(Count(told, "track Song 1"), 1) << testing::PrintToString(told);
  EXPECT_EQ(Count(told, "track Song 0"), 0) << testing::PrintToString(told);
  EXPECT_EQ(Count(told, "state playing"), 1) << testing::PrintToString(told);
  EXPECT_EQ(session.current_path(), PathOf(1));
  EXPECT_EQ(session.track().path, PathOf(1));
  // Only one open completed, so the generation is 1.
  EXPECT_EQ(session.track().generation, 1) << "only one song opened";
  EXPECT_EQ(session.PlayingRecord(), session.NowPlaying().At(1));
  // Nothing of the abandoned open is left to arrive.
  framework.main.RunPending();
  // A further turn finds nothing left of Song 0 to announce.
  EXPECT_FALSE(AnyTrack(Take()));
  EXPECT_EQ(session.current_path(), PathOf(1));
}

// Moving to the next song while playing tells no stop, neither while the open is pending nor when
// it completes.
TEST_F(QueuedOpenTest, ChangingSongWhilePlayingIsNoStopToObservers) {
  session.PlayClick();
  framework.main.RunPending();
  ASSERT_EQ(session.state(), PlayState::kPlaying);
  Take();

  session.PlayNext();
  // Checked before the open completes.
  EXPECT_EQ(Count(Take(), "state stopped"), 0) << "nothing told while the next song opens";
  framework.main.RunPending();
  const Events told = Take();
  EXPECT_EQ(Count(told, "state stopped"), 0) << testing::PrintToString(told);
  EXPECT_EQ(Count(told, "track Song 1"), 1) << testing::PrintToString(told);
  EXPECT_EQ(session.state(), PlayState::kPlaying);
}

// The session reads the lyric a song carries on a worker thread and shows it when the answer
// is run on the main thread.
TEST(PlayerSessionSongLyrics, ASongWithoutALyricFileShowsTheLyricInItsTag) {
  // The test builds its own parts, adding a background runner and a song lyric factory that the
  // fixture lacks.
  test::TempDir dir;
  FakeFramework framework;
  test::ScriptedPrompter prompter;
  test::ManualMainThread posted;
  TaskRunner runner;               // the song's lyric is read on it
  std::vector<std::string> shown;  // the first line of each song lyric display made
  test::FakeView lyric_view;
  PlayerSessionParts parts;
  parts.framework = &framework;
  parts.timers = [](std::chrono::milliseconds, std::function<void()>) {
    return std::make_unique<test::HandTimer>();
  };
  parts.video_place.owner = [] { return std::uintptr_t{91}; };
  parts.video_place.width = [] { return 320; };
  parts.video_place.height = [] { return 240; };
  parts.main_thread = &posted;
  // Reading a song's lyric goes to this runner, and its result comes back through posted.
  parts.background = &runner;
  parts.lyric_display = [](const std::string&) { return nullptr; };
  // Records the first entry text of each lyric index and returns a fake view.
  parts.song_lyric_display = [&](LrcTimeIndex index) -> std::unique_ptr<LyricDisplay> {
    shown.push_back(index.EntryText(0));
    return std::make_unique<test::FakeView::Lyrics>(lyric_view);
  };
  // Runs the next task posted to the main thread; false when none came.
  const auto run_next_posted = [&posted] { return posted.RunNext(std::chrono::seconds(60)); };

  // An ID3v2.3 tag with one USLT frame (UTF-8, no descriptor) holding LRC text.
  const std::string lyric = "[00:01.00]\xE5\x8D\x81\xE5\xB9\xB4";
  // Encoding byte 3 (UTF-8), language "chi", then one zero byte ending the empty descriptor: 1 + 3
  // + 1 + 16 = 21 bytes.
  const std::string content = std::string("\x03") + "chi" + std::string(1, '\0') + lyric;
  // Frame ID, a 4-byte big-endian size with only the last byte used (21), and two zero flag bytes:
  // 10 + 21 = 31 bytes.
  std::string frame = "USLT" + std::string(3, '\0') + static_cast<char>(content.size()) +
                      std::string(2, '\0') + content;
  // Header "ID3", version 3.0, no flags, then the tag size, whose last byte holds the frame length
  // of 31. The single size byte is enough while the frame stays under 128 bytes.
  const std::string tag =
      std::string("ID3\x03\0\0\0\0\0", 9) + static_cast<char>(frame.size()) + frame;
  const std::string song = dir / "tagged.mp3";
  // The tag comes before the audio frames, as ID3v2 requires.
  test::WriteFile(song, tag + test::Mp3Bytes(100, false));
  const std::string bare = dir / "bare.mp3";
  test::WriteFile(bare, test::Mp3Bytes(100, false));

  {
    // The session is destroyed at the block's end, while the runner and queues it was given are
    // still alive.
    PlayerSession session(parts);
    session.PlayFile(song, "tagged", "");
    // Waits for the worker's answer to be posted, then runs it on the test thread.
    ASSERT_TRUE(run_next_posted()) << "the song's lyric was never read";
    // The expected first line keeps the trailing space the index gives it.
    EXPECT_EQ(shown, std::vector<std::string>{"\xE5\x8D\x81\xE5\xB9\xB4 "});
    session.PlayFile(bare, "bare", "");
    ASSERT_TRUE(run_next_posted());
    // The bare file still posts an answer, but no lyric display is made for it.
    EXPECT_EQ(shown.size(), 1u) << "a song without a lyric of its own shows none";
  }
}

}  // namespace
}  // namespace miravon
