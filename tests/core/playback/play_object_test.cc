#include "core/playback/play_object.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <functional>
#include <optional>
#include <thread>
#include <vector>

#include "core/base/files.h"
#include "core/base/run_state.h"
#include "core/metadata/mp3_read.h"
#include "core/ports/task_runner.h"
#include "fake_media.h"
#include "support/manual_runner.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::FakeFramework;
using test::GraphScript;
using test::ManualTimers;
using test::Mp3Bytes;
using Kind = OpenOutcome::Kind;
using Render = MediaGraph::RenderResult;

class PlayObjectTest : public ::testing::Test {
 protected:
  PlayObjectTest() {
    const char* old = std::getenv("XDG_CACHE_HOME");
    if (old)
      saved_cache_ = old;
    ::setenv("XDG_CACHE_HOME", (dir / "cache").c_str(), 1);
  }
  ~PlayObjectTest() override {
    if (saved_cache_) {
      ::setenv("XDG_CACHE_HOME", saved_cache_->c_str(), 1);
    } else {
      ::unsetenv("XDG_CACHE_HOME");
    }
  }

  std::unique_ptr<TPlayObject> Make(const std::string& name, std::uintptr_t owner = 0) {
    auto player = std::make_unique<TPlayObject>(
        framework, ManualTimers(), dir / name, [owner] { return owner; }, 320, 240);
    player->SetCopyRunner(&copies);
    return player;
  }

  // Opens and returns the outcome: at once, or after the graph's news (and a retry's copy)
  // has been run.
  std::optional<OpenOutcome> OpenAndRun(TPlayObject& player) {
    std::optional<OpenOutcome> later;
    auto now = player.Open([&later](const OpenOutcome& o) { later = o; });
    if (now)
      return now;
    framework.main.RunUntil([&] { return later.has_value(); });
    return later;
  }
  // Names in the copy folder.
  std::vector<std::string> Copies() const {
    std::vector<std::string> names;
    if (DIR* folder = ::opendir((dir / "cache/miravon").c_str())) {
      while (const dirent* entry = ::readdir(folder)) {
        if (entry->d_name[0] != '.')
          names.emplace_back(entry->d_name);
      }
      ::closedir(folder);
    }
    return names;
  }

  test::TempDir dir;
  std::optional<std::string> saved_cache_;
  FakeFramework framework;
  TaskRunner copies;  // last, so its jobs are joined before the framework's queue goes
};

TEST_F(PlayObjectTest, Mp3ModeOnlyForLowerCaseExtension) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  test::WriteFile(dir / "b.MP3", Mp3Bytes(100, false));
  auto lower = Make("a.mp3");
  auto upper = Make("b.MP3");
  EXPECT_TRUE(lower->mp3_mode());
  EXPECT_FALSE(upper->mp3_mode());
  framework.script.position = 12'345'678;
  ASSERT_EQ(OpenAndRun(*upper)->kind, Kind::kOpened);
  ASSERT_EQ(OpenAndRun(*lower)->kind, Kind::kOpened);
  EXPECT_EQ(upper->Position(), 1234);
  EXPECT_EQ(lower->Position(), 0) << "the own clock, not the framework's";
  // Until the framework knows the length, an MP3's is the frame reader's; then the framework's.
  EXPECT_EQ(lower->Duration(), TMP3Read(dir / "a.mp3").Duration() / 10000);
  EXPECT_GT(lower->Duration(), 0);
  EXPECT_EQ(upper->Duration(), 0);
  framework.script.duration = 52'000'000;
  EXPECT_EQ(upper->Duration(), 5200);
  EXPECT_EQ(lower->Duration(), 5200);
}

TEST_F(PlayObjectTest, ClockRunsInStepsOf200AndStopsAtTheDuration) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  auto player = Make("a.mp3");
  player->ClockTick();  // not open: nothing moves
  EXPECT_EQ(player->Position(), 0);
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  const std::int64_t duration = player->Duration();
  ASSERT_GT(duration, 0);
  for (int i = 0; i < 1000; ++i)
    player->ClockTick();
  EXPECT_EQ(player->Position(), (duration + 199) / 200 * 200);
  // A VBR stream the reader underestimated: once the framework tells the real length, the
  // clock runs on up to it.
  framework.script.duration = 460'000'000;
  for (int i = 0; i < 1000; ++i)
    player->ClockTick();
  EXPECT_EQ(player->Position(), 46000);
  EXPECT_TRUE(player->tick_timer().enabled());
  player->Pause();
  EXPECT_FALSE(player->tick_timer().enabled());
  player->Resume();
  EXPECT_TRUE(player->tick_timer().enabled());
}

