// Fakes of the media framework and the timers for the playback tests, and MP3 bytes made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "core/ports/media_graph.h"
#include "core/ports/timer.h"

namespace miravon::test {

// A graph that records what the player asked and answers as scripted.
struct GraphScript {
  std::vector<MediaGraph::RenderResult> renders;  // one answer per RenderFile, in order
  bool run_ok = true;
  bool stop_ok = true;
  bool audio = true;
  bool video = false;
  std::int64_t duration = 0;  // 100 ns
  std::int64_t position = 0;
  // What happened:
  std::vector<std::string> rendered;
  std::vector<int> volumes;
  std::vector<std::int64_t> seeks;
  int runs = 0;
  int activations = 0;
  std::uintptr_t video_owner = 0;
};

class FakeGraph final : public MediaGraph {
 public:
  explicit FakeGraph(GraphScript& s) : s_(s) {}
  void Activate() override {
    active_ = true;
    ++s_.activations;
  }
  void Deactivate() noexcept override { active_ = false; }
  bool active() const noexcept override { return active_; }
  RenderResult RenderFile(const std::string& path) override {
    s_.rendered.push_back(path);
    if (s_.renders.empty())
      return RenderResult::kSuccess;
    const RenderResult r = s_.renders.front();
    s_.renders.erase(s_.renders.begin());
    return r;
  }
  bool Run() override { return ++s_.runs, s_.run_ok; }
  bool Pause() override { return true; }
  bool Stop() override { return s_.stop_ok; }
  std::int64_t StopPosition() override { return s_.duration; }
  std::int64_t CurrentPosition() override { return s_.position; }
  std::int64_t Duration() override { return s_.duration; }
  void SetCurrentPosition(std::int64_t p) override { s_.seeks.push_back(p); }
  bool HasAudio() const override { return s_.audio; }
  void SetVolume(int v) override { s_.volumes.push_back(v); }
  bool HasVideo() const override { return s_.video; }
  void SetVideoOwner(std::uintptr_t owner, int, int, int, int) override { s_.video_owner = owner; }
  void SetVideoPosition(int, int, int, int) override {}
  void SetFullScreen(bool) override {}
  void SetVideoVisible(bool) override {}

 private:
  GraphScript& s_;
  bool active_ = false;
};

class FakeFramework final : public MediaFramework {
 public:
  GraphScript script;
  std::unique_ptr<MediaGraph> CreateGraph() override { return std::make_unique<FakeGraph>(script); }
};

class ManualTimer final : public RepeatingTimer {
 public:
  void SetEnabled(bool e) override { enabled_ = e; }
  bool enabled() const override { return enabled_; }

 private:
  bool enabled_ = false;
};

inline TimerFactory ManualTimers() {
  return [](std::chrono::milliseconds interval, std::function<void()>) {
    EXPECT_EQ(interval, std::chrono::milliseconds(200));
    return std::make_unique<ManualTimer>();
  };
}

// CBR MPEG-1 Layer III frames, 128 kbit/s at 44.1 kHz (417 bytes each), optionally after an
// ID3v2 tag.
inline std::string Mp3Bytes(int frames, bool with_tag) {
  std::string out;
  if (with_tag) {
    out += std::string("ID3\x03\x00\x00\x00\x00\x00\x14", 10);
    out += std::string("TIT2\x00\x00\x00\x05\x00\x00\x00Song", 15);
    out += std::string(5, '\0');
  }
  for (int i = 0; i < frames; ++i) {
    std::string frame(417, '\0');
    frame[0] = '\xFF', frame[1] = '\xFB', frame[2] = '\x90', frame[3] = '\x64';
    out += frame;
  }
  return out;
}

}  // namespace miravon::test
