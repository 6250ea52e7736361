// A recording playback view and a scripted FLV movie for the playback tests.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "core/playback/playback_control.h"
#include "core/ports/flash_movie.h"

namespace miravon::test {

// FakeView records each call the playback control makes in a public field for the test to read
// back. Start values such as "?" texts, progress -1 and mode_look -1 show that a field was never
// set.
struct FakeView final : PlaybackView {
  bool transport_playing = false;
  bool stop_stopped = true;
  std::string title = "?", time = "?";
  int progress = -1;
  bool progress_enabled = true;
  int volume = 70;
  bool add_lyrics = false;
  bool lyric_boxes = false;
  int mode_look = -1;
  bool mute_look = false;
  bool timer = false;
  bool status_timer = true;  // tmStatus runs from the start
  std::vector<std::string> informed;
  // Messages of the player, and whether PlayLock was held when each was shown.
  std::vector<PromptRequest> messages;
  // One entry per message. An entry is true only when control was set and reported play_lock_held
  // as the message was shown, so a test that leaves control null always sees false.
  std::vector<bool> shown_under_lock;
  const PlaybackControl* control = nullptr;  // set by tests that check the lock
  std::vector<std::int64_t> lyric_positions;
  int lyric_clears = 0;
  // The first line of each lyric display built over a song's own lyric.
  std::vector<std::string> song_lyric_displays;

  // Lyrics forwards SetPosition and Clear to the FakeView that made it, so it must not outlive
  // that view. Both Create methods return one of these.
  struct Lyrics final : LyricDisplay {
    explicit Lyrics(FakeView& v) : view(v) {}
    void SetPosition(std::int64_t ms) override { view.lyric_positions.push_back(ms); }
    void Clear() override { ++view.lyric_clears; }
    FakeView& view;
  };

  void SetTransportPlaying(bool p) override { transport_playing = p; }
  void SetStopButtonStopped(bool s) override { stop_stopped = s; }
  void SetSongTitle(const std::string& t) override { title = t; }
  void SetTimeText(const std::string& t) override { time = t; }
  void SetProgress(int p) override { progress = p; }
  void SetProgressEnabled(bool e) override { progress_enabled = e; }
  // The player reads the slider position from the volume field, so a test sets that field to
  // choose the volume the player sees.
  int VolumePosition() override { return volume; }
  void SetAddLyricsLabelVisible(bool v) override { add_lyrics = v; }
  void SetLyricBoxesVisible(bool v) override { lyric_boxes = v; }
  void RepaintLyrics() override {}
  void RepaintLists() override {}
  void SetPlayModeLook(int m) override { mode_look = m; }
  void SetMuteLook(bool m) override { mute_look = m; }
  void SetPositionTimerEnabled(bool e) override { timer = e; }
  void SetStatusTimerEnabled(bool e) override { status_timer = e; }
  // Fixed answers (77, 640 by 480) let tests match what the player passes on to the graph.
  std::uintptr_t VideoOwner() override { return 77; }
  int VideoWidth() override { return 640; }
  int VideoHeight() override { return 480; }
  std::unique_ptr<LyricDisplay> CreateLyricDisplay(const std::string&) override {
    return std::make_unique<Lyrics>(*this);
  }
  std::unique_ptr<LyricDisplay> CreateSongLyricDisplay(LrcTimeIndex index) override {
    song_lyric_displays.push_back(index.EntryText(0));
    return std::make_unique<Lyrics>(*this);
  }
  void Inform(const std::string& text) override { informed.push_back(text); }
  void ShowPlaybackMessage(const PromptRequest& request) override {
    messages.push_back(request);
    shown_under_lock.push_back(control && control->play_lock_held());
  }
};

// GetVariable reads through the map's operator[], so an unset name gives an empty string and is
// added to the map. CallLabel keeps only the label and drops the target.
struct FakeMovie final : FlashMovie {
  std::map<std::string, std::string> vars;
  std::vector<std::string> labels;
  void SetVariable(const std::string& n, const std::string& v) override { vars[n] = v; }
  std::string GetVariable(const std::string& n) override { return vars[n]; }
  void CallLabel(const std::string&, const std::string& l) override { labels.push_back(l); }
};

}  // namespace miravon::test