TEST_F(PlayObjectTest, SeekSetsTheClockAtOnceAndThePositionFromTheStopPosition) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  auto player = Make("a.mp3");
  player->Seek(0.5);  // not open
  EXPECT_TRUE(framework.script.seeks.empty());
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  framework.script.duration = 30'000'000;
  player->Seek(0.5);
  EXPECT_EQ(framework.script.seeks, std::vector<std::int64_t>{15'000'000});
  EXPECT_EQ(player->Position(), 1500);
  player->Seek(1.5);
  player->Seek(-0.1);
  EXPECT_EQ(framework.script.seeks.size(), 1u);
}

TEST_F(PlayObjectTest, VolumeLawAndMute) {
  struct Case {
    double fraction;
    int volume;
  };
  for (const Case c : {Case{1, 0}, Case{0.25, -2500}, Case{0, -5000}, Case{0.5, -1465}}) {
    EXPECT_EQ(TPlayObject::VolumeForFraction(c.fraction), c.volume) << c.fraction;
  }
  test::WriteFile(dir / "a.wav", "RIFF");
  auto player = Make("a.wav");
  player->SetVolume(1);  // no audio control before the open
  EXPECT_TRUE(framework.script.volumes.empty());
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  player->SetVolume(0.25);
  player->SetVolume(1.01);
  player->Mute();
  player->SetVolume(1);  // ignored while muted
  player->SetMuted(false);
  player->SetVolume(1);
  EXPECT_EQ(framework.script.volumes, (std::vector<int>{-2500, -10000, 0}));
}

TEST_F(PlayObjectTest, OpenTwiceDoesNotReload) {
  test::WriteFile(dir / "a.wav", "RIFF");
  auto player = Make("a.wav");
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  auto again = player->Open(nullptr);
  ASSERT_TRUE(again.has_value()) << "an open object answers at once";
  EXPECT_EQ(again->kind, Kind::kOpened);
  EXPECT_EQ(framework.script.rendered.size(), 1u);
  EXPECT_TRUE(player->playing());
  player->Stop();
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(player->Position(), 0);
  EXPECT_EQ(player->Duration(), 0);
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);  // stopped: renders again
  EXPECT_EQ(framework.script.rendered.size(), 2u);
}

TEST_F(PlayObjectTest, ImmediateOutcomesNeedNoFramework) {
  ASSERT_EQ(::mkfifo((dir / "pipe.mp3").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir / "folder.mp3").c_str(), 0700), 0);
  struct Case {
    const char* name;
    Kind kind;
  };
  for (const Case c : {Case{"gone.mp3", Kind::kMissing}, Case{"pipe.mp3", Kind::kUnsupported},
                       Case{"folder.mp3", Kind::kUnsupported}}) {
    // Making the object for a pipe named .mp3 must not block in the frame reader either.
    auto player = Make(c.name);
    bool called = false;
    const auto outcome = player->Open([&called](const OpenOutcome&) { called = true; });
    ASSERT_TRUE(outcome.has_value()) << c.name;
    EXPECT_EQ(outcome->kind, c.kind) << c.name;
    EXPECT_FALSE(called) << c.name;
    EXPECT_FALSE(player->opening()) << c.name;
  }
  EXPECT_TRUE(framework.script.rendered.empty());
}

TEST_F(PlayObjectTest, OpenCompletesOnALaterTurn) {
  test::WriteFile(dir / "a.wma", "asf");
  framework.script.answer_at_once = false;
  auto player = Make("a.wma");
  std::vector<Kind> outcomes;
  EXPECT_FALSE(player->Open([&](const OpenOutcome& o) { outcomes.push_back(o.kind); }));
  EXPECT_TRUE(outcomes.empty()) << "nothing is known before the graph answers";
  EXPECT_TRUE(player->opening());
  EXPECT_FALSE(player->playing());
  EXPECT_EQ(framework.script.runs, 0);
  framework.main.RunPending();
  EXPECT_EQ(outcomes, std::vector<Kind>{Kind::kOpened});
  EXPECT_TRUE(player->playing());
  EXPECT_EQ(framework.script.runs, 1);
}

