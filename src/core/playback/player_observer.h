// What the player session tells the windows and the desktop's media controls. Every method has
// an empty default, so an observer overrides only what it shows.
#pragma once

#include <cstdint>
#include <string>

namespace miravon {

struct TSongRecord;

enum class PlayState : std::int16_t { kStopped = 0, kPlaying = 1, kPaused = 2 };

// The song that opened last. It stays after a stop, so that the play button can start it again.
struct TrackInfo {
  int generation = 0;  // grows with every song opened, the same file played again included
  std::string path;    // path or URL
  std::string title;
  std::string artist;
  std::string album;
  std::int64_t duration_ms = 0;  // 0 while unknown
};

class PlayerObserver {
 public:
  virtual ~PlayerObserver() = default;

  // --- State: told once per change, when the operation that made it is complete. ---
  virtual void OnStateChanged(PlayState) {}
  // A song has opened (and so has its length, as far as the framework knew it then).
  virtual void OnTrackChanged(const TrackInfo&) {}
  // The song that opened last got new tags (title, artist, album); the same song plays on.
  virtual void OnTrackEdited(const TrackInfo&) {}
  // The framework learned the length of the playing song later than it opened.
  virtual void OnDurationKnown(std::int64_t /*duration_ms*/) {}
  virtual void OnVolumeChanged(int /*position*/) {}  // 0 to 100
  virtual void OnMuteChanged(bool /*muted*/) {}
  virtual void OnPlayModeChanged(int /*mode*/) {}  // 0 to 3, as the now-playing queue counts
  // The position was moved by a seek; the new position follows.
  virtual void OnSeeked(std::int64_t /*position_ms*/) {}
  virtual void OnNowPlayingChanged() {}
  // The entry of the now-playing queue being played (nullptr when none).
  virtual void OnPlayingEntryChanged(TSongRecord*) {}
  // Everything one operation changed has been told: observers that gather their reports send
  // them now.
  virtual void OnSettled() {}

  // --- Looks: told as playback shows them, for the windows. ---
  virtual void OnTitleText(const std::string&) {}
  virtual void OnTimeText(const std::string&) {}
  virtual void OnProgress(int /*percent*/) {}
  virtual void OnProgressEnabled(bool) {}
  // Play button hidden and pause shown while playing, the reverse otherwise.
  virtual void OnTransportLook(bool /*playing*/) {}
  // The stop button: second state when stopped, first (enabled look) while a song is loaded.
  virtual void OnStopButton(bool /*stopped*/) {}
  virtual void OnAddLyricsLabel(bool /*visible*/) {}
  virtual void OnLyricBoxesVisible(bool /*visible*/) {}
  virtual void OnRepaintLyrics() {}
  virtual void OnRepaintLists() {}
};

}  // namespace miravon
