/*
 * Builds a silent FLV clip in memory, writes it to a temporary directory and drives a GstFlvMovie
 * through a TFlashBridge. The cases check progress, length and stopping at the clip's end,
 * percent-encoding of a search key, and that a missing file ends stopped. MIRAVON_AUDIO_SINK
 * points playback at a fakesink with sync=true, so time passes as in real playback but silently.
 */
#include "platform/flv_movie.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "core/playback/flash_bridge.h"
#include "support/test_support.h"

namespace miravon {
namespace {

using namespace std::chrono_literals;

// Big-endian low 24 bits: 418 gives bytes 00 01 A2.
void Put24(std::string& out, std::uint32_t v) {
  out += static_cast<char>((v >> 16) & 0xFF);
  out += static_cast<char>((v >> 8) & 0xFF);
  out += static_cast<char>(v & 0xFF);
}
void Put32(std::string& out, std::uint32_t v) {
  out += static_cast<char>(v >> 24);
  Put24(out, v);
}

// An FLV file of audio tags, each holding one silent MPEG-1 Layer III frame (26 ms).
std::string SilentFlv(int frames) {
  // FLV header with the audio-only flag, followed by the zero size of the (absent) previous tag.
  std::string out("FLV\x01\x04\x00\x00\x00\x09", 9);
  Put32(out, 0);
  std::string frame(417, '\0');
  frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
  for (int i = 0; i < frames; ++i) {
    // One byte of audio header plus the 417-byte frame: 418.
    const std::uint32_t data_size = 1 + static_cast<std::uint32_t>(frame.size());
    out += '\x08';  // audio tag
    Put24(out, data_size);
    Put24(out, static_cast<std::uint32_t>(i * 26));  // timestamp in ms
    out += '\0';                                     // timestamp extension
    Put24(out, 0);                                   // stream id
    out += '\x2F';                                   // MP3, 44 kHz, 16-bit, stereo
    out += frame;
    // Previous-tag size is the 11-byte tag header plus the data: 429.
    Put32(out, 11 + data_size);
  }
  return out;
}

TEST(FlvMovie, PlaysAnFlvFileThroughTheBridge) {
  ::setenv("MIRAVON_AUDIO_SINK", "fakesink sync=true", 1);
  test::TempDir dir;
  test::WriteFile(dir / "clip.flv", SilentFlv(60));  // about 1.6 s
  GstFlvMovie movie;
  TFlashBridge bridge(movie);
  EXPECT_TRUE(bridge.IsStopped());
  bridge.Load(dir / "clip.flv");
  bridge.SetVolume(50);
  EXPECT_FALSE(bridge.IsStopped());
  std::this_thread::sleep_for(700ms);
  EXPECT_GT(bridge.ProgressPercent(), 0);
  EXPECT_LT(bridge.ProgressPercent(), 100);
  // 60 frames of 26 ms are 1.56 s, reported as whole second 1.
  EXPECT_EQ(bridge.DurationSeconds(), 1);
  // Still under one second after 700 ms.
  EXPECT_EQ(bridge.CurrentTimeText(), "00:00");
  bool stopped = false;
  // Polls up to 100 × 50 ms = 5 s for the clip to end.
  for (int i = 0; i < 100 && !stopped; ++i) {
    std::this_thread::sleep_for(50ms);
    stopped = bridge.IsStopped();
  }
  EXPECT_TRUE(stopped) << "the end of the clip counts as stopped";
  ::unsetenv("MIRAVON_AUDIO_SINK");
}

TEST(FlvMovie, SearchKeyIsPercentEncodedUtf8) {
  GstFlvMovie movie;
  TFlashBridge bridge(movie);
  // The CJK character goes as its three UTF-8 bytes, and space and & are escaped too.
  EXPECT_EQ(bridge.ConvertSearchKey("周 a&b"), "%E5%91%A8%20a%26b");
  EXPECT_EQ(bridge.ConvertSearchKey("Abc-_.~"), "Abc-_.~");
}

TEST(FlvMovie, AMissingFileStops) {
  GstFlvMovie movie;
  TFlashBridge bridge(movie);
  bridge.Load("/nonexistent/clip.flv");
  bool stopped = false;
  for (int i = 0; i < 100 && !stopped; ++i) {
    std::this_thread::sleep_for(20ms);
    stopped = bridge.IsStopped();
  }
  EXPECT_TRUE(stopped);
}

}  // namespace
}  // namespace miravon