TEST_F(PlayObjectTest, StopAbandonsAPendingOpen) {
  test::WriteFile(dir / "a.wma", "asf");
  framework.script.answer_at_once = false;
  auto player = Make("a.wma");
  bool called = false;
  player->Open([&called](const OpenOutcome&) { called = true; });
  player->Stop();
  framework.main.RunPending();
  EXPECT_FALSE(called) << "the render's answer belongs to a graph given up";
  EXPECT_FALSE(player->opening());
  EXPECT_EQ(framework.script.runs, 0);
  player.reset();
  framework.main.RunPending();  // nothing left that could reach the gone object
}

TEST_F(PlayObjectTest, RefusedTaggedMp3PlaysThroughAPrivateStrippedCopy) {
  const std::string bytes = Mp3Bytes(50, true);
  test::WriteFile(dir / "tagged.mp3", bytes);
  framework.script.answer_at_once = false;
  framework.script.renders = {Render::kError, Render::kSuccess};
  std::string copy;
  {
    auto player = Make("tagged.mp3");
    std::vector<Kind> outcomes;
    player->Open([&](const OpenOutcome& o) { outcomes.push_back(o.kind); });
    framework.main.RunPending();  // the first render fails: the copy is made
    EXPECT_TRUE(outcomes.empty());
    ASSERT_TRUE(framework.main.RunUntil([&] { return !outcomes.empty(); }));
    ASSERT_EQ(framework.script.rendered.size(), 2u);
    copy = player->copy_path();
    EXPECT_EQ(framework.script.rendered[1], copy);
    EXPECT_EQ(outcomes, std::vector<Kind>{Kind::kOpened});
    EXPECT_EQ(copy.rfind(dir / "cache/miravon/", 0), 0u) << copy;
    EXPECT_EQ(copy.substr(copy.size() - 4), ".mp3");
    EXPECT_EQ(test::ReadFile(copy), bytes.substr(30));  // from the first frame on
    struct stat st {};
    ASSERT_EQ(::stat((dir / "cache/miravon").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
  }
  EXPECT_FALSE(FileExists(copy)) << "the copy goes with the player";
  EXPECT_EQ(test::ReadFile(dir / "tagged.mp3"), bytes);
}

TEST_F(PlayObjectTest, TheCopyNeverOverwritesAFileThatExists) {
  test::WriteFile(dir / "tagged.mp3", Mp3Bytes(10, true));
  ASSERT_EQ(::mkdir((dir / "cache").c_str(), 0700), 0);
  ASSERT_EQ(::mkdir((dir / "cache/miravon").c_str(), 0700), 0);
  // Whatever tick count the copy is named by, a file of that name is left alone: take a run of
  // names around now.
  const std::uint32_t now = TickCount();
  for (std::uint32_t t = now; t < now + 3000; t += 1)
    test::WriteFile(dir / ("cache/miravon/" + std::to_string(t) + ".mp3"), "keep");
  framework.script.renders = {Render::kError, Render::kSuccess};
  auto player = Make("tagged.mp3");
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  const std::string copy = player->copy_path();
  ASSERT_FALSE(copy.empty());
  for (std::uint32_t t = now; t < now + 3000; t += 1) {
    const std::string kept = dir / ("cache/miravon/" + std::to_string(t) + ".mp3");
    ASSERT_NE(kept, copy);
    ASSERT_EQ(test::ReadFile(kept), "keep") << kept;
  }
}

TEST_F(PlayObjectTest, RefusedAndPartialRendersAreUnsupportedAndNeverRun) {
  struct Case {
    const char* name;
    std::string bytes;
    std::vector<Render> renders;
    std::size_t rendered;  // renders asked for (2: the stripped copy was tried too)
  };
  const Case cases[] = {
      {"untagged.mp3", Mp3Bytes(20, false), {Render::kError}, 1},
      {"partial.mp3", Mp3Bytes(20, true), {Render::kPartial}, 1},
      {"partial.wma", "asf", {Render::kPartial}, 1},
      {"noframes.mp3",
       std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + "junk",
       {Render::kError},
       1},
      {"copy-partial.mp3", Mp3Bytes(20, true), {Render::kError, Render::kPartial}, 2},
      {"copy-refused.mp3", Mp3Bytes(20, true), {Render::kError, Render::kError}, 2},
  };
  for (const auto& c : cases) {
    framework.script = GraphScript{};
    framework.script.renders = c.renders;
    framework.script.render_text = "engine says no";
    test::WriteFile(dir / c.name, c.bytes);
    auto player = Make(c.name);
    const auto outcome = OpenAndRun(*player);
    ASSERT_TRUE(outcome) << c.name;
    EXPECT_EQ(outcome->kind, Kind::kUnsupported) << c.name;
    EXPECT_EQ(outcome->text, "engine says no") << c.name;
    EXPECT_EQ(framework.script.rendered.size(), c.rendered) << c.name;
    EXPECT_EQ(framework.script.runs, 0) << c.name << ": a failed graph is never run";
    EXPECT_FALSE(player->graph().active()) << c.name;
    EXPECT_FALSE(player->playing()) << c.name;
    EXPECT_FALSE(player->opening()) << c.name;
  }
}

TEST_F(PlayObjectTest, TheRetryCopyIsMadeOffTheMainThread) {
  // A big tagged song (sparse after its frames): the copy is handed to the runner, the main
  // thread goes on at once, and the result comes back through the main-thread queue.
  const std::string head = Mp3Bytes(50, true);
  test::WriteFile(dir / "big.mp3", head);
  constexpr off_t kSize = 48 << 20;
  ASSERT_EQ(::truncate((dir / "big.mp3").c_str(), kSize), 0);
  framework.script.answer_at_once = false;
  framework.script.renders = {Render::kError, Render::kSuccess};
  auto player = Make("big.mp3");
  test::ManualRunner held;
  player->SetCopyRunner(&held);
  std::optional<OpenOutcome> outcome;
  ASSERT_FALSE(player->Open([&outcome](const OpenOutcome& o) { outcome = o; }));
  framework.main.RunPending();  // the failed render: the copy is asked for, not made here
  ASSERT_EQ(held.waiting(), 1u);
  EXPECT_TRUE(Copies().empty());
  EXPECT_TRUE(player->opening());
  EXPECT_EQ(framework.script.rendered.size(), 1u);
  EXPECT_FALSE(outcome);

  std::thread worker([&held] { held.Run(0); });
  worker.join();
  EXPECT_EQ(framework.script.rendered.size(), 1u) << "the result waits for the main thread";
  ASSERT_TRUE(framework.main.RunUntil([&] { return outcome.has_value(); }));
  EXPECT_EQ(outcome->kind, Kind::kOpened) << outcome->text;
  ASSERT_EQ(framework.script.rendered.size(), 2u);
  EXPECT_EQ(framework.script.rendered[1], player->copy_path());
  struct stat st {};
  ASSERT_EQ(::stat(player->copy_path().c_str(), &st), 0);
  EXPECT_EQ(st.st_size, kSize - 30);  // everything from the first frame on
}

TEST_F(PlayObjectTest, ACopyFinishedAfterTheOpenWasGivenUpIsDeleted) {
  test::WriteFile(dir / "tagged.mp3", Mp3Bytes(20, true));
  framework.script.answer_at_once = false;
  // Stopped while the copy was made, and gone altogether.
  for (const bool destroy : {false, true}) {
    test::ManualRunner held;
    framework.script.renders = {Render::kError, Render::kSuccess};
    framework.script.rendered.clear();
    auto player = Make("tagged.mp3");
    player->SetCopyRunner(&held);
    bool answered = false;
    ASSERT_FALSE(player->Open([&answered](const OpenOutcome&) { answered = true; }));
    framework.main.RunPending();
    ASSERT_EQ(held.waiting(), 1u);
    if (destroy) {
      player.reset();
    } else {
      player->Stop();
    }
    held.Run(0);
    framework.main.RunPending();
    EXPECT_TRUE(Copies().empty()) << destroy;
    EXPECT_FALSE(answered) << destroy;
    EXPECT_EQ(framework.script.rendered.size(), 1u) << destroy;
  }
}

TEST_F(PlayObjectTest, ACopyWhoseRunnerStoppedReportsNothingAndLeavesNoFile) {
  test::WriteFile(dir / "tagged.mp3", Mp3Bytes(20, true));
  framework.script.answer_at_once = false;
  framework.script.renders = {Render::kError, Render::kSuccess};
  auto player = Make("tagged.mp3");
  test::ManualRunner held;
  player->SetCopyRunner(&held);
  bool answered = false;
  ASSERT_FALSE(player->Open([&answered](const OpenOutcome&) { answered = true; }));
  framework.main.RunPending();
  ASSERT_EQ(held.waiting(), 1u);
  // The program is going: the job runs with its stop requested.
  held.RequestStop();
  held.Run(0);
  EXPECT_EQ(framework.main.pending(), 0u) << "nothing is posted to a queue that may be gone";
  EXPECT_TRUE(Copies().empty());
  EXPECT_FALSE(answered);
}

TEST_F(PlayObjectTest, WithoutARunningRunnerARefusedTaggedMp3IsUnsupported) {
  test::WriteFile(dir / "tagged.mp3", Mp3Bytes(20, true));
  test::ManualRunner stopped;
  stopped.Stop();
  for (BackgroundRunner* runner :
       {static_cast<BackgroundRunner*>(nullptr), static_cast<BackgroundRunner*>(&stopped)}) {
    SCOPED_TRACE(runner ? "stopped runner" : "no runner");
    framework.script.renders = {Render::kError, Render::kSuccess};
    framework.script.rendered.clear();
    auto player = Make("tagged.mp3");
    player->SetCopyRunner(runner);
    const auto outcome = OpenAndRun(*player);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::kUnsupported);
    EXPECT_EQ(framework.script.rendered.size(), 1u) << "no retry";
    EXPECT_FALSE(player->opening());
    EXPECT_TRUE(Copies().empty());
  }
}

TEST_F(PlayObjectTest, ACopyThatCannotBeMadeIsUnsupported) {
  test::WriteFile(dir / "tagged.mp3", Mp3Bytes(20, true));
  // Where the copy folder should be there is a file: nothing can be created in it.
  ASSERT_EQ(::mkdir((dir / "cache").c_str(), 0700), 0);
  test::WriteFile(dir / "cache/miravon", "in the way");
  framework.script.renders = {Render::kError, Render::kSuccess};
  auto player = Make("tagged.mp3");
  const auto outcome = OpenAndRun(*player);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::kUnsupported);
  EXPECT_NE(outcome->text.find("cannot create"), std::string::npos) << outcome->text;
  EXPECT_EQ(framework.script.runs, 0);
  EXPECT_EQ(framework.script.rendered.size(), 1u);
}

