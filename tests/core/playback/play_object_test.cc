#include "core/playback/play_object.h"

#include <gtest/gtest.h>

#include <vector>

#include "core/app/files.h"
#include "core/metadata/mp3_read.h"
#include "fake_media.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using test::FakeFramework;
using test::GraphScript;
using test::ManualTimers;
using test::Mp3Bytes;

class PlayObjectTest : public ::testing::Test {
 protected:
  FakeFramework framework;
  test::TempDir dir;
  test::ScriptedPrompter prompter;
};

TEST_F(PlayObjectTest, Mp3ModeOnlyForLowerCaseExtension) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  test::WriteFile(dir / "b.MP3", Mp3Bytes(100, false));
  TPlayObject lower(framework, ManualTimers(), dir / "a.mp3", 0, 0, 0);
  TPlayObject upper(framework, ManualTimers(), dir / "b.MP3", 0, 0, 0);
  EXPECT_TRUE(lower.mp3_mode());
  EXPECT_FALSE(upper.mp3_mode());
  framework.script.duration = 52'000'000;  // 5.2 s from the framework
  framework.script.position = 12'345'678;
  ASSERT_TRUE(upper.Open());
  EXPECT_EQ(upper.Duration(), 5200);
  EXPECT_EQ(upper.Position(), 1234);
  ASSERT_TRUE(lower.Open());
  EXPECT_EQ(lower.Duration(), TMP3Read(dir / "a.mp3").Duration() / 10000);
  EXPECT_GT(lower.Duration(), 0);
  EXPECT_EQ(lower.Position(), 0);
}

TEST_F(PlayObjectTest, ClockRunsInStepsOf200AndStopsAtTheDuration) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  TPlayObject player(framework, ManualTimers(), dir / "a.mp3", 0, 0, 0);
  player.ClockTick();  // not open: nothing moves
  EXPECT_EQ(player.Position(), 0);
  ASSERT_TRUE(player.Open());
  const std::int64_t duration = player.Duration();
  ASSERT_GT(duration, 0);
  for (int i = 0; i < 1000; ++i)
    player.ClockTick();
  const std::int64_t stopped_at = (duration + 199) / 200 * 200;
  EXPECT_EQ(player.Position(), stopped_at);
  EXPECT_TRUE(player.tick_timer().enabled());
  player.Pause();
  EXPECT_FALSE(player.tick_timer().enabled());
  player.Resume();
  EXPECT_TRUE(player.tick_timer().enabled());
}

TEST_F(PlayObjectTest, SeekSetsTheClockAtOnceAndThePositionFromTheStopPosition) {
  test::WriteFile(dir / "a.mp3", Mp3Bytes(100, false));
  TPlayObject player(framework, ManualTimers(), dir / "a.mp3", 0, 0, 0);
  framework.script.duration = 30'000'000;
  player.Seek(0.5);  // not open
  EXPECT_TRUE(framework.script.seeks.empty());
  ASSERT_TRUE(player.Open());
  player.Seek(0.5);
  EXPECT_EQ(framework.script.seeks, std::vector<std::int64_t>{15'000'000});
  EXPECT_EQ(player.Position(), player.Duration() / 2);
  player.Seek(1.5);
  player.Seek(-0.1);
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
  TPlayObject player(framework, ManualTimers(), dir / "a.wav", 0, 0, 0);
  player.SetVolume(1);  // no audio control before the open
  EXPECT_TRUE(framework.script.volumes.empty());
  ASSERT_TRUE(player.Open());
  player.SetVolume(0.25);
  player.SetVolume(1.01);
  player.Mute();
  player.SetVolume(1);  // ignored while muted
  player.SetMuted(false);
  player.SetVolume(1);
  EXPECT_EQ(framework.script.volumes, (std::vector<int>{-2500, -10000, 0}));
}

