#include "platform/gst_media_graph.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

// Silent CBR MPEG-1 Layer III frames: 128 kbit/s, 44.1 kHz, 26.12 ms each.
std::string SilentMp3(int frames) {
  std::string frame(417, '\0');
  frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
  std::string out;
  for (int i = 0; i < frames; ++i)
    out += frame;
  return out;
}

class GstGraphTest : public ::testing::Test {
 protected:
  void SetUp() override { ::setenv("MIRAVON_AUDIO_SINK", "fakesink sync=true", 1); }
  void TearDown() override { ::unsetenv("MIRAVON_AUDIO_SINK"); }
  test::TempDir dir;
  GstMediaFramework framework;
};

TEST_F(GstGraphTest, PlaysSeeksAndReportsTimes) {
  test::WriteFile(dir / "song.mp3", SilentMp3(400));  // about 10.4 s
  auto graph = framework.CreateGraph();
  EXPECT_FALSE(graph->active());
  graph->Activate();
  ASSERT_EQ(graph->RenderFile(dir / "song.mp3"), MediaGraph::RenderResult::kSuccess);
  EXPECT_TRUE(graph->HasAudio());
  EXPECT_FALSE(graph->HasVideo());
  ASSERT_TRUE(graph->Run());
  std::this_thread::sleep_for(600ms);
  const std::int64_t position = graph->CurrentPosition();
  EXPECT_GT(position, 2'000'000);  // more than 0.2 s in 100 ns units
  EXPECT_LT(position, 50'000'000);
  const std::int64_t duration = graph->Duration();
  EXPECT_NEAR(static_cast<double>(duration), 104'490'000.0, 2'000'000.0);
  graph->SetCurrentPosition(80'000'000);
  std::this_thread::sleep_for(200ms);
  EXPECT_GE(graph->CurrentPosition(), 79'000'000);
  graph->SetVolume(-2500);
  graph->SetVolume(-10000);
  EXPECT_TRUE(graph->Pause());
  EXPECT_TRUE(graph->Stop());
  graph->Deactivate();
  EXPECT_FALSE(graph->active());
}

TEST_F(GstGraphTest, UndecodableFilesFail) {
  test::WriteFile(dir / "text.mp3", std::string(5000, 'x'));
  test::WriteFile(dir / "empty.wav", "");
  for (const char* name : {"text.mp3", "empty.wav"}) {
    auto graph = framework.CreateGraph();
    graph->Activate();
    EXPECT_EQ(graph->RenderFile(dir / name), MediaGraph::RenderResult::kError) << name;
  }
}

}  // namespace
}  // namespace miravon
