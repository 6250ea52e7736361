// PlayerSession: the one player of the program. It owns the playback control, the now-playing
// queue "正在播放" with its play mode, the entry being played, the volume position and the mute
// state. Windows and the desktop's media controls call its operations and observe it; it never
// reaches into a window. What playback needs from the windows (where video goes, the lyric
// display) comes through the providers the composition root gives.
//
// Threads: the session lives on the main thread and every operation is called there. Changes are
// gathered while an operation runs and told to the observers once, when the outermost operation
// ends (or at once when the playback control reports something between operations). Information
// boxes raised while an operation runs are posted to a later turn of the main loop, so none is
// ever shown under PlayLock or inside a call that came over D-Bus. The lyric a song carries is
// read by the song lyric reader on the background runner and shown back on the main thread.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/library/play_queue.h"
#include "core/lyrics/song_lyrics.h"
#include "core/playback/playback_control.h"
#include "core/playback/player_observer.h"
#include "core/ports/main_thread.h"
#include "core/ports/media_graph.h"
#include "core/ports/timer.h"

namespace miravon {

class TFlashBridge;
class Prompter;

// Where the player's video goes: a native window and its size. The owner is asked for only when
// a video stream needs it, since asking can make a native window.
struct VideoPlace {
  std::function<std::uintptr_t()> owner;
  std::function<int()> width;
  std::function<int()> height;
};

struct PlayerSessionParts {
  MediaFramework* framework = nullptr;
  // Makes the position follow-up (Timer1) and the progress enabling (tmStatus), and the player
  // object's own clock.
  TimerFactory timers;
  // Runs a task on a later turn of the main loop (the information messages, the song's own
  // lyric once read); not owned, outlives the session.
  MainThreadQueue* main_thread = nullptr;
  // Runs the player's short background jobs (a refused tagged MP3's stripped copy, the reading of
  // a song's own lyric); not owned, outlives the session. Without it such a song is not retried
  // and shows no lyric of its own.
  BackgroundRunner* background = nullptr;
  VideoPlace video_place;
  // Builds the lyric display over a lyric file with the skin's colours; nullptr when it cannot.
  std::function<std::unique_ptr<LyricDisplay>(const std::string& lrc_path)> lyric_display;
  // The same over the lyric a song carries in its tag (read off the main thread for a song
  // without a lyric file, and handed back through main_thread). Without it, or without
  // main_thread or background, such songs show no lyric.
  std::function<std::unique_ptr<LyricDisplay>(LrcTimeIndex index)> song_lyric_display;
  // The FLV movie bridge, made on first use; the bridge only when it exists already.
  std::function<TFlashBridge*()> flash_bridge;
  std::function<TFlashBridge*()> existing_flash_bridge;
  std::function<bool(int)> has_flash_player;
  // The now-playing queue's random draw (tests script it); empty takes the queue's own.
  TMusicFileList::RandomSource random;
};

class PlayerSession final : private PlaybackView {
 public:
  static constexpr int kStartVolume = 70;

  explicit PlayerSession(PlayerSessionParts parts);
  ~PlayerSession() override;
  PlayerSession(const PlayerSession&) = delete;
  PlayerSession& operator=(const PlayerSession&) = delete;

  // Observers are not owned; one removes itself before it goes.
  void AddObserver(PlayerObserver* observer);
  void RemoveObserver(PlayerObserver* observer);

  // --- The transport ---
  // Plays a file or URL with the current title and lyric path (an empty path does nothing).
  void PlayFile(const std::string& path);
  // The same, with the title shown and the lyric file of the song.
  void PlayFile(const std::string& path, const std::string& title, const std::string& lyric_path);
  // Plays an entry of the now-playing queue: it becomes current and the entry being played.
  void PlayEntry(TSongRecord* record);
  void PlayNext();
  void PlayPrevious();
  void Stop();
  // Pauses a playing song; does nothing otherwise.
  void Pause();
  // The play button: plays the current path or the next entry, or resumes when paused.
  void PlayClick();
  // Space and the desktop's play/pause: pause while playing, else the play button.
  void PlayPause();
  void ResumeIfPaused();

  // --- Volume, mute, play mode, seeking ---
  // The volume bar, 0 to 100 (clamped); the player follows.
  void SetVolume(int position);
  void ToggleMute();
  // The play-mode button: 0, 1, 2, 3, 0.
  void StepPlayMode();
  // Values outside 0 to 3 are ignored.
  void SetPlayMode(int mode);
  // The progress bar dragged to a position of 0 to 100.
  void SeekToPercent(int position);
  void SeekToFraction(double fraction);
  void SeekToMs(std::int64_t position_ms);
  bool CanSeek();

  // The title the next PlayFile shows (the playlist sets it before playing a path).
  void SetTitle(const std::string& title) { control_.set_title(title); }
  // The playing song got a lyric file: its display is built from it at once, and the
  // "添加歌词" label is hidden.
  void AttachLyrics(const std::string& lrc_path);
  void set_video_mode(bool on);
  // The video window's list, stepped by next and previous in video mode.
  void SetVideoSteps(VideoSteps steps);
  // Where video goes from now on (the next player asks it).
  void SetVideoPlace(VideoPlace place) { parts_.video_place = std::move(place); }
  // The player object of the current file, or nullptr (the video window sizes its picture and
  // switches full screen through it).
  TPlayObject* player() noexcept { return control_.player(); }

