// Fakes of the media framework and the timers for the playback tests, and MP3 bytes made in code.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/ports/media_graph.h"
#include "core/ports/timer.h"
#include "support/hand_timer.h"
#include "support/manual_main_thread.h"

namespace miravon::test {

// A graph that records what the player asked and answers as scripted.
struct GraphScript {
  std::vector<MediaGraph::RenderResult> renders;  // one answer per Render, in order
  std::string render_text;                        // the engine's words with a failed render
  bool source_unreachable = false;                // a failed render could not read its source
  // True: a render answers from inside Render, as if the file loaded at once (what tests of the
  // windows rely on). False: the answer is posted to the framework's main-thread queue, and
  // the test runs it when it likes (or never, for a render that hangs).
  bool answer_at_once = true;
  bool hang = false;  // with answer_at_once false: renders never answer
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
  int stops = 0;
  int activations = 0;
  int deactivations = 0;
  std::vector<std::pair<std::int64_t, std::int64_t>> spans;  // every SetPlaySpan
  std::vector<std::int64_t> following;                       // the last SetFollowingSpans
  std::string next;                                          // the last SetNext
  std::pair<std::int64_t, std::int64_t> next_span{0, -1};    // and its span
  LoudnessMode loudness = LoudnessMode::kOff;
  int owner_resolved = 0;  // how often the video owner was asked for its window
  std::uintptr_t video_owner = 0;
};

class FakeGraph final : public MediaGraph {
 public:
  FakeGraph(GraphScript& s, MainThreadQueue& main) : s_(s), main_(main) {}
  ~FakeGraph() override { Deactivate(); }

  void SetEventSink(MediaEventSink sink) override { sink_ = std::move(sink); }
  void Activate() override {
    if (active_)
      return;
    active_ = true;
    alive_ = std::make_shared<bool>(true);
    ++s_.activations;
  }
  void Deactivate() noexcept override {
    if (!active_)
      return;
    active_ = false;
    *alive_ = false;
    ++s_.deactivations;
  }
  bool active() const noexcept override { return active_; }
  void Render(const std::string& path) override {
    s_.rendered.push_back(path);
    MediaEvent event;
    event.result = RenderResult::kSuccess;
    if (!s_.renders.empty()) {
      event.result = s_.renders.front();
      s_.renders.erase(s_.renders.begin());
    }
    if (event.result != RenderResult::kSuccess) {
      event.text = s_.render_text;
      event.source_unreachable = s_.source_unreachable;
    }
    if (s_.video && owner_) {
      ++s_.owner_resolved;
      s_.video_owner = owner_();
    }
    if (s_.answer_at_once) {
      Deliver(event);
    } else if (!s_.hang) {
      Post(event);
    }
  }
  void SetPlaySpan(std::int64_t start, std::int64_t stop) override {
    s_.spans.emplace_back(start, stop);
  }
  void SetFollowingSpans(std::vector<std::int64_t> stops) override {
    s_.following = std::move(stops);
  }
  void SetNext(const std::string& path, std::int64_t start, std::int64_t stop) override {
    s_.next = path;
    s_.next_span = {start, stop};
  }
  void SetLoudness(LoudnessMode mode) override { s_.loudness = mode; }
  bool Run() override { return ++s_.runs, s_.run_ok; }
  bool Pause() override { return true; }
  bool Stop() override { return ++s_.stops, s_.stop_ok; }
  std::int64_t StopPosition() override { return s_.duration; }
  std::int64_t CurrentPosition() override { return s_.position; }
  std::int64_t Duration() override { return s_.duration; }
  void SetCurrentPosition(std::int64_t p) override { s_.seeks.push_back(p); }
  bool HasAudio() const override { return s_.audio; }
  void SetVolume(int v) override { s_.volumes.push_back(v); }
  bool HasVideo() const override { return s_.video; }
  void SetVideoOwner(std::function<std::uintptr_t()> owner, int, int, int, int) override {
    owner_ = std::move(owner);
  }
  void SetVideoPosition(int, int, int, int) override {}
  void SetFullScreen(bool) override {}
  void SetVideoVisible(bool) override {}

  // Hands an event to the sink through the main-thread queue, as the streams would report it.
  void Post(const MediaEvent& event) {
    if (event.kind == MediaEvent::Kind::kNextStarted)
      s_.next.clear();  // the graph took the prepared song
    main_.Post([alive = alive_, sink = sink_, event] {
      if (alive && *alive && sink)
        sink(event);
    });
  }

 private:
  void Deliver(const MediaEvent& event) {
    MediaEventSink sink = sink_;  // a copy: the sink may end this graph's owner
    if (sink)
      sink(event);
  }

  GraphScript& s_;
  MainThreadQueue& main_;
  MediaEventSink sink_;
  std::function<std::uintptr_t()> owner_;
  std::shared_ptr<bool> alive_ = std::make_shared<bool>(false);
  bool active_ = false;
};

class FakeFramework final : public MediaFramework {
 public:
  GraphScript script;
  ManualMainThread main;
  FakeGraph* last_graph = nullptr;  // the graph made last (valid while its owner lives)

  std::unique_ptr<MediaGraph> CreateGraph() override {
    auto graph = std::make_unique<FakeGraph>(script, main);
    last_graph = graph.get();
    return graph;
  }
  MainThreadQueue& main_thread() noexcept override { return main; }

  // Posts an event of the last graph (end of stream, a stream error...) and runs the queue.
  void Emit(MediaEvent::Kind kind, std::string text = {}) {
    MediaEvent event;
    event.kind = kind;
    event.text = std::move(text);
    last_graph->Post(event);
    main.RunPending();
  }
};

using ManualTimer = HandTimer;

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