TEST_F(PlayObjectTest, RunRefusedGivesTheUnsupportedOutcome) {
  test::WriteFile(dir / "a.wma", "not really");
  framework.script.run_ok = false;
  auto player = Make("a.wma");
  const auto outcome = OpenAndRun(*player);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::kUnsupported);
  EXPECT_FALSE(player->graph().active());
}

TEST_F(PlayObjectTest, AnAudioSongWithoutAudioIsRefused) {
  // A picture renamed .mp3 renders (as a still video) but has nothing to hear.
  test::WriteFile(dir / "picture.mp3", "\x89PNG\r\n");
  framework.script.audio = false;
  framework.script.video = true;
  auto player = Make("picture.mp3");
  const auto outcome = OpenAndRun(*player);
  ASSERT_TRUE(outcome);
  EXPECT_EQ(outcome->kind, Kind::kUnsupported);
  EXPECT_FALSE(player->playing());
  EXPECT_FALSE(player->graph().active());
  // A video file without sound still plays.
  test::WriteFile(dir / "silent.avi", "RIFF");
  auto video = Make("silent.avi");
  EXPECT_EQ(OpenAndRun(*video)->kind, Kind::kOpened);
}

TEST_F(PlayObjectTest, VideoOwnerIsGivenBeforeTheRenderAndAskedOnlyForVideo) {
  test::WriteFile(dir / "a.avi", "RIFF");
  test::WriteFile(dir / "b.wma", "asf");
  auto audio = Make("b.wma", 0x1111);
  ASSERT_EQ(OpenAndRun(*audio)->kind, Kind::kOpened);
  EXPECT_EQ(framework.script.owner_resolved, 0) << "no native window for a song";
  framework.script.video = true;
  auto player = Make("a.avi", 0x4242);
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  EXPECT_TRUE(player->has_video());
  EXPECT_EQ(framework.script.owner_resolved, 1);
  EXPECT_EQ(framework.script.video_owner, 0x4242u);
}