  // Timer1 and tmStatus: the session runs them on its own timers; tests call them directly.
  void PositionTick();
  void StatusTick();
  bool position_timer_enabled() const;
  bool status_timer_enabled() const;

  // --- The now-playing queue ---
  TMusicFileList& NowPlaying() noexcept { return queue_; }
  TSongRecord* PlayingRecord() const noexcept { return playing_; }
  // Marks an entry of the queue as the one played; a record that is not an entry clears it.
  void SetPlayingRecord(TSongRecord* record);
  // Takes an entry out of the queue, dropping the references to it.
  void RemoveEntry(TSongRecord* record);
  void ClearNowPlaying();
  // Whoever edited the queue directly says so, and the observers are told.
  void NowPlayingChanged();
  // The tags of a song file were rewritten: its entries take them, and when it is the song
  // played, its title and track follow and the observers are told (the bottom bar's title at
  // once, the desktop's media controls through OnTrackEdited).
  void ApplyTagEdits(const std::string& path, const TSongTags& tags);

  // --- What is playing ---
  PlayState state() const noexcept;
  // The player object has a song open and running (an FLV song plays without one).
  bool PlayerPlaying();
  bool muted() const noexcept { return control_.muted(); }
  int volume() const noexcept { return volume_; }
  int play_mode() const noexcept { return queue_.Mode(); }
  bool video_mode() const noexcept { return control_.video_mode(); }
  const std::string& current_path() const noexcept { return control_.current_path(); }
  const std::string& title() const noexcept { return control_.title(); }
  const std::string& lyric_path() const noexcept { return control_.lyric_path(); }
  // The song that opened last (generation 0 before the first).
  const TrackInfo& track() const noexcept { return track_; }
  std::int64_t PositionMs();
  std::int64_t DurationMs();
  LyricDisplay* lyrics() noexcept { return control_.lyrics(); }

 private:
  class DeferringPrompter;
  struct Snapshot {
    PlayState state = PlayState::kStopped;
    int volume = kStartVolume;
    bool muted = false;
    int mode = 0;
    TSongRecord* playing = nullptr;
  };

  // PlaybackView: what the playback control shows, fanned out to the observers.
  void SetTransportPlaying(bool playing) override;
  void SetStopButtonStopped(bool stopped) override;
  void SetSongTitle(const std::string& title) override;
  void SetTimeText(const std::string& text) override;
  void SetProgress(int percent) override;
  void SetProgressEnabled(bool enabled) override;
  int VolumePosition() override { return volume_; }
  void SetAddLyricsLabelVisible(bool visible) override;
  void SetLyricBoxesVisible(bool visible) override;
  void RepaintLyrics() override;
  void RepaintLists() override;
  void SetPlayModeLook(int mode) override;
  void SetMuteLook(bool muted) override;
  void SetPositionTimerEnabled(bool enabled) override;
  void SetStatusTimerEnabled(bool enabled) override;
  std::uintptr_t VideoOwner() override;
  int VideoWidth() override;
  int VideoHeight() override;
  std::unique_ptr<LyricDisplay> CreateLyricDisplay(const std::string& lrc_path) override;
  std::unique_ptr<LyricDisplay> CreateSongLyricDisplay(LrcTimeIndex index) override;
  void Inform(const std::string& text) override;
  void PlaybackChanged() override;

  // Runs work as one operation: its changes are told once, when the outermost one ends.
  template <typename Work>
  void Operate(Work&& work);
  void Enter();
  void Leave();
  // Notes a state the control passed through (a stop inside PlayFile, say).
  void Sample();
  // Something changed between operations (the control reported on its own): tell it now.
  void Reported();
  void Publish();
  void OpenTrack();
  template <typename Call>
  void Tell(Call&& call);
  void PostInformation(const std::string& text);

  PlayerSessionParts parts_;
  TMusicFileList queue_;
  PlaybackControl control_;
  std::unique_ptr<RepeatingTimer> position_timer_;
  std::unique_ptr<RepeatingTimer> status_timer_;
  std::vector<PlayerObserver*> observers_;
  TSongRecord* playing_ = nullptr;
  int volume_ = kStartVolume;
  TrackInfo track_;
  Snapshot told_;  // what the observers were told last
  int depth_ = 0;
  bool saw_stop_ = false;
  bool queue_changed_ = false;
  bool seeked_ = false;
  bool track_edited_ = false;
  std::unique_ptr<DeferringPrompter> deferring_prompter_;
  Prompter* outer_prompter_ = nullptr;
  // Made at the first song without a lyric file; its answers hold only a weak reference to
  // the control, so none reaches it once the session is gone.
  std::unique_ptr<SongLyricReader> song_lyric_reader_;
};

}  // namespace miravon