TEST_F(PlayObjectTest, OpenTwiceDoesNotReload) {
  test::WriteFile(dir / "a.wav", "RIFF");
  TPlayObject player(framework, ManualTimers(), dir / "a.wav", 0, 0, 0);
  ASSERT_TRUE(player.Open());
  ASSERT_TRUE(player.Open());
  EXPECT_EQ(framework.script.rendered.size(), 1u);
  EXPECT_TRUE(player.playing());
  player.Stop();
  EXPECT_FALSE(player.playing());
  EXPECT_EQ(player.Position(), 0);
  EXPECT_EQ(player.Duration(), 0);
  ASSERT_TRUE(player.Open());  // stopped: renders again
  EXPECT_EQ(framework.script.rendered.size(), 2u);
}

TEST_F(PlayObjectTest, MissingFileIsReported) {
  TPlayObject player(framework, ManualTimers(), dir / "gone.mp3", 0, 0, 0);
  EXPECT_FALSE(player.Open());
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].caption, "提示");
  EXPECT_EQ(prompter.asked()[0].text,
            "要播放的文件：" + (dir / "gone.mp3") + " 已经不存在，无法播放！");
  EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::kInformation);
}

TEST_F(PlayObjectTest, RefusedTaggedMp3PlaysThroughAStrippedCopy) {
  const std::string bytes = Mp3Bytes(50, true);
  test::WriteFile(dir / "tagged.mp3", bytes);
  framework.script.renders = {MediaGraph::RenderResult::kError, MediaGraph::RenderResult::kSuccess};
  std::string copy;
  {
    TPlayObject player(framework, ManualTimers(), dir / "tagged.mp3", 0, 0, 0);
    ASSERT_TRUE(player.Open());
    copy = player.copy_path();
    ASSERT_EQ(framework.script.rendered.size(), 2u);
    EXPECT_EQ(framework.script.rendered[1], copy);
    EXPECT_EQ(copy.rfind(dir.path(), 0), 0u) << "the copy sits beside the song";
    EXPECT_EQ(copy.substr(copy.size() - 4), ".mp3");
    EXPECT_EQ(test::ReadFile(copy), bytes.substr(30));  // from the first frame on
  }
  EXPECT_FALSE(FileExists(copy)) << "the copy goes with the player";
}

TEST_F(PlayObjectTest, RefusedFilesWithoutRetry) {
  struct Case {
    const char* name;
    std::string bytes;
    MediaGraph::RenderResult render;
  };
  const Case cases[] = {
      {"untagged.mp3", Mp3Bytes(20, false), MediaGraph::RenderResult::kError},
      {"partial.mp3", Mp3Bytes(20, true), MediaGraph::RenderResult::kPartial},
      {"noframes.mp3", std::string("ID3\x03\x00\x00\x00\x00\x00\x00", 10) + "junk",
       MediaGraph::RenderResult::kError},
  };
  for (const auto& c : cases) {
    framework.script = GraphScript{};
    framework.script.renders = {c.render};
    test::WriteFile(dir / c.name, c.bytes);
    TPlayObject player(framework, ManualTimers(), dir / c.name, 0, 0, 0);
    EXPECT_FALSE(player.Open()) << c.name;
    EXPECT_EQ(framework.script.rendered.size(), 1u) << c.name;
    EXPECT_TRUE(player.copy_path().empty()) << c.name;
    EXPECT_FALSE(player.playing()) << c.name;
  }
}

TEST_F(PlayObjectTest, RunFailureGivesTheFormatMessage) {
  test::WriteFile(dir / "a.wma", "not really");
  framework.script.run_ok = false;
  TPlayObject player(framework, ManualTimers(), dir / "a.wma", 0, 0, 0);
  EXPECT_FALSE(player.Open());
  ASSERT_EQ(prompter.asked().size(), 1u);
  EXPECT_EQ(prompter.asked()[0].text, "目前程序不支持本文件格式！");
  EXPECT_EQ(prompter.asked()[0].icon, PromptIcon::kError);
}

TEST_F(PlayObjectTest, VideoIsPlacedInTheOwnerWindow) {
  test::WriteFile(dir / "a.avi", "RIFF");
  framework.script.video = true;
  TPlayObject player(framework, ManualTimers(), dir / "a.avi", 0x4242, 320, 240);
  ASSERT_TRUE(player.Open());
  EXPECT_TRUE(player.has_video());
  EXPECT_EQ(framework.script.video_owner, 0x4242u);
}

}  // namespace
}  // namespace miravon