TEST_F(PlayObjectTest, StreamEventsReachTheListenerOnlyWhileOpen) {
  test::WriteFile(dir / "a.wma", "asf");
  auto player = Make("a.wma");
  std::vector<MediaEvent::Kind> heard;
  player->SetStreamListener([&heard](const MediaEvent& e) { heard.push_back(e.kind); });
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  framework.Emit(MediaEvent::Kind::kDurationChanged);
  framework.Emit(MediaEvent::Kind::kEndOfStream);
  EXPECT_FALSE(player->playing());
  player->Stop();
  framework.Emit(MediaEvent::Kind::kStreamError, "late");
  EXPECT_EQ(heard, (std::vector<MediaEvent::Kind>{MediaEvent::Kind::kDurationChanged,
                                                  MediaEvent::Kind::kEndOfStream}));
}

}  // namespace
}  // namespace miravon

namespace miravon {
namespace {

// A track of a CUE sheet opens its album file over the track's span; a track the sheet does not
// list, or whose album file is gone, does not open.
TEST_F(PlayObjectTest, ATrackOfACueSheetPlaysItsSpanOfTheAlbumFile) {
  test::WriteFile(dir / "album.wav", test::SilentWave(3000));
  test::WriteFile(dir / "album.cue",
                  "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                  " TRACK 02 AUDIO\n  INDEX 01 00:01:01\n TRACK 03 AUDIO\n  INDEX 01 00:02:00\n");
  struct Case {
    const char* track;
    std::int64_t start, stop;
  };
  for (const Case c :
       {Case{"album.wav/02", 10'133'334, 20'000'000}, Case{"album.wav/03", 20'000'000, -1}}) {
    SCOPED_TRACE(c.track);
    auto player = Make(c.track);
    const auto outcome = OpenAndRun(*player);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->kind, Kind::kOpened) << outcome->text;
    EXPECT_EQ(framework.script.rendered.back(), dir / "album.wav");
    EXPECT_EQ(framework.script.spans.back(), std::make_pair(c.start, c.stop));
    EXPECT_EQ(player->media_path(), dir / "album.wav");
    EXPECT_FALSE(player->mp3_mode());
    // A track is followed by the next song without a gap too: the whole file, from its start.
    test::WriteFile(dir / "next.wav", test::SilentWave(100));
    player->SetNext(dir / "next.wav");
    EXPECT_EQ(player->next(), dir / "next.wav");
    EXPECT_EQ(framework.script.next, dir / "next.wav");
    EXPECT_EQ(framework.script.next_span, std::make_pair(std::int64_t{0}, std::int64_t{-1}));
  }
  auto unlisted = Make("album.wav/04");
  EXPECT_EQ(OpenAndRun(*unlisted)->kind, Kind::kUnsupported);
  auto gone = Make("other.wav/01");
  EXPECT_EQ(OpenAndRun(*gone)->kind, Kind::kMissing);
}

// The tracks that follow a track straight on in its file are handed to the graph with it, and
// the object moves through them as they start; a track out of order ends the run.
TEST_F(PlayObjectTest, FollowingTracksOfTheSameFilePlayOnWithoutAnOpen) {
  test::WriteFile(dir / "album.wav", test::SilentWave(5000));
  test::WriteFile(dir / "album.cue",
                  "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                  " TRACK 02 AUDIO\n  INDEX 01 00:01:00\n TRACK 03 AUDIO\n  INDEX 01 00:02:00\n"
                  " TRACK 04 AUDIO\n  INDEX 01 00:03:00\n");
  test::WriteFile(dir / "other.wav", test::SilentWave(100));
  auto player = Make("album.wav/01");
  player->SetFollowing(
      {dir / "album.wav/02", dir / "album.wav/03", dir / "album.wav/01", dir / "album.wav/04"});
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  EXPECT_EQ(framework.script.spans.back(),
            std::make_pair(std::int64_t{0}, std::int64_t{10'000'000}));
  EXPECT_EQ(framework.script.following, (std::vector<std::int64_t>{20'000'000, 30'000'000}));
  const std::size_t renders = framework.script.rendered.size();
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(player->file_name(), dir / "album.wav/02");
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(player->file_name(), dir / "album.wav/03");
  EXPECT_EQ(framework.script.rendered.size(), renders);
  EXPECT_EQ(player->media_path(), dir / "album.wav");
  // Nothing else was prepared: a later start is no news of this object's.
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(player->file_name(), dir / "album.wav/03");

  // Another file, or a track that does not start where this one ends, follows by a new open.
  auto single = Make("album.wav/02");
  single->SetFollowing({dir / "album.wav/04", dir / "album.wav/03"});
  ASSERT_EQ(OpenAndRun(*single)->kind, Kind::kOpened);
  EXPECT_TRUE(framework.script.following.empty());
  auto before_other = Make("album.wav/03");
  before_other->SetFollowing({dir / "other.wav"});
  ASSERT_EQ(OpenAndRun(*before_other)->kind, Kind::kOpened);
  EXPECT_TRUE(framework.script.following.empty());
}

// The next song given to a whole file reaches the graph, and when it starts the object plays it:
// its name, its own MP3 clock from zero.
TEST_F(PlayObjectTest, TheNextSongBecomesTheObjectsSong) {
  test::WriteFile(dir / "a.wav", test::SilentWave(100));
  test::WriteFile(dir / "b.mp3", Mp3Bytes(100, false));
  auto player = Make("a.wav");
  player->SetNext(dir / "b.mp3");
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  EXPECT_EQ(framework.script.next, dir / "b.mp3");
  player->SetNext(dir / "missing.wav");  // nothing there: nothing prepared
  EXPECT_EQ(framework.script.next, "");
  player->SetNext(dir / "b.mp3");
  std::vector<MediaEvent::Kind> heard;
  player->SetStreamListener([&](const MediaEvent& e) { heard.push_back(e.kind); });
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(heard, std::vector<MediaEvent::Kind>{MediaEvent::Kind::kNextStarted});
  EXPECT_EQ(player->file_name(), dir / "b.mp3");
  EXPECT_EQ(player->media_path(), dir / "b.mp3");
  EXPECT_EQ(player->next(), "");
  EXPECT_TRUE(player->mp3_mode());
  EXPECT_EQ(player->Position(), 0);
}

// A track of an album file follows the song before without a gap, whatever that song is: the
// graph is given its album file and its span, and when it starts the object plays the track
// (its name, its file, no MP3 clock). Tracks that still play on in this stream, addresses and
// tracks the sheet does not list prepare nothing.
TEST_F(PlayObjectTest, ATrackOfAnotherFileIsPreparedWithItsSpan) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  test::WriteFile(dir / "album.wav", test::SilentWave(3000));
  test::WriteFile(dir / "album.cue",
                  "FILE \"album.wav\" WAVE\n TRACK 01 AUDIO\n  INDEX 01 00:00:00\n"
                  " TRACK 02 AUDIO\n  INDEX 01 00:01:01\n TRACK 03 AUDIO\n  INDEX 01 00:02:00\n");
  auto player = Make("a.mp3");
  ASSERT_EQ(OpenAndRun(*player)->kind, Kind::kOpened);
  struct Case {
    std::string path;
    std::string media;  // empty: nothing prepared
    std::int64_t start, stop;
  };
  const Case cases[] = {
      {dir / "album.wav/04", "", 0, -1},
      {"http://host/album.wav/02", "", 0, -1},
      {dir / "album.wav/03", dir / "album.wav", 20'000'000, -1},
      {dir / "album.wav/02", dir / "album.wav", 10'133'334, 20'000'000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    player->SetNext(c.path);
    EXPECT_EQ(player->next(), c.media.empty() ? "" : c.path);
    EXPECT_EQ(framework.script.next, c.media);
    if (!c.media.empty()) {
      EXPECT_EQ(framework.script.next_span, std::make_pair(c.start, c.stop));
    }
  }
  framework.Emit(MediaEvent::Kind::kNextStarted);
  EXPECT_EQ(player->file_name(), dir / "album.wav/02");
  EXPECT_EQ(player->media_path(), dir / "album.wav");
  EXPECT_FALSE(player->mp3_mode());
  EXPECT_EQ(player->next(), "");

  // A track with the next track of its file still to play on in its stream prepares nothing.
  auto first = Make("album.wav/01");
  first->SetFollowing({dir / "album.wav/02"});
  ASSERT_EQ(OpenAndRun(*first)->kind, Kind::kOpened);
  first->SetNext(dir / "album.wav/02");
  EXPECT_EQ(first->next(), "");
  EXPECT_EQ(framework.script.next, "");
}

}  // namespace
}  // namespace miravon
